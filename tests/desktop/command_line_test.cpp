// The program's options, answered before any display is opened, and its manual page
// against what the start-up reads: the options and variables --help lists, and every
// variable the layer's sources read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "install_support.h"

namespace {

namespace fs = std::filesystem;
using installtest::readFile;

struct Outcome {
    int status = -1;
    std::string output;
    std::string errors;
};

// The program with `arguments` and no display at all: no DISPLAY, no WAYLAND_DISPLAY, no
// LOQUARN_BACKEND. `timeout` only bounds a program that opens its window after all.
Outcome runProgram(const std::string& arguments, const std::string& output = "") {
    char folder[] = "/tmp/loquarn-options-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const fs::path out = fs::path(folder) / "out", err = fs::path(folder) / "err";
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u LOQUARN_BACKEND timeout 60 '" LOQUARN_PROGRAM "' " +
        arguments + " >" + (output.empty() ? out.string() : output) + " 2>" + err.string();
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.output = readFile(out);
    outcome.errors = readFile(err);
    fs::remove_all(folder);
    return outcome;
}

struct OptionCase {
    const char* arguments;
    int status;
    const char* output;  // what standard output starts with
    const char* errors;  // what standard error holds
};

const OptionCase optionCases[] = {
    {"--help", 0, "Usage: loQuarn [OPTION]...\n", ""},
    {"-h", 0, "Usage: loQuarn [OPTION]...\n", ""},
    {"--version", 0, "loQuarn " LOQUARN_VERSION "\n", ""},
    // The first option that decides, decides.
    {"--version --help", 0, "loQuarn " LOQUARN_VERSION "\n", ""},
    {"-hq", 0, "Usage: loQuarn [OPTION]...\n", ""},
    // Arguments it does not know are the program's, which ignores them.
    {"--frobnicate --help", 0, "Usage: loQuarn [OPTION]...\n", ""},
    {"-q --version", 0, "loQuarn " LOQUARN_VERSION "\n", ""},
    {"--version=2 -h", 0, "Usage: loQuarn [OPTION]...\n", ""},
};

TEST(CommandLine, AnswersWithoutADisplayAsGnuProgramsDo) {
    for (const OptionCase& option : optionCases) {
        SCOPED_TRACE(option.arguments);
        const Outcome outcome = runProgram(option.arguments);
        EXPECT_EQ(outcome.status, option.status);
        EXPECT_EQ(outcome.output.substr(0, std::string(option.output).size()), option.output);
        if (*option.output == '\0') {
            EXPECT_EQ(outcome.output, "");
        }
        EXPECT_EQ(outcome.errors, option.errors);
    }
}

// Unknown arguments start the program as none would: here, without a display, it says so.
TEST(CommandLine, UnknownArgumentsAreIgnored) {
    for (const char* arguments : {"--frobnicate", "-q", "--version=2", "-qh", "file.txt"}) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = runProgram(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors.rfind("loQuarn: no display could be opened", 0), 0u)
            << outcome.errors;
    }
}

TEST(CommandLine, ArgumentsAfterTheOptionsGoToTheProgram) {
    // Past "--" nothing is an option: the program starts, and without a display says so.
    const Outcome outcome = runProgram("-- --help");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_NE(outcome.errors.find("display"), std::string::npos) << outcome.errors;
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
    const Outcome outcome = runProgram("--help", "/dev/full");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find("loQuarn: write error"), std::string::npos) << outcome.errors;
}

// The lines of one section of the manual page, from its .SH line to the next.
std::vector<std::string> manualSection(const std::string& name) {
    std::istringstream page(readFile(LOQUARN_SOURCE_DIR "/packaging/loQuarn.1"));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH ", 0) == 0)
            inside = line == ".SH " + name;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// The words of `text` that `keep` takes, split at spaces and commas.
std::set<std::string> wordsOf(const std::string& text, bool (*keep)(const std::string&)) {
    std::string spaced = text;
    for (char& c : spaced)
        if (c == ',') c = ' ';
    std::istringstream words(spaced);
    std::set<std::string> kept;
    for (std::string word; words >> word;)
        if (keep(word)) kept.insert(word);
    return kept;
}

// The tags of a section's .TP paragraphs: the line after each .TP, without its font
// request, quotes and escapes.
std::set<std::string> manualTags(const std::string& section) {
    const std::vector<std::string> lines = manualSection(section);
    std::set<std::string> tags;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        std::string tag;
        for (char c : lines[i + 1].substr(lines[i + 1].find(' ') + 1))
            if (c != '"' && c != '\\') tag += c;
        tags.merge(wordsOf(tag, [](const std::string&) { return true; }));
    }
    return tags;
}

