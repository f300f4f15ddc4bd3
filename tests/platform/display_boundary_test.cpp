// The boundary between the program and a display module: the module and the program each
// carry their own C++ runtime, so an exception that crossed would end the process. Whatever
// either side throws at the boundary is caught on its own side, reported, and answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "display_import.h"

namespace {

class Boundary : public ::testing::Test {
  protected:
    std::unique_ptr<platform::Backend> open(const char* mode, std::string& error) {
        setenv("LOQUARN_TEST_DISPLAY", mode, 1);
        std::unique_ptr<platform::Backend> display =
            platform::openDisplayModuleFile(LOQUARN_THROWING_DISPLAY, error);
        unsetenv("LOQUARN_TEST_DISPLAY");
        return display;
    }
};

TEST_F(Boundary, AThrowWhileOpeningBecomesTheReason) {
    std::string error;
    EXPECT_FALSE(open("open", error));
    EXPECT_NE(error.find("thrown while opening"), std::string::npos) << error;
}

TEST_F(Boundary, ThrowsInTheModulesCallsStayInTheModule) {
    std::string error;
    std::unique_ptr<platform::Backend> display = open("calls", error);
    ASSERT_TRUE(display) << error;
    // Each call returns, with "nothing" for an answer.
    EXPECT_EQ(display->screen(), platform::Rect{});
    EXPECT_EQ(display->createSurface(platform::SurfaceSettings{}), 0u);
    display->setTitle(1, "title");
    platform::IconImage icon{1, 1, {0xFF000000u}};
    display->setIcon(1, &icon);
    display->setGeometry(1, {0, 0, 1, 1}, {0, 0, 1, 1});
    display->setVisible(1, true);
    platform::Pixmap pixels;
    pixels.resize(2, 2, 0);
    display->present(1, pixels, {pixels.bounds()});
    std::string text;
    EXPECT_FALSE(display->selectionText(platform::Selection::Clipboard, text));
    display->destroySurface(1);
    // A display that cannot give its next event is lost, and the program hears why.
    platform::Event event;
    ASSERT_TRUE(display->nextEvent(event, 0));
    EXPECT_EQ(event.type, platform::Event::Type::DisplayLost);
    EXPECT_NE(event.message.find("thrown in nextEvent"), std::string::npos) << event.message;
}

// The program's work that the module's wait serves throws: the module's wait goes on.
class ThrowingSource : public platform::WaitSource {
  public:
    void prepare(std::vector<pollfd>&, int&) override {
        ++prepared;
        throw std::runtime_error("thrown in prepare");
    }
    bool dispatch(pollfd*, size_t) override {
        ++dispatched;
        throw std::runtime_error("thrown in dispatch");
    }
    int prepared = 0;
    int dispatched = 0;
};

TEST_F(Boundary, ThrowsOfTheProgramsWaitSourceStayInTheProgram) {
    std::string error;
    std::unique_ptr<platform::Backend> display = open("wait", error);
    ASSERT_TRUE(display) << error;
    ThrowingSource source;
    display->setWaitSource(&source);
    platform::Event event;
    EXPECT_FALSE(display->nextEvent(event, 0));
    EXPECT_EQ(source.prepared, 1);
    EXPECT_EQ(source.dispatched, 1);
    display->setWaitSource(nullptr);
}

}  // namespace
