// A long session with the program over the headless display: ten thousand submissions,
// each checked on the screen, then ten thousand random key and mouse events, then the
// window must still answer. LOQUARN_SOAK_SUBMISSIONS and LOQUARN_SOAK_EVENTS shorten it for
// the runs under every font face. Run under the sanitize build, the leak checker sees the whole
// session; in an ordinary build the resident memory must stay flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "font.h"
#include "harness.h"
#include "search.h"
#include "window.h"

#if defined(__SANITIZE_ADDRESS__)
#define LOQUARN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOQUARN_UNDER_ASAN 1
#endif
#endif

namespace {

int countFromEnvironment(const char* name, int count) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : count;
}

const int submissions = countFromEnvironment("LOQUARN_SOAK_SUBMISSIONS", 10000);
const int randomEvents = countFromEnvironment("LOQUARN_SOAK_EVENTS", 10000);
constexpr unsigned seed = 20261220;

const COLORREF background = RGB(189, 252, 251);
const platform::Pixel backgroundPixel = 0xBDFCFB;
const int resultY = 95;

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The result band as the program draws it for an entry: its blank run, then its line.
platform::Pixmap expectedBand(int clientWidth, const std::string& entry) {
    const Submission outcome = judgeEntry(entry.c_str());
    const bool notNumeric = outcome.outcome == Outcome::NotNumeric;
    const int height = platform::Font::defaultFont().metrics().height;
    platform::Pixmap band =
        harness::renderText(std::string(notNumeric ? 40 : 50, ' '), clientWidth, height,
                            notNumeric ? 75 : 70, 0, RGB(0, 0, 0), background);
    platform::Font::defaultFont().draw(band, {band.bounds()}, notNumeric ? 85 : 80, 0, outcome.line,
                                       outcome.length, 0, backgroundPixel, true);
    return band;
}

// Entries of every kind a person may type: numbers of any length up to the nine the
// field takes, signs, points, exponents, spaces and letters.
std::string randomEntry(std::mt19937& random) {
    static const char pieces[] = "0123456789012345678901234567890123456789 .-+eEax,";
    std::uniform_int_distribution<int> length(0, 9);
    std::uniform_int_distribution<int> kind(0, 3);
    std::string entry;
    const int size = length(random);
    if (kind(random) == 0) {
        for (int i = 0; i < size; ++i)
            entry += pieces[std::uniform_int_distribution<size_t>(0, sizeof pieces - 2)(random)];
    } else {
        for (int i = 0; i < size; ++i)
            entry += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
    }
    return entry;
}

class Soak : public ::testing::Test {
  protected:
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");

    void submitEntry(const std::string& entry) {
        session.click(edit, 5, 5);
        session.key('A', platform::ControlKey);
        session.key(VK_DELETE);
        session.type(entry);
        session.click(submit, 40, 10);
    }

    // Submits and compares what the window shows with the outcome the entry must have.
    bool submitAndCheck(const std::string& entry) {
        submitEntry(entry);
        const platform::Pixmap client = session.clientPixels(main);
        const int height = platform::Font::defaultFont().metrics().height;
        const platform::Pixmap shown =
            harness::crop(client, {0, resultY, client.width, resultY + height});
        const platform::Pixmap expected = expectedBand(client.width, entry);
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x)
                if (shown.at(x, y) != expected.at(x, y)) return false;
        return true;
    }

    // One event a person could cause, short of closing the window or opening a menu.
    void randomEvent(std::mt19937& random, const platform::Rect& client) {
        static const unsigned keys[] = {VK_LEFT, VK_RIGHT,  VK_HOME, VK_END,    VK_DELETE,
                                        VK_BACK, VK_RETURN, VK_TAB,  VK_ESCAPE, VK_SPACE};
        auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        switch (pick(0, 9)) {
            case 0:
            case 1:
                session.type(std::string(1, "0123456789.-+ ae"[pick(0, 15)]));
                break;
            case 2:
                session.key(keys[pick(0, 9)], pick(0, 1) ? unsigned{platform::ShiftKey} : 0u);
                break;
            case 3:
                // Select all, copy, paste, cut.
                session.key("ACVX"[pick(0, 3)], platform::ControlKey);
                break;
            case 4:
            case 5:
                session.click(main, pick(0, client.width() - 1), pick(0, client.height() - 1),
                              pick(0, 2) == 0 ? 2 : 1);
                break;
            case 6:
                session.mouseDown(main, pick(0, client.width() - 1), pick(0, client.height() - 1));
                break;
            case 7:
                session.mouseMove(main, pick(-20, client.width() + 20), pick(0, client.height()));
                break;
            case 8:
                session.mouseUp(main, pick(0, client.width() - 1), pick(0, client.height() - 1));
                break;
            default:
                session.minimizeAndRestore(main);
                break;
        }
    }
};

TEST_F(Soak, TenThousandSubmissionsAndRandomInputLeaveTheWindowAnswering) {
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(submit, nullptr);
    std::mt19937 random(seed);
    const auto started = std::chrono::steady_clock::now();

    // Caches (glyphs, the font) fill during the first submissions; growth is measured after.
    const int warmUp = 500;
    long warmKiB = 0;
    int wrong = 0;
    for (int i = 0; i < submissions; ++i) {
        if (i == warmUp) warmKiB = residentKiB();
        const std::string entry = randomEntry(random);
        if (!submitAndCheck(entry) && ++wrong <= 5) ADD_FAILURE() << "wrong line for " << entry;
    }
    EXPECT_EQ(wrong, 0);
    const long afterSubmissionsKiB = residentKiB();
    const double submitSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const platform::Rect client = session.clientArea(main);
    for (int i = 0; i < randomEvents; ++i) randomEvent(random, client);
    session.mouseUp(main, 0, 0);
    ASSERT_FALSE(session.finished()) << "random input ended the program";

    // The window still answers, and still ends normally.
    for (const char* entry : {"100", "999999999", "abc", "1", "12.7"})
        EXPECT_TRUE(submitAndCheck(entry)) << entry;
    const long endKiB = residentKiB();
    const double totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf(
        "soak: resident memory after %d submissions %ld KiB, after all %d submissions "
        "%ld KiB, after %d random events %ld KiB (growth %+ld KiB)\n",
        warmUp, warmKiB, submissions, afterSubmissionsKiB, randomEvents, endKiB, endKiB - warmKiB);
    std::printf("soak: %d submissions in %.1f s, everything in %.1f s\n", submissions,
                submitSeconds, totalSeconds);

    session.requestClose(main);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
#ifdef LOQUARN_UNDER_ASAN
    // Everything else has run: only the bound is left out, and the test says so.
    GTEST_SKIP() << "resident memory growth is not bounded under AddressSanitizer";
#else
    // Generous, yet a few hundred bytes lost per submission or event would pass it.
    EXPECT_LT(endKiB - warmKiB, 4 * 1024) << "resident memory grew";
#endif
}

}  // namespace
