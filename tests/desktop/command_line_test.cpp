// The program's options, answered before any display is opened, and its manual page
// against what the start-up reads: the options and variables --help lists, and every
// variable the layer's sources read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program with `arguments` and no display at all: no DISPLAY, no WAYLAND_DISPLAY, no
// LOQUARN_BACKEND. `timeout` only bounds a program that opens its window after all.
Outcome runProgram(const std::string& arguments, const std::string& output = "") {
    char folder[] = "/tmp/loquarn-options-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const fs::path out = fs::path(folder) / "out", err = fs::path(folder) / "err";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u LOQUARN_BACKEND timeout 60 '" LOQUARN_PROGRAM "' " +
                                arguments + " >" + (output.empty() ? out.string() : output) +
                                " 2>" + err.string();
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
    {"--frobnicate", 2, "",
     "loQuarn: unrecognized option '--frobnicate'\nTry 'loQuarn --help' for more information.\n"},
    {"-q", 2, "", "loQuarn: invalid option -- 'q'\nTry 'loQuarn --help' for more information.\n"},
    {"--version=2", 2, "",
     "loQuarn: option '--version' doesn't allow an argument\n"
     "Try 'loQuarn --help' for more information.\n"},
    {"--frobnicate --help", 2, "",
     "loQuarn: unrecognized option '--frobnicate'\nTry 'loQuarn --help' for more information.\n"},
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
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + name;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// The tags of a section's .TP paragraphs: the line after each .TP, without its font
// requests, quotes and escapes, split at commas.
std::set<std::string> manualTags(const std::string& section) {
    const std::vector<std::string> lines = manualSection(section);
    std::set<std::string> tags;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        std::string tag = std::regex_replace(lines[i + 1], std::regex(R"(^\.[A-Z]+ |"|\\)"), "");
        std::istringstream words(std::regex_replace(tag, std::regex(","), " "));
        for (std::string word; words >> word;) tags.insert(word);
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
    const std::regex option(R"((?:^|[ ,])(--?[a-z][a-z-]*))");
    const std::regex variable(R"(^  ([A-Z][A-Z0-9_]*) )");
    for (std::string line; std::getline(lines, line);) {
        if (line == "Environment:") {
            environment = true;
            continue;
        }
        if (line.empty()) environment = false;
        std::smatch match;
        if (environment && std::regex_search(line, match, variable)) {
            lists.variables.insert(match[1]);
        } else if (const size_t first = line.find_first_not_of(' ');
                   !environment && first != std::string::npos && line[first] == '-') {
            const std::string names = line.substr(first, line.find("  ", first) - first);
            for (std::sregex_iterator it(names.begin(), names.end(), option), end; it != end; ++it)
                lists.options.insert((*it)[1]);
        }
    }
    return lists;
}

// Every variable the layer's sources read with getenv: named there, or in the list a loop
// hands it. A call whose variable cannot be told fails the test, so that none escapes.
std::set<std::string> variablesReadBySources() {
    std::set<std::string> names;
    const std::regex call(R"re(getenv\((\w+|"[^"]*")\))re");
    const std::regex loop(R"(for \(const char\* (\w+) : \{([^}]*)\}\))");
    const std::regex literal(R"re("([^"]*)")re");
    for (const char* folder : {LOQUARN_SOURCE_DIR "/platform", LOQUARN_SOURCE_DIR "/src"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h" && extension != ".c") continue;
            const std::string text = readFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                const std::string argument = (*it)[1];
                if (argument[0] == '"') {
                    names.insert(argument.substr(1, argument.size() - 2));
                    continue;
                }
                // The nearest loop before the call over a list into that name.
                const size_t at = static_cast<size_t>(it->position());
                const std::string before = text.substr(at > 400 ? at - 400 : 0, at > 400 ? 400 : at);
                std::string list;
                for (std::sregex_iterator l(before.begin(), before.end(), loop); l != end; ++l)
                    if ((*l)[1] == argument) list = (*l)[2];
                EXPECT_FALSE(list.empty())
                    << entry.path() << ": cannot tell which variable getenv(" << argument << ") reads";
                for (std::sregex_iterator n(list.begin(), list.end(), literal); n != end; ++n)
                    names.insert((*n)[1]);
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
