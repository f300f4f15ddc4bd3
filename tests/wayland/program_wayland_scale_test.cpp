// The program on sway while the scale under its window changes: the user sets the output's
// scale, or drags the window to an output of another scale. The window is drawn again at
// the new scale, as the headless display draws the same change, and input keeps landing
// where the program expects it.
#include "program_wayland.h"

namespace waylandprogram {
namespace {

class ProgramOnSwayChangingScale : public ProgramOnSway {
  protected:
    explicit ProgramOnSwayChangingScale(
        wltest::Compositor::Kind kind = wltest::Compositor::Kind::Sway)
        : ProgramOnSway(1, kind) {}

    // Moves the main window to a place of the layout, and waits until sway has it there.
    void moveMainWindow(int x, int y) {
        ASSERT_EQ(sway_.run("timeout 10 swaymsg -q '[con_id=" + std::to_string(main_window_.id) +
                            "] move absolute position " + std::to_string(x) + " " +
                            std::to_string(y) + "'"),
                  0);
        const auto deadline = Clock::now() + patience;
        do {
            main_window_ = waitForToplevel(0);
            if (main_window_.place.left == x && main_window_.place.top == y) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < deadline);
        FAIL() << "sway did not move the window to " << x << "," << y;
    }

    // The same change of scale on the headless display, for the picture to compare with.
    void headlessScale(int scale) {
        headless_.display().changeScale(scale);
        headless_.idle();
        ASSERT_EQ(headless_.scale(), scale);
        scale_ = scale;
    }

    // A second output right of the first, at scale 2: 640 x 400 in the layout. The main
    // window is moved onto it and drawn at its scale.
    void moveToASecondOutputAtScale2() {
        ASSERT_EQ(sway_.run("timeout 10 swaymsg -q create_output"), 0);
        ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'output " + sway_.outputName(2) +
                            " resolution 1280x800 position 1280 0 scale 2'"),
                  0);
        ASSERT_NO_FATAL_FAILURE(moveMainWindow(1290, 20));
        ASSERT_NO_FATAL_FAILURE(headlessScale(2));
        expectSameWindow(main_window_.place, main_, "on the second output");
    }

    // Typing and Submit after the change: clicks land on the field and the button.
    void answerAtTheNewScale(const char* step) {
        click(edit_, 5, 5);
        keys("-k End 7");
        headless_.key(VK_END);
        headless_.type("7");
        click(submit_, 40, 10);
        expectSameWindow(main_window_.place, main_, step);
    }
};

TEST_F(ProgramOnSwayChangingScale, FollowsTheOutputsScaleWhileRunning) {
    // A result line first: drawn outside WM_PAINT, it stays through the change.
    click(edit_, 5, 5);
    keys("100");
    headless_.type("100");
    click(submit_, 40, 10);
    expectSameWindow(main_window_.place, main_, "submitted");

    ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'output " + sway_.outputName(1) + " scale 2'"), 0);
    // The output is 640 x 400 now: the window goes where all of it is on the output.
    ASSERT_NO_FATAL_FAILURE(moveMainWindow(10, 10));
    ASSERT_NO_FATAL_FAILURE(headlessScale(2));
    expectSameWindow(main_window_.place, main_, "scale 2");
    answerAtTheNewScale("answered at scale 2");

    ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'output " + sway_.outputName(1) + " scale 1'"), 0);
    ASSERT_NO_FATAL_FAILURE(headlessScale(1));
    expectSameWindow(main_window_.place, main_, "scale 1 again");
}

TEST_F(ProgramOnSwayChangingScale, TakesTheScaleOfTheOutputItIsMovedTo) {
    ASSERT_NO_FATAL_FAILURE(moveToASecondOutputAtScale2());
    answerAtTheNewScale("answered on the second output");

    ASSERT_NO_FATAL_FAILURE(moveMainWindow(20, 20));
    ASSERT_NO_FATAL_FAILURE(headlessScale(1));
    expectSameWindow(main_window_.place, main_, "back on the first output");
}

// Headless sway cannot take an output away (it refuses to disable one), so this runs on
// a sway nested in another, whose outputs are windows there, unplugged by closing them.
class ProgramOnNestedSwayChangingScale : public ProgramOnSwayChangingScale {
  protected:
    ProgramOnNestedSwayChangingScale()
        : ProgramOnSwayChangingScale(wltest::Compositor::Kind::NestedSway) {}
};

TEST_F(ProgramOnNestedSwayChangingScale, ComesBackToScale1WhenItsOutputGoes) {
    ASSERT_NO_FATAL_FAILURE(moveToASecondOutputAtScale2());

    // The second output is unplugged: its global goes, and sway takes the window over to
    // the first output, of scale 1, on the second output's workspace ("2"), not shown. The
    // user switches to it (sway 1.7 takes its seat to be there already, so by way of the
    // first).
    ASSERT_TRUE(sway_.unplugOutput(sway_.outputName(2))) << "the output did not go";
    ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'workspace 1' && timeout 10 swaymsg -q "
                        "'workspace 2'"),
              0);
    const auto deadline = Clock::now() + patience;
    do {
        main_window_ = waitForToplevel(0);
        if (main_window_.place.right <= 1280) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    ASSERT_LE(main_window_.place.right, 1280) << "the window stayed where the output was";
    // The pointer, brought over with the output, goes back out of the pictures.
    ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'seat seat0 cursor set 1279 799'"), 0);
    ASSERT_NO_FATAL_FAILURE(headlessScale(1));
    expectSameWindow(main_window_.place, main_, "its output gone");
    answerAtTheNewScale("answered after the output went");
}

}  // namespace
}  // namespace waylandprogram
