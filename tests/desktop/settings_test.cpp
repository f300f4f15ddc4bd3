// Settings of the environment out of range, as a person may type them: each named once on
// standard error, and the program starting with the default instead.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "program_process.h"
#include "x11_observer.h"
#include "xvfb.h"

namespace {

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);

struct Started {
    int width = 0;       // of the program's window, in device pixels
    std::string errors;  // what the program said by the time its window showed
};

class Settings : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new x11test::Xvfb;
        if (!server_->start(startError_)) return;
        observer_ = x11test::openObserver(server_->display());
    }
    static void TearDownTestSuite() {
        if (observer_) x11test::closeObserver(observer_);
        observer_ = nullptr;
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(startError_.empty()) << startError_;
        ASSERT_TRUE(observer_);
    }

    // The program started on the server with `settings`, up to its window.
    static Started start(const std::vector<std::string>& settings) {
        // The caret's and the accessibility module's own settings come only from here.
        std::vector<std::string> environment = settings;
        for (const char* unset : {"LOQUARN_CARET_BLINK_TIME=", "NO_AT_BRIDGE=1"}) {
            const std::string name(unset, std::strchr(unset, '=') + 1);
            bool set = false;
            for (const std::string& setting : settings) set = set || setting.rfind(name, 0) == 0;
            if (!set) environment.push_back(unset);
        }
        x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_SOURCE_DIR "/res",
                                        server_->display(),
                                        x11test::ProgramProcess::Options{environment});
        Started started;
        const Window window = x11test::waitForWindowOf(observer_, program.pid(), nullptr, patience);
        started.errors = program.errorOutput();
        EXPECT_NE(window, 0u) << started.errors;
        XWindowAttributes attributes{};
        if (window && XGetWindowAttributes(observer_, window, &attributes))
            started.width = attributes.width;
        return started;
    }

    inline static x11test::Xvfb* server_ = nullptr;
    inline static Display* observer_ = nullptr;
    inline static std::string startError_;
};

struct SettingCase {
    std::vector<std::string> settings;
    std::vector<std::string> named;  // the settings standard error names
    int percent;                     // the scale the window is drawn at
};

TEST_F(Settings, OutOfRangeAreNamedOnceAndTheDefaultIsUsed) {
    // Xvfb publishes no Xft.dpi: the display's scale is 1.
    const int width = start({"LOQUARN_SCALE=1"}).width;
    ASSERT_GT(width, 0);
    const SettingCase cases[] = {
        {{"LOQUARN_SCALE=7"}, {"LOQUARN_SCALE=7"}, 100},
        {{"LOQUARN_SCALE=2x", "LOQUARN_CARET_BLINK_TIME=soon"},
         {"LOQUARN_SCALE=2x", "LOQUARN_CARET_BLINK_TIME=soon"},
         100},
        {{"LOQUARN_SCALE=0", "LOQUARN_CARET_BLINK_TIME=-5"},
         {"LOQUARN_SCALE=0", "LOQUARN_CARET_BLINK_TIME=-5"},
         100},
        {{"LOQUARN_SCALE=1.3"}, {"LOQUARN_SCALE=1.3"}, 100},
        {{"LOQUARN_SCALE=2", "LOQUARN_CARET_BLINK_TIME=off"}, {}, 200},
        {{"LOQUARN_SCALE=1.5"}, {}, 150},
        {{"LOQUARN_SCALE=1.25"}, {}, 125},
        // The display chosen as without the setting: this server.
        {{"LOQUARN_BACKEND=quartz", "LOQUARN_SCALE=2"}, {"LOQUARN_BACKEND=quartz"}, 200},
        {{"LOQUARN_SCALE=", "LOQUARN_CARET_BLINK_TIME=0"}, {}, 100},
    };
    for (const SettingCase& setting : cases) {
        SCOPED_TRACE(setting.settings.front());
        const Started started = start(setting.settings);
        // round(width x scale), halves up: 334 at 1.5 is 501.
        EXPECT_EQ(started.width, (width * setting.percent + 50) / 100);
        size_t lines = 0;
        for (char c : started.errors) lines += c == '\n';
        EXPECT_EQ(lines, setting.named.size()) << started.errors;
        for (const std::string& named : setting.named) {
            const std::string line = "loQuarn: " + named + " ";
            const size_t at = started.errors.find(line);
            EXPECT_NE(at, std::string::npos) << started.errors;
            EXPECT_EQ(started.errors.find(named + " ", at + line.size()), std::string::npos)
                << started.errors;
        }
    }
}

}  // namespace
