/*
 * Checks the number test, the prime test, the search and the judging of an entry, first with
 * tables of chosen cases and then against a sieve. Each table has a case struct, a PrintTo that
 * names the case in test output, and a parameterized test that runs once per row. The sieve checks
 * need no expected values written by hand, and they stop reporting after ten mismatches per loop.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "search.h"
#include "sieve.h"

namespace {

// Entries as they appear in test names: in quotes, with tabs spelled out.
std::string quoted(const char* text) {
    // A tab becomes a backslash and a t, so the name stays on one line and visible; other
    // characters pass through unchanged.
    std::string result = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\t') {
            result += "\\t";
        } else {
            result += *c;
        }
    }
    return result + "\"";
}

// One row of the table: a text and whether isNumber must accept it.
struct NumberCase {
    const char* text;
    bool numeric;
};

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it the struct would be shown as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << quoted(c.text);
}

class IsNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(IsNumberTest, ReadsWholeTextAsOneNumber) {
    EXPECT_EQ(isNumber(GetParam().text), GetParam().numeric) << '"' << GetParam().text << '"';
}

// Leading blanks are accepted and trailing ones refused. Hexadecimal, inf and nan are refused
// although strtod reads them, and 1e999 is well formed but refused because it overflows a double.
INSTANTIATE_TEST_SUITE_P(
    Entries, IsNumberTest,
    testing::Values(NumberCase{"2", true}, NumberCase{"100", true}, NumberCase{"   100", true},
                    NumberCase{"\t 12", true}, NumberCase{"+7", true}, NumberCase{"007", true},
                    NumberCase{"-0", true}, NumberCase{"-5", true}, NumberCase{"12.7", true},
                    NumberCase{"1.9", true}, NumberCase{".5", true}, NumberCase{"5.", true},
                    NumberCase{"1e5", true}, NumberCase{"1E+5", true}, NumberCase{"2e-3", true},
                    NumberCase{"999999999", true}, NumberCase{"", false}, NumberCase{" ", false},
                    NumberCase{"100 ", false}, NumberCase{"abc", false}, NumberCase{"12a", false},
                    NumberCase{"0x10", false}, NumberCase{"1,000", false}, NumberCase{"1e", false},
                    NumberCase{"1e+", false}, NumberCase{".", false}, NumberCase{"-", false},
                    NumberCase{"+", false}, NumberCase{"1.2.3", false}, NumberCase{"1 2", false},
                    NumberCase{"1e999", false}, NumberCase{"-1e999", false},
                    NumberCase{"inf", false}, NumberCase{"nan", false}));

// The expected value is n itself for a prime and 0 for a composite. Below 2 it is 2, even for
// negative numbers, so the result cannot be read as a plain yes or no there.
struct PrimeCase {
    int n;
    int expected;
};

void PrintTo(const PrimeCase& c, std::ostream* os) {
    *os << c.n;
}

class IsPrimeTest : public testing::TestWithParam<PrimeCase> {};

TEST_P(IsPrimeTest, ReturnsTheNumberTwoOrZero) {
    EXPECT_EQ(isPrime(GetParam().n), GetParam().expected) << GetParam().n;
}

// Squares of primes sit exactly on the square-root bound, so they catch an off-by-one there.
INSTANTIATE_TEST_SUITE_P(Values, IsPrimeTest,
                         testing::Values(PrimeCase{2, 2}, PrimeCase{3, 3}, PrimeCase{4, 0},
                                         PrimeCase{9, 0}, PrimeCase{25, 0}, PrimeCase{97, 97},
                                         PrimeCase{100, 0}, PrimeCase{1, 2}, PrimeCase{0, 2},
                                         PrimeCase{-5, 2}, PrimeCase{INT_MIN, 2},
                                         PrimeCase{999999937, 999999937}, PrimeCase{999999999, 0},
                                         PrimeCase{2147117569, 0},  // 46337 squared
                                         PrimeCase{2147483629, 2147483629},
                                         PrimeCase{INT_MAX, INT_MAX}));

// A text and the result loQuarn must give for it, whether or not isNumber would accept that text.
struct SearchCase {
    const char* text;
    int expected;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << quoted(c.text);
}

class LoQuarnTest : public testing::TestWithParam<SearchCase> {};

// Reading stops at the first character that cannot continue an integer: "1e5" counts as 1, and
// "12a" as 12, which gives 11. A value below 2 comes back unchanged, so "-5" gives -5. Beyond the
// int range the value is clamped: 4294967299 is 2^32 + 3 and would give 3 if it wrapped, where
// INT_MAX is expected.
TEST_P(LoQuarnTest, FindsHighestPrimeAtOrBelowLeadingInteger) {
    EXPECT_EQ(loQuarn(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LoQuarnTest,
    testing::Values(SearchCase{"2", 2}, SearchCase{"3", 3}, SearchCase{"4", 3},
                    SearchCase{"100", 97}, SearchCase{"   100", 97}, SearchCase{"+7", 7},
                    SearchCase{"007", 7}, SearchCase{"12.7", 11}, SearchCase{"2.5", 2},
                    SearchCase{"1", 1}, SearchCase{"0", 0}, SearchCase{"-0", 0},
                    SearchCase{"-5", -5}, SearchCase{"1.9", 1}, SearchCase{".5", 0},
                    SearchCase{"1e5", 1}, SearchCase{"12a", 11}, SearchCase{"abc", 0},
                    SearchCase{"", 0}, SearchCase{"999999999", 999999937},
                    SearchCase{"951848020", 951847781},  // the costliest nine-digit entry
                    SearchCase{"436273290", 436273009},  // the top of the widest nine-digit gap
                    SearchCase{"2147483646", 2147483629}, SearchCase{"2147483647", INT_MAX},
                    SearchCase{"-2147483648", INT_MIN}));

// A 32-bit long saturates out-of-range entries; a 64-bit long must give the same answers
// rather than wrap when narrowed to int.
INSTANTIATE_TEST_SUITE_P(OutOfIntRange, LoQuarnTest,
                         testing::Values(SearchCase{"2147483648", INT_MAX},
                                         SearchCase{"9999999999", INT_MAX},
                                         SearchCase{"4294967299", INT_MAX},
                                         SearchCase{"-2147483649", INT_MIN},
                                         SearchCase{"-9999999999", INT_MIN}));

// 999999937 is the highest prime below 999999999, and the difference is 62.
TEST(LoQuarn, NineNinesLandSixtyTwoBelow) {
    EXPECT_EQ(999999999 - loQuarn("999999999"), 62);
}

// What judgeEntry must return for an entry: the outcome and the full text of the line, trailing
// spaces included.
struct OutcomeCase {
    const char* entry;
    Outcome outcome;
    std::string line;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << quoted(c.entry);
}

// 17 characters of text and 16 spaces, 33 in all. The spaces are part of the expected line, so
// trimming them would fail the comparison.
const std::string notNumericLine = "Entry Not Numeric" + std::string(16, ' ');
const std::string tooSmallLine = "Entry must be 2 or greater.";

class JudgeEntryTest : public testing::TestWithParam<OutcomeCase> {};

// Checks the outcome, the stored length, the place of the terminator and the text, so that length
// and line cannot disagree.
TEST_P(JudgeEntryTest, GivesOutcomeAndExactLine) {
    const OutcomeCase& c = GetParam();
    Submission submission = judgeEntry(c.entry);
    EXPECT_EQ(submission.outcome, c.outcome) << '"' << c.entry << '"';
    ASSERT_EQ(submission.length, static_cast<int>(c.line.size())) << '"' << c.entry << '"';
    // Searches the whole array, not just the text, for the first zero byte. It must sit directly
    // behind the line; with no terminator find gives npos, which fails the comparison.
    EXPECT_EQ(std::string(submission.line, sizeof submission.line).find('\0'), c.line.size());
    EXPECT_EQ(std::string(submission.line), c.line);
}

// "12a" and "1e999" would give a search result; the numeric check must win over it.
INSTANTIATE_TEST_SUITE_P(
    Entries, JudgeEntryTest,
    testing::Values(OutcomeCase{"", Outcome::NotNumeric, notNumericLine},
                    OutcomeCase{" ", Outcome::NotNumeric, notNumericLine},
                    OutcomeCase{"100 ", Outcome::NotNumeric, notNumericLine},
                    OutcomeCase{"abc", Outcome::NotNumeric, notNumericLine},
                    OutcomeCase{"12a", Outcome::NotNumeric, notNumericLine},
                    OutcomeCase{"1e999", Outcome::NotNumeric, notNumericLine},
                    OutcomeCase{"1", Outcome::TooSmall, tooSmallLine},
                    OutcomeCase{"-0", Outcome::TooSmall, tooSmallLine},
                    OutcomeCase{"-5", Outcome::TooSmall, tooSmallLine},
                    OutcomeCase{"1e5", Outcome::TooSmall, tooSmallLine},
                    OutcomeCase{"-9999999999", Outcome::TooSmall, tooSmallLine},
                    OutcomeCase{"2", Outcome::Found, "Highest Prime Is: 2"},
                    OutcomeCase{"12.7", Outcome::Found, "Highest Prime Is: 11"},
                    OutcomeCase{"100", Outcome::Found, "Highest Prime Is: 97"},
                    OutcomeCase{"999999999", Outcome::Found, "Highest Prime Is: 999999937"},
                    OutcomeCase{"9999999999", Outcome::Found, "Highest Prime Is: 2147483647"}));

// Spells the line out as a literal, so that a mistake in notNumericLine cannot hide the same
// mistake in judgeEntry.
TEST(JudgeEntry, NotNumericLineHasSixteenTrailingSpaces) {
    Submission submission = judgeEntry("abc");
    EXPECT_EQ(submission.length, 33);
    EXPECT_EQ(std::string(submission.line), "Entry Not Numeric                ");
}

// The table above does not look at the prime field; this covers it for an entry that is not itself
// prime.
TEST(JudgeEntry, FoundCarriesThePrime) {
    Submission submission = judgeEntry("100");
    EXPECT_EQ(submission.prime, 97);
}

// Compares loQuarn with the sieve's answers for the given entries, reporting at most a
// handful of mismatches so that a systematic fault does not flood the log.
void expectSearchMatchesSieve(const std::vector<int>& entries, const std::vector<int>& answers,
                              int low) {
    int failures = 0;
    for (int entry : entries) {
        // The answer for low is at index 0, so the entries must lie inside the range the sieve was
        // given.
        int expected = answers[entry - low];
        int found = loQuarn(std::to_string(entry).c_str());
        if (found != expected) {
            ADD_FAILURE() << "loQuarn(\"" << entry << "\") = " << found << ", sieve says "
                          << expected;
            if (++failures == 10) return;
        }
    }
}

TEST(SieveCrossCheck, EveryEntryUpToOneHundredThousand) {
    const int low = 2;
    const int high = 100001;
    std::vector<int> answers = highestPrimesFromSieve(low, high);
    std::vector<int> entries;
    // high itself is left out, as in the sieve's range, so the last entry is 100000.
    for (int n = low; n < high; ++n) entries.push_back(n);
    expectSearchMatchesSieve(entries, answers, low);

    int failures = 0;
    for (int n = low; n < high && failures < 10; ++n) {
        // n is prime exactly when the highest prime at or below it is n. For 7 the sieve gives 7,
        // so isPrime must return 7; for 8 it also gives 7, so isPrime must return 0.
        int expected = answers[n - low] == n ? n : 0;
        if (isPrime(n) != expected) {
            ADD_FAILURE() << "isPrime(" << n << ") = " << isPrime(n) << ", sieve says " << expected;
            ++failures;
        }
    }
}

TEST(SieveCrossCheck, SampleAtTopOfNineDigits) {
    const int low = 999000000;
    const int high = 1000000000;
    std::vector<int> answers = highestPrimesFromSieve(low, high);
    std::vector<int> entries;
    // An odd stride that is no multiple of a small prime reaches entries of every residue.
    for (int n = low; n < high; n += 251) entries.push_back(n);
    // The stride alone ends at 999999984 and skips most of the last hundred. Taking them all
    // includes the step at 999999937, where the answer changes. An entry reached by both loops is
    // simply checked twice.
    for (int n = high - 100; n < high; ++n) entries.push_back(n);
    expectSearchMatchesSieve(entries, answers, low);
}

}  // namespace
