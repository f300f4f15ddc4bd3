// The window manager rules the program relies on, checked with a plain window of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const COLORREF brushColour = RGB(10, 20, 30);
// The same colour in the other byte order: a COLORREF keeps red in its lowest byte, a Pixel here
// has it highest. 10, 20, 30 are 0x0A, 0x14, 0x1E.
const platform::Pixel brushPixel = 0x0A141E;

// What the window procedure saw. Tests clear it by assigning a new Record to the same object, so
// the global pointer to it stays valid.
struct Record {
    std::vector<UINT> messages;
    std::vector<HWND> destroyed;
    std::vector<RECT> paintRects;  // rcPaint of every paint cycle that had something to paint
    int nestedEmptyPaints = 0;     // paint cycles run inside WM_ERASEBKGND, with nothing to paint
    // Activation, focus and destruction, with the window each reached.
    std::vector<std::pair<HWND, UINT>> lifecycle;
};

// Must point to a Record before the first window is created, as recordingProc uses it without a
// check.
Record* record = nullptr;

// Runs a paint cycle for every message first, as the program's window procedure does.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Noted on arrival, before any handling, so messages sent from within BeginPaint or
    // DefWindowProcA are listed after the one that caused them.
    record->messages.push_back(message);
    switch (message) {
        case WM_NCACTIVATE:
        case WM_ACTIVATE:
        case WM_KILLFOCUS:
        case WM_SETFOCUS:
        case WM_DESTROY:
        case WM_NCDESTROY:
            record->lifecycle.emplace_back(window, message);
            break;
        default:
            break;
    }
    PAINTSTRUCT paint;
    // BeginPaint may send WM_ERASEBKGND, which enters this procedure again before the outer call
    // returns. The inner cycle then finds an empty rcPaint, and that is what nestedEmptyPaints
    // counts.
    BeginPaint(window, &paint);
    if (!IsRectEmpty(&paint.rcPaint))
        record->paintRects.push_back(paint.rcPaint);
    else if (message == WM_ERASEBKGND)
        ++record->nestedEmptyPaints;
    EndPaint(window, &paint);
    if (message == WM_DESTROY) record->destroyed.push_back(window);
    LRESULT result = DefWindowProcA(window, message, wParam, lParam);
    // Only a window without parent or owner ends the loop. GetParent gives the owner of an owned
    // popup, so destroying the popup test's box leaves the program running. The 3 is the exit code
    // the close test looks for.
    if (message == WM_DESTROY && GetParent(window) == nullptr) PostQuitMessage(3);
    return result;
}

// Both handles are set when CreateWindowExA returns, so during the messages of creation they still
// have their earlier values.
HWND plainWindow = nullptr;
HWND plainChild = nullptr;

int plainProgram() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = recordingProc;
    windowClass.lpszClassName = "Plain";
    windowClass.hbrBackground = CreateSolidBrush(brushColour);
    RegisterClassA(&windowClass);
    // The style has no WS_VISIBLE, so the window stays hidden until ShowWindow, when its child
    // already exists.
    plainWindow = CreateWindowExA(0, "Plain", "plain", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                                  nullptr, nullptr, nullptr, nullptr);
    plainChild = CreateWindowExA(0, "Plain", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, plainWindow,
                                 nullptr, nullptr, nullptr);
    ShowWindow(plainWindow, SW_SHOWDEFAULT);
    return harness::runMessageLoop();
}

class Layer : public ::testing::Test {
  protected:
    // Declared before the session so that it is built first and destroyed last: messages that
    // arrive while the session shuts down still have a record to go to.
    Record seen;
    // The window procedure records into `seen` from the first message on.
    Record* installed = (record = &seen);
    harness::Session session{plainProgram};
};

