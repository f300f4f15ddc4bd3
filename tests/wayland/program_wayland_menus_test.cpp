// The program's menus under sway: letters, the window menu on Alt+Space, and the box taking
// the activation back after a click on its owner.
#include "menu_driver.h"
#include "program_wayland.h"

namespace {

using namespace waylandprogram;

using MenusOnSway = ProgramOnSway;

// The program's menus have no access keys: F10, then H, H opens nothing (the bell is
// silent on Wayland, which has none; the headless display counts it), and the bar keeps
// the keyboard, so Down opens File.
TEST_F(MenusOnSway, LettersPickNothingInTheBarsMenus) {
    keys("-k F10 -k h -k h -k Down");
    const int beeps = headless_.display().beeps();
    for (const unsigned key : {unsigned{VK_F10}, unsigned{'H'}, unsigned{'H'}, unsigned{VK_DOWN}})
        headless_.key(key);
    EXPECT_EQ(headless_.display().beeps() - beeps, 2);
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    expectSamePixels(placeOf(popup), headless_.surfacePixels(popup), "file-by-keys");
    EXPECT_EQ(wltest::toplevelsOf(sway_, program_->pid()).size(), 1u);
    keys("-k Escape -k Escape");
    headless_.key(VK_ESCAPE);
    headless_.key(VK_ESCAPE);
    expectSameWindow(main_window_.place, main_, "left");
}

// The field's shortcut menu keeps its access keys: Q picks nothing and the menu stays, A
// chooses Select All, and another program pastes the whole field once it is copied.
TEST_F(MenusOnSway, TheFieldsMenuChoosesByAccessKey) {
    click(edit_, 5, 5);
    keys("97 -M shift -k F10 -m shift -k q");
    headless_.type("97");
    headless_.key(VK_F10, platform::ShiftKey);
    const int beeps = headless_.display().beeps();
    headless_.key('Q');
    EXPECT_EQ(headless_.display().beeps() - beeps, 1);
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    expectSamePixels(placeOf(popup), headless_.surfacePixels(popup), "field-menu");
    keys("-k a -M ctrl -k c -m ctrl");
    EXPECT_EQ(pasted("text/plain"), "97");
}

// Alt+Space shows the window menu as the headless display draws it; Close, clicked, ends
// with 0.
TEST_F(MenusOnSway, AltSpaceShowsTheWindowMenuAndCloseEndsWithZero) {
    keys("-M alt -k space -m alt");
    headless_.key(VK_SPACE, platform::AltKey);
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    const platform::Rect place = placeOf(popup);
    expectSamePixels(place, headless_.surfacePixels(popup), "window-menu");
    // Close, clicked: the last item.
    HWND popupWindow = nullptr;
    headless_.onGui([&] { popupWindow = platform::windowOfSurface(popup)->handle; });
    const platform::Rect close = menus::popupItemBand(popupWindow, 6);
    pointerClick(place.left + (close.left + close.right) / 2,
                 place.top + (close.top + close.bottom) / 2);
    expectExit(*program_, 0);
}

// A click on the main window gives it sway's focus while the box is open: the box takes the
// activation back and answers Return.
TEST_F(MenusOnSway, TheBoxAnswersReturnAfterAClickOnItsOwner) {
    chooseMenuItem(1, 0, 2);
    ASSERT_NO_FATAL_FAILURE(expectBoxShown("help"));
    pointerClick(main_window_.place.left + 10, main_window_.place.top + 60);
    keys("-k Return");
    waitForToplevelCount(1);
    EXPECT_EQ(program_->errorOutput(), "");
}

}  // namespace