// What --help lists: its options, and its variables under "Environment:".
struct HelpLists {
    std::set<std::string> options;
    std::set<std::string> variables;
};

HelpLists helpLists() {
    const Outcome help = runProgram("--help");
    EXPECT_EQ(help.status, 0);
    HelpLists lists;
    std::istringstream lines(help.output);
    bool environment = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Environment:") {
            environment = true;
            continue;
        }
        if (line.empty()) environment = false;
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        // A name, and after two spaces what it means.
        const std::string names = line.substr(first, line.find("  ", first) - first);
        if (environment && first == 2)
            lists.variables.insert(names);
        else if (!environment && line[first] == '-')
            lists.options.merge(
                wordsOf(names, [](const std::string& word) { return word[0] == '-'; }));
    }
    return lists;
}

// The strings in double quotes in `text`.
std::vector<std::string> quotedStrings(const std::string& text) {
    std::vector<std::string> strings;
    for (size_t open = text.find('"'); open != std::string::npos;) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        strings.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return strings;
}

// Every variable the layer's sources read with getenv: named there, or in the list a loop
// hands it. A call whose variable cannot be told fails the test, so that none escapes.
std::set<std::string> variablesReadBySources() {
    std::set<std::string> names;
    for (const char* folder : {LOQUARN_SOURCE_DIR "/platform", LOQUARN_SOURCE_DIR "/src"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h" && extension != ".c") continue;
            const std::string text = readFile(entry.path());
            for (size_t call = text.find("getenv("); call != std::string::npos;
                 call = text.find("getenv(", call + 1)) {
                const size_t start = call + std::strlen("getenv(");
                const std::string argument = text.substr(start, text.find(')', start) - start);
                if (argument.size() > 1 && argument.front() == '"' && argument.back() == '"') {
                    names.insert(argument.substr(1, argument.size() - 2));
                    continue;
                }
                // The nearest loop before the call over a list into that name.
                const size_t loop = text.rfind("for (const char* " + argument + " : {", call);
                const size_t listEnd = loop == std::string::npos ? loop : text.find("})", loop);
                const bool told = loop != std::string::npos && call - loop < 400 && listEnd < call;
                EXPECT_TRUE(told) << entry.path() << ": cannot tell which variable getenv("
                                  << argument << ") reads";
                if (!told) continue;
                for (const std::string& name : quotedStrings(text.substr(loop, listEnd - loop)))
                    names.insert(name);
            }
        }
    }
    return names;
}

TEST(ManualPage, DocumentsEveryVariableTheLayerReads) {
    const std::set<std::string> read = variablesReadBySources();
    ASSERT_FALSE(read.empty());
    const std::set<std::string> documented = manualTags("ENVIRONMENT");
    const std::set<std::string> listed = helpLists().variables;
    for (const std::string& name : read) {
        EXPECT_TRUE(documented.count(name)) << name << " is read but not in the manual page";
        EXPECT_TRUE(listed.count(name)) << name << " is read but not in --help";
    }
    // The manual page and --help give the same list.
    EXPECT_EQ(documented, listed);
}

TEST(ManualPage, DocumentsTheOptionsAndTheVersion) {
    EXPECT_EQ(manualTags("OPTIONS"), helpLists().options);
    const std::string page = readFile(LOQUARN_SOURCE_DIR "/packaging/loQuarn.1");
    EXPECT_NE(page.find("\"loQuarn " LOQUARN_VERSION "\""), std::string::npos)
        << "the manual page's heading names another version";
}

}  // namespace