TEST_F(Layer, ShowingPaintsTheClassBrushThroughOneEraseInsideBeginPaint) {
    platform::Pixmap client = session.clientPixels(plainWindow);
    // The child covers 5 to 25 in both directions, so starting at 30 leaves only the window's own
    // background.
    EXPECT_TRUE(harness::allPixels(client, {30, 30, client.width, client.height}, brushPixel));
    seen = Record{};
    // The counts below are read as soon as onGui returns, so they depend on the repaint being
    // finished by then.
    session.onGui([] { InvalidateRect(plainWindow, nullptr, TRUE); });
    int erases = 0;
    for (UINT message : seen.messages) erases += message == WM_ERASEBKGND;
    EXPECT_EQ(erases, 2);  // the window and the child it covers
    EXPECT_EQ(seen.nestedEmptyPaints, 2);
    // Once validated, nothing asks for painting again.
    seen = Record{};
    // An empty task gives the message loop another turn, in which a leftover WM_PAINT would be
    // recorded.
    session.onGui([] {});
    int paints = 0;
    for (UINT message : seen.messages) paints += message == WM_PAINT;
    EXPECT_EQ(paints, 0);
}

TEST_F(Layer, InvalidatingPartOfTheClientPaintsOnlyThatPart) {
    seen = Record{};
    session.onGui([] {
        // Clear of the child at 5 to 25, so the area belongs to the main window alone.
        RECT area{40, 50, 60, 70};
        InvalidateRect(plainWindow, &area, TRUE);
    });
    ASSERT_FALSE(seen.paintRects.empty());
    RECT painted = seen.paintRects.front();
    EXPECT_EQ(painted.left, 40);
    EXPECT_EQ(painted.top, 50);
    EXPECT_EQ(painted.right, 60);
    EXPECT_EQ(painted.bottom, 70);
}

TEST_F(Layer, UpdateWindowPaintsBeforeItReturns) {
    bool stillInvalid = true;
    session.onGui([&] {
        InvalidateRect(plainWindow, nullptr, FALSE);
        UpdateWindow(plainWindow);
        // Asked within the same task, before the message loop can run: only UpdateWindow itself
        // can have validated the window by now.
        stillInvalid = GetUpdateRect(plainWindow, nullptr, FALSE) != FALSE;
    });
    EXPECT_FALSE(stillInvalid);
}

TEST_F(Layer, PostedMessagesComeBeforeTheQuit) {
    // PostQuitMessage only marks the queue, and WM_QUIT comes out once no posted message is left.
    // The exit code 9 shows that this quit ended the loop, not the 3 posted on WM_DESTROY.
    session.onGui([] {
        PostMessageA(plainWindow, WM_USER + 1, 0, 0);
        PostQuitMessage(9);
    });
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 9);
    EXPECT_NE(std::find(seen.messages.begin(), seen.messages.end(), WM_USER + 1),
              seen.messages.end());
}

TEST_F(Layer, CloseDestroysTheWindowWithItsChildrenParentFirst) {
    session.requestClose(plainWindow);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 3);
    ASSERT_EQ(seen.destroyed.size(), 2u);
    EXPECT_EQ(seen.destroyed[0], plainWindow);
    EXPECT_EQ(seen.destroyed[1], plainChild);
    EXPECT_FALSE(IsWindow(plainWindow));
    EXPECT_FALSE(IsWindow(plainChild));
}

// The count includes the closing NUL: 3 leaves room for "he", 1 for the NUL alone. With 0 not even
// the NUL is written, so the buffer keeps its old text.
TEST_F(Layer, GetWindowTextCopiesAtMostCountMinusOne) {
    struct Case {
        int count;
        const char* expected;
        int length;
    };
    const Case cases[] = {
        {0, "untouched", 0}, {1, "", 0}, {3, "he", 2}, {6, "hello", 5}, {64, "hello", 5}};
    for (const Case& c : cases) {
        char buffer[64] = "untouched";
        // No valid length, so a call that never ran could not pass for one that returned 0.
        int length = -1;
        session.onGui([&] {
            SetWindowTextA(plainWindow, "hello");
            length = GetWindowTextA(plainWindow, buffer, c.count);
        });
        EXPECT_EQ(length, c.length) << c.count;
        EXPECT_STREQ(buffer, c.expected) << c.count;
    }
}

