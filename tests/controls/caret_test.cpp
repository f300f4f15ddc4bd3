// The entry field's caret: it blinks at the caret blink time on the session's clock,
// shows solid again after every key and click, and is hidden while the window is not
// the active one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit_steps.h"

using controls::ControlHost;
using namespace controls::steps;

namespace {

class Caret : public ::testing::Test {
  protected:
    ControlHost host{entryField};
    harness::Session& session = host.session();

    void SetUp() override {
        session.type("12");
        TEXTMETRICA metrics{};
        session.onGui([&] {
            HDC dc = GetDC(host.control());
            GetTextMetricsA(dc, &metrics);
            ReleaseDC(host.control(), dc);
        });
        height_ = metrics.tmHeight;
    }

    // Whether the caret is drawn after `characters` characters of the text.
    bool shownAfter(size_t characters) {
        int x = textLeft + host.textWidth(host.text().substr(0, characters));
        return harness::allPixels(session.clientPixels(host.control()),
                                  {x, textTop, x + 1, textTop + height_}, black);
    }
    bool shown() { return shownAfter(host.selection().second); }

    void surfaceEvent(platform::Event::Type type) {
        platform::Event event;
        event.type = type;
        event.surface = session.surfaceOf(host.top());
        session.display().push(event);
        session.idle();
    }

  private:
    int height_ = 0;
};

TEST_F(Caret, BlinksAtTheCaretBlinkTime) {
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    struct Phase {
        unsigned step;
        bool shown;
    };
    const Phase phases[] = {{0, true}, {529, true},  {1, false},  {529, false},
                            {1, true}, {530, false}, {530, true}, {530, false}};
    for (const Phase& phase : phases) {
        session.advanceClock(phase.step);
        EXPECT_EQ(shown(), phase.shown) << "after " << phase.step;
    }
}

TEST_F(Caret, ShowsSolidAgainAfterEachKeyAndClick) {
    struct Case {
        const char* name;
        std::function<void()> act;
        size_t caret;
    };
    const Case cases[] = {
        {"a character", [&] { session.type("3"); }, 3},
        {"an arrow", [&] { session.key(VK_LEFT); }, 2},
        {"a click",
         [&] {
             session.pauseBetweenClicks();
             session.click(host.control(), textLeft, 8);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Into the hidden phase first.
        session.advanceClock(530);
        ASSERT_FALSE(shown());
        c.act();
        EXPECT_TRUE(shownAfter(c.caret));
        // A whole blink time of its own follows.
        session.advanceClock(529);
        EXPECT_TRUE(shownAfter(c.caret));
        session.advanceClock(1);
        EXPECT_FALSE(shownAfter(c.caret));
        session.advanceClock(530);
    }
}

TEST_F(Caret, HiddenWhileAnotherProgramIsActive) {
    surfaceEvent(platform::Event::Type::FocusOut);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(shown());
    // It stays hidden whatever the time, and nothing blinks meanwhile.
    for (int i = 0; i < 3; ++i) {
        session.advanceClock(530);
        EXPECT_FALSE(shown());
    }
    // Coming back, the focus returns to the field, with its caret solid.
    surfaceEvent(platform::Event::Type::FocusIn);
    EXPECT_EQ(session.focus(), host.control());
    EXPECT_TRUE(shown());
    session.type("3");
    EXPECT_EQ(host.text(), "123");
}

TEST_F(Caret, StaysSolidWhenBlinkingIsTurnedOff) {
    setenv("LOQUARN_CARET_BLINK_TIME", "off", 1);
    EXPECT_EQ(GetCaretBlinkTime(), INFINITE);
    session.key(VK_END);
    for (int i = 0; i < 3; ++i) {
        session.advanceClock(530);
        EXPECT_TRUE(shown());
    }
    setenv("LOQUARN_CARET_BLINK_TIME", "200", 1);
    EXPECT_EQ(GetCaretBlinkTime(), 200u);
    session.key(VK_END);
    session.advanceClock(200);
    EXPECT_FALSE(shown());
    unsetenv("LOQUARN_CARET_BLINK_TIME");
}

TEST(CaretBlinkTime, ASettingOutOfRangeKeepsTheDefault) {
    for (const char* setting : {"soon", "-5", "12ms", " 200", "", "4294967296"}) {
        SCOPED_TRACE(setting);
        setenv("LOQUARN_CARET_BLINK_TIME", setting, 1);
        EXPECT_EQ(GetCaretBlinkTime(), 530u);
    }
    unsetenv("LOQUARN_CARET_BLINK_TIME");
}

}  // namespace
