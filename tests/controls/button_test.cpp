// The push BUTTON as the program creates it: "Submit", 80 x 20, identifier 1.
#include <gtest/gtest.h>

#include "control_host.h"

using controls::ControlHost;
using controls::ControlSettings;

namespace {

constexpr int buttonId = 1;
// The size has to stay 80 x 20: shows() and the mouse positions in the tests are written for it.
constexpr ControlSettings submitButton{"BUTTON",          "Submit", WS_CHILD | WS_VISIBLE,
                                       {85, 100, 80, 20}, buttonId, 0};

struct Look {
    platform::Pixel face;
    platform::Pixel border;
    platform::Pixel text;
};
// Normal and focused differ only in the border, focused and hot only in the face, so shows() needs
// both checks to tell the states apart.
constexpr Look normal{0xE1E1E1, 0xADADAD, 0x000000};
constexpr Look focused{0xE1E1E1, 0x0078D7, 0x000000};
constexpr Look hot{0xE5F1FB, 0x0078D7, 0x000000};
constexpr Look pressed{0xCCE4F7, 0x005499, 0x000000};
constexpr Look disabled{0xCCCCCC, 0xBFBFBF, 0x838383};

// Whether the button shows a look: its whole border, its face in the corners away from the
// caption, and caption pixels in the text colour.
::testing::AssertionResult shows(ControlHost& host, const Look& look) {
    platform::Pixmap button = host.session().clientPixels(host.control());
    // Checked first, so that the rectangles below are known to fit the picture.
    if (button.width != 80 || button.height != 20)
        return ::testing::AssertionFailure() << "size " << button.width << " x " << button.height;
    // Right and bottom are exclusive: {0, 19, 80, 20} is the single bottom row and {79, 0, 80, 20}
    // the last column.
    const platform::Rect borders[] = {
        {0, 0, 80, 1}, {0, 19, 80, 20}, {0, 0, 1, 20}, {79, 0, 80, 20}};
    for (const platform::Rect& edge : borders)
        if (!harness::allPixels(button, edge, look.border))
            return ::testing::AssertionFailure() << std::hex << "border is not " << look.border
                                                 << ", e.g. " << button.at(edge.left, edge.top);
    const platform::Rect corners[] = {{1, 1, 8, 4}, {72, 16, 79, 19}};
    for (const platform::Rect& corner : corners)
        if (!harness::allPixels(button, corner, look.face))
            return ::testing::AssertionFailure() << std::hex << "face is not " << look.face
                                                 << ", e.g. " << button.at(corner.left, corner.top);
    // One pixel of exactly this colour is enough; the caption's shape and place are compared in
    // CaptionCentredInBlack.
    if (harness::countPixels(button, {1, 1, 79, 19}, look.text) == 0)
        return ::testing::AssertionFailure() << "no caption in " << std::hex << look.text;
    return ::testing::AssertionSuccess();
}

// A new host starts with the focus on the button, so tests that need the normal look first move it
// to the top window.
void unfocus(ControlHost& host) {
    host.session().onGui([&] { SetFocus(host.top()); });
}

bool isPushed(ControlHost& host) {
    return (host.send(BM_GETSTATE) & BST_PUSHED) != 0;
}

TEST(ButtonLook, EachStateHasItsWindows10Colours) {
    struct Case {
        const char* name;
        void (*prepare)(ControlHost&);
        Look look;
    };
    // The focused case prepares nothing because that is how the button starts. The hot case drops
    // the focus first, so that its look comes from the pointer alone.
    const Case cases[] = {
        {"normal", unfocus, normal},
        {"focused", [](ControlHost&) {}, focused},
        {"hot",
         [](ControlHost& host) {
             unfocus(host);
             host.session().mouseMove(host.control(), 40, 10);
         },
         hot},
        {"pressed", [](ControlHost& host) { host.session().mouseDown(host.control(), 40, 10); },
         pressed},
        {"disabled",
         [](ControlHost& host) {
             host.session().onGui([&] { EnableWindow(host.control(), FALSE); });
         },
         disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps a held mouse button or a disabled control from reaching
        // the next one.
        ControlHost host(submitButton);
        c.prepare(host);
        EXPECT_TRUE(shows(host, c.look));
    }
}

TEST(ButtonLook, CaptionCentredInBlack) {
    ControlHost host(submitButton);
    unfocus(host);
    SIZE caption{0, 0};
    host.session().onGui([&] {
        HDC dc = GetDC(host.control());
        GetTextExtentPoint32A(dc, "Submit", 6, &caption);
        ReleaseDC(host.control(), dc);
    });
    // The space left over is halved with integer division, so an odd pixel goes to the right or
    // the bottom: a caption 37 wide would start at (80 - 37) / 2 = 21 and leave 22 after it. The
    // background 225 is 0xE1, the normal face.
    platform::Pixmap expected =
        harness::renderText("Submit", 80, 20, (80 - caption.cx) / 2, (20 - caption.cy) / 2,
                            RGB(0, 0, 0), RGB(225, 225, 225));
    // Leaves out the one-pixel border, which the expected picture does not draw.
    platform::Rect inside{1, 1, 79, 19};
    platform::Pixmap button = host.session().clientPixels(host.control());
    EXPECT_TRUE(harness::crop(button, inside).pixels == harness::crop(expected, inside).pixels);
}

TEST(ButtonMouse, PressedWhileHeldOnItAndClickedOnRelease) {
    ControlHost host(submitButton);
    harness::Session& session = host.session();
    HWND button = host.control();
    unfocus(host);
    // Drops whatever was recorded during the setup, so the checks below see only what the mouse
    // causes.
    host.clearNotifications();

    session.mouseDown(button, 40, 10);
    // The press takes the focus, which is why the look off the button below is the focused one and
    // not the normal one.
    EXPECT_EQ(session.focus(), button);
    EXPECT_TRUE(shows(host, pressed));
    EXPECT_TRUE(isPushed(host));
    EXPECT_TRUE(host.notifications().empty());

    // Off the button while held: released look; back on it: pressed again.
    session.mouseMove(button, -20, 10);
    EXPECT_TRUE(shows(host, focused));
    EXPECT_FALSE(isPushed(host));
    session.mouseMove(button, 70, 15);
    EXPECT_TRUE(shows(host, pressed));

    // Released at a different point from the press, but still on the button, which counts as a
    // click.
    session.mouseUp(button, 70, 15);
    auto notifications = host.notifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].id, buttonId);
    EXPECT_EQ(notifications[0].code, BN_CLICKED);
    EXPECT_EQ(notifications[0].from, button);
    // The capture must already be released when the parent hears of the click.
    EXPECT_EQ(notifications[0].captureAtTheTime, nullptr);
    EXPECT_FALSE(isPushed(host));
    // The button has the focus and the pointer is still over it; the hot look wins.
    EXPECT_TRUE(shows(host, hot));