TEST_F(Layer, WmGetTextWithANegativeCountCopiesNothing) {
    char buffer[8] = "intact";
    LRESULT copied = -1;
    session.onGui([&] {
        SetWindowTextA(plainWindow, "a longer title than the buffer");
        // As an unsigned WPARAM, -1 is the largest count there is and would let all 30 characters
        // into an 8-byte buffer. The window has to read it as negative and leave the buffer alone.
        copied = SendMessageA(plainWindow, WM_GETTEXT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(buffer));
    });
    EXPECT_EQ(copied, 0);
    EXPECT_STREQ(buffer, "intact");
}

}  // namespace

namespace {

// The windows of the lifecycle test by the names its expectations use.
struct Named {
    HWND handle;
    const char* name;
};

// Turns each recorded pair into text such as "main ACTIVATE", in order of arrival. A window
// missing from the list shows as "?", so an unexpected one makes the comparison fail instead of
// being dropped.
std::vector<std::string> lifecycleOf(const Record& seen, const std::vector<Named>& windows) {
    static const std::pair<UINT, const char*> names[] = {
        {WM_NCACTIVATE, "NCACTIVATE"}, {WM_ACTIVATE, "ACTIVATE"}, {WM_KILLFOCUS, "KILLFOCUS"},
        {WM_SETFOCUS, "SETFOCUS"},     {WM_DESTROY, "DESTROY"},   {WM_NCDESTROY, "NCDESTROY"}};
    std::vector<std::string> seenAs;
    for (const auto& [window, message] : seen.lifecycle) {
        std::string entry = "?";
        for (const Named& named : windows)
            if (named.handle == window) entry = named.name;
        for (const auto& [id, name] : names)
            if (id == message) entry += std::string(" ") + name;
        seenAs.push_back(entry);
    }
    return seenAs;
}

}  // namespace

// As DestroyWindow's documentation has it: the window is deactivated and loses the focus
// before WM_DESTROY, parent first, then its children.
TEST_F(Layer, DestroyingTheFocusedWindowDeactivatesItAndTakesTheFocusFirst) {
    // With the focus on the child, the expected KILLFOCUS must reach the child while the
    // activation messages go to the main window. The record is cleared afterwards, so this change
    // of focus is not in it.
    session.onGui([] { SetFocus(plainChild); });
    seen = Record{};
    session.requestClose(plainWindow);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(lifecycleOf(seen, {{plainWindow, "main"}, {plainChild, "child"}}),
              (std::vector<std::string>{"main NCACTIVATE", "main ACTIVATE", "child KILLFOCUS",
                                        "main DESTROY", "child DESTROY", "child NCDESTROY",
                                        "main NCDESTROY"}));
}

// An owned popup, as a box is, gives the activation back to its owner, whose remembered
// focus comes back, before the popup hears WM_DESTROY.
TEST_F(Layer, DestroyingAnOwnedPopupGivesTheActivationBackFirst) {
    HWND popup = nullptr;
    HWND button = nullptr;
    session.onGui([&] {
        // Gives the main window a focused child to remember, which is the one expected to receive
        // SETFOCUS when the popup goes.
        SetFocus(plainChild);
        // For a WS_POPUP window the parent argument names its owner.
        popup = CreateWindowExA(0, "Plain", "box", WS_POPUP | WS_VISIBLE, 40, 40, 100, 80,
                                plainWindow, nullptr, nullptr, nullptr);
        button = CreateWindowExA(0, "Plain", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, popup,
                                 nullptr, nullptr, nullptr);
        SetFocus(button);
    });
    ASSERT_EQ(GetActiveWindow(), popup);
    seen = Record{};
    session.onGui([&] { DestroyWindow(popup); });
    EXPECT_EQ(
        lifecycleOf(
            seen,
            {{plainWindow, "main"}, {plainChild, "child"}, {popup, "popup"}, {button, "button"}}),
        (std::vector<std::string>{"popup NCACTIVATE", "popup ACTIVATE", "main NCACTIVATE",
                                  "main ACTIVATE", "button KILLFOCUS", "child SETFOCUS",
                                  "popup DESTROY", "button DESTROY", "button NCDESTROY",
                                  "popup NCDESTROY"}));
    EXPECT_EQ(GetActiveWindow(), plainWindow);
    EXPECT_EQ(GetFocus(), plainChild);
}
