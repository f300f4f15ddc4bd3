// The README and the manual page against what cmake --install puts under a prefix, as the
// list the install keeps there names it: the README names every installed file and no
// other, the manual page every module, and the README every library they link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "install_support.h"

namespace {

namespace fs = std::filesystem;
using namespace installtest;

// The lines of `text` from the first that starts with `first` to the one before the first
// that starts with `next`.
std::string section(const std::string& text, const std::string& first, const std::string& next) {
    std::istringstream lines(text);
    std::string line, found;
    bool in = false;
    while (std::getline(lines, line)) {
        if (!in && line.rfind(first, 0) == 0)
            in = true;
        else if (in && line.rfind(next, 0) == 0)
            break;
        if (in) found += line + "\n";
    }
    return found;
}

// Each `quoted` span of the text that names a path under the prefix (bin/, libexec/,
// share/).
std::set<std::string> namedPaths(const std::string& text) {
    std::set<std::string> paths;
    const std::regex quoted("`((bin|libexec|share)/[^`]*)`");
    for (std::sregex_iterator match(text.begin(), text.end(), quoted), end; match != end; ++match)
        paths.insert((*match)[1]);
    return paths;
}

// The icon theme's sizes as the README writes them.
std::string withSizesAsN(const std::string& path) {
    return std::regex_replace(path, std::regex("/([0-9]+)x\\1/"), "/NxN/");
}

class InstallDocs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/loquarn-docs-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        prefix_ = fs::path(folder) / "prefix";
        installed_ = install(prefix_, geteuid());
        std::istringstream manifest(readFile(prefix_ / manifestPath));
        std::string line;
        while (std::getline(manifest, line))
            if (line.rfind("file ", 0) == 0) files_.insert(line.substr(5));
        files_.insert(manifestPath);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(prefix_.parent_path(), ignored);
    }
    void SetUp() override {
        ASSERT_TRUE(installed_) << "cmake --install failed";
        ASSERT_GT(files_.size(), 1u) << "the install kept no list";
    }

    static constexpr const char* manifestPath = "share/loQuarn/install-manifest.txt";
    inline static fs::path prefix_;
    inline static bool installed_ = false;
    inline static std::set<std::string> files_;
};

TEST_F(InstallDocs, ListTheInstallsFiles) {
    // The install keeps every file it copies on its list.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix_)) {
        if (entry.is_directory()) continue;
        const std::string file = fs::relative(entry.path(), prefix_).string();
        EXPECT_EQ(files_.count(file), 1u) << file << " is installed but not on the install's list";
    }
}

TEST_F(InstallDocs, ReadmeNamesEveryInstalledFileAndNoOther) {
    const std::set<std::string> named =
        namedPaths(section(readFile(LOQUARN_SOURCE_DIR "/README.md"), "## Installing", "## "));
    std::set<std::string> installedFolders;
    for (const std::string& file : files_) {
        EXPECT_EQ(named.count(withSizesAsN(file)), 1u) << "the README does not name " << file;
        for (fs::path folder = fs::path(file).parent_path(); !folder.empty();
             folder = folder.parent_path())
            installedFolders.insert(withSizesAsN(folder.string()));
    }
    for (const std::string& path : named) {
        const std::string bare = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        bool found = installedFolders.count(bare) == 1;
        for (const std::string& file : files_) found = found || withSizesAsN(file) == bare;
        EXPECT_TRUE(found) << "the README names " << path << ", which is not installed";
    }
}

TEST_F(InstallDocs, ManualPageNamesEveryModule) {
    const std::string files =
        section(readFile(LOQUARN_SOURCE_DIR "/packaging/loQuarn.1"), ".SH FILES", ".SH EXIT");
    std::set<std::string> modules;
    for (const std::string& file : files_) {
        if (file.rfind("libexec/", 0) != 0) continue;
        modules.insert(file);
        EXPECT_NE(files.find("../" + file), std::string::npos)
            << "the manual page's FILES does not name " << file;
    }
    const std::regex named("\\.\\./(libexec/[^ \n]*\\.so)");
    for (std::sregex_iterator match(files.begin(), files.end(), named), end; match != end; ++match)
        EXPECT_EQ(modules.count((*match)[1]), 1u)
            << "the manual page names " << (*match)[1] << ", which is not installed";
    EXPECT_NE(files.find("Prime.ico"), std::string::npos);
}

// The sonames an installed ELF file needs, without the C and C++ runtimes', which the
// README names as such.
std::set<std::string> neededLibraries(const fs::path& file) {
    std::set<std::string> libraries;
    FILE* output = popen(("objdump -p " + quoted(file.string()) + " 2>/dev/null").c_str(), "r");
    if (output == nullptr) return libraries;
    char line[512];
    const std::regex needed(" *NEEDED +([^ .]+)\\.so.*\n?");
    const std::regex runtime("libc|libm|libstdc\\+\\+|libgcc_s|ld-linux-x86-64|libdl|libpthread");
    std::cmatch match;
    while (std::fgets(line, sizeof line, output))
        if (std::regex_match(line, match, needed) && !std::regex_match(match[1].str(), runtime))
            libraries.insert(match[1]);
    pclose(output);
    return libraries;
}

TEST_F(InstallDocs, ReadmeNamesEveryLibraryTheProgramAndItsModulesLink) {
#ifdef LOQUARN_ASAN
    GTEST_SKIP()
        << "the sanitizers' build links their runtimes, and libraries a release leaves out";
#endif
    const std::string needs = section(readFile(LOQUARN_SOURCE_DIR "/README.md"),
                                      "What the program needs at run time", "Keys go through");
    ASSERT_FALSE(needs.empty());
    std::set<std::string> libraries;
    for (const std::string& file : files_) {
        if (file.rfind("bin/", 0) != 0 && file.rfind("libexec/", 0) != 0) continue;
        if (fs::is_symlink(prefix_ / file)) continue;
        for (const std::string& library : neededLibraries(prefix_ / file))
            libraries.insert(library);
    }
    // The program, the X11 and the Wayland modules at least.
    EXPECT_TRUE(libraries.count("libX11") && libraries.count("libwayland-client"));
    for (const std::string& library : libraries)
        EXPECT_NE(needs.find("`" + library + "`"), std::string::npos)
            << "the README's run-time needs do not name " << library;
}

}  // namespace