    host.clearNotifications();
    session.click(button, 5, 5);
    EXPECT_EQ(host.count(BN_CLICKED), 1);
}

TEST(ButtonMouse, ReleaseOutsideSendsNothing) {
    ControlHost host(submitButton);
    harness::Session& session = host.session();
    HWND button = host.control();
    host.clearNotifications();

    session.mouseDown(button, 40, 10);
    // x = 120 lies beyond the 80 pixel width. Where the button is released decides, not where it
    // was pressed.
    session.mouseMove(button, 120, 10);
    session.mouseUp(button, 120, 10);
    EXPECT_TRUE(host.notifications().empty());
    // Even without a click, the release must give up the capture.
    EXPECT_EQ(host.capture(), nullptr);
    EXPECT_FALSE(isPushed(host));
    EXPECT_TRUE(shows(host, focused));
}

TEST(ButtonKeys, SpaceClicksWhenFocused) {
    ControlHost host(submitButton);
    harness::Session& session = host.session();
    ASSERT_EQ(session.focus(), host.control());
    host.clearNotifications();

    session.keyDown(VK_SPACE, 0, ' ');
    session.idle();
    EXPECT_TRUE(shows(host, pressed));
    // Space going down only pushes the button; the click comes when the key goes up.
    EXPECT_TRUE(host.notifications().empty());
    session.keyUp(VK_SPACE);
    session.idle();
    EXPECT_EQ(host.count(BN_CLICKED), 1);
    EXPECT_TRUE(shows(host, focused));

    // Without the focus, Space is not for the button.
    unfocus(host);
    session.key(VK_SPACE);
    // The count was not cleared, so 1 is still the click from before and this key added none.
    EXPECT_EQ(host.count(BN_CLICKED), 1);
}

TEST(ButtonMessages, ClickAndStateMessages) {
    ControlHost host(submitButton);
    unfocus(host);
    host.clearNotifications();

    host.send(BM_CLICK);
    auto notifications = host.notifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].id, buttonId);
    EXPECT_EQ(notifications[0].code, BN_CLICKED);

    // Sets the pushed state directly, with no mouse or key held, and it lasts until the same
    // message clears it.
    host.send(BM_SETSTATE, TRUE);
    EXPECT_TRUE(isPushed(host));
    EXPECT_TRUE(shows(host, pressed));
    host.send(BM_SETSTATE, FALSE);
    EXPECT_FALSE(isPushed(host));
    EXPECT_TRUE(shows(host, focused));  // the simulated click took the focus
    EXPECT_EQ(host.send(BM_GETSTATE) & BST_FOCUS, BST_FOCUS);
}

TEST(ButtonDisabled, TakesNoInput) {
    ControlHost host(submitButton);
    harness::Session& session = host.session();
    HWND button = host.control();
    session.onGui([&] { EnableWindow(button, FALSE); });
    host.clearNotifications();

    session.click(button, 40, 10);
    // A press held on its own, after the full click, so that the look is checked while the mouse
    // button is down.
    session.mouseDown(button, 40, 10);
    EXPECT_TRUE(shows(host, disabled));
    session.mouseUp(button, 40, 10);
    // Tries the keyboard as well: the focus is requested for the disabled button before Space is
    // sent.
    session.onGui([&] { SetFocus(button); });
    session.key(VK_SPACE);
    host.send(BM_CLICK);
    // One check covers every attempt above: the click, the separate press and release, Space and
    // BM_CLICK.
    EXPECT_TRUE(host.notifications().empty());
    EXPECT_FALSE(isPushed(host));
}

}  // namespace
