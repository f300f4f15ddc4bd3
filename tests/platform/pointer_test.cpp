// The mouse as the layer reports it: double-clicks for the classes that ask for them,
// the pointer shape each window chooses through WM_SETCURSOR, and the pointer leaving.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

namespace {

// Simulated mouse input goes to a parent window and its two children, and the tests compare the
// logged button and leave messages, and the pointer shape the session reports, with what each
// window should get. The children differ by class: one asks for double-clicks and has the I-beam,
// the other does neither. The fixture resets the shared globals before its session starts the
// program. Earlier clicks can pair with later ones and the log grows until cleared, so the order
// of steps within a test matters.
struct Seen {
    HWND window;
    UINT message;
};
// Points at the fixture's vector, and must be set before the program can receive mouse messages.
std::vector<Seen>* seen = nullptr;
HWND parentWindow = nullptr;
HWND doubleClicker = nullptr;  // a child of a CS_DBLCLKS class with the I-beam
HWND singleClicker = nullptr;  // a child of a plain class without a cursor
// Read at each WM_SETCURSOR, so a test can change it while the session runs.
bool parentTakesCursor = false;

LRESULT CALLBACK pointerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MOUSELEAVE:
            // WM_RBUTTONUP is not among the logged messages, so a right click adds one entry where
            // a left click adds two.
            seen->push_back({window, message});
            break;
        case WM_SETCURSOR:
            // The parent may choose for its children, which then keep out of it.
            if (window == parentWindow && parentTakesCursor) {
                SetCursor(LoadCursorA(nullptr, IDC_ARROW));
                // Returning here skips DefWindowProcA, and TRUE tells the child's default handling
                // to leave the cursor alone.
                return TRUE;
            }
            // On to DefWindowProcA, which for a child asks the parent first and sets the class
            // cursor only if the parent declines.
            break;
        case WM_DESTROY:
            if (window == parentWindow) PostQuitMessage(0);
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int pointerProgram() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = pointerProc;
    windowClass.lpszClassName = "Pointed";
    RegisterClassA(&windowClass);
    // Registration copied the structure, so reusing it for a second class leaves "Pointed" without
    // the style and the cursor.
    windowClass.lpszClassName = "DoubleClicks";
    windowClass.style = CS_DBLCLKS;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&windowClass);
    parentWindow = CreateWindowExA(0, "Pointed", "pointed", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                   nullptr, nullptr, nullptr, nullptr);
    // In the parent's client area this child spans 10 to 60 across and the next one 100 to 150,
    // both 10 to 60 down, which leaves (200, 150) bare.
    doubleClicker = CreateWindowExA(0, "DoubleClicks", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50,
                                    parentWindow, nullptr, nullptr, nullptr);
    singleClicker = CreateWindowExA(0, "Pointed", "", WS_CHILD | WS_VISIBLE, 100, 10, 50, 50,
                                    parentWindow, nullptr, nullptr, nullptr);
    ShowWindow(parentWindow, SW_SHOW);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

class Pointer : public ::testing::Test {
  protected:
    std::vector<Seen> messages;
    std::vector<Seen>* installed = (seen = &messages);
    // The flag is global and would otherwise keep the value a previous test gave it.
    bool reset = (parentTakesCursor = false);
    // Last among the members, so the globals are ready before the program starts and the log
    // outlives the session.
    harness::Session session{pointerProgram};

    std::vector<UINT> messagesOf(HWND window) {
        std::vector<UINT> found;
        for (const Seen& s : messages)
            if (s.window == window) found.push_back(s.message);
        return found;
    }
};

TEST_F(Pointer, ASecondPressMakesADoubleClickOnlyWhereTheClassAsksForIt) {
    session.click(doubleClicker, 20, 20);
    session.click(doubleClicker, 20, 20);
    // The second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, not in addition to
    // it.
    EXPECT_EQ(messagesOf(doubleClicker),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

    session.click(singleClicker, 20, 20);
    session.click(singleClicker, 20, 20);
    EXPECT_EQ(messagesOf(singleClicker),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // The two presses must be on the same window, with the same button.
    session.pauseBetweenClicks();
    messages.clear();
    // No press in these four clicks matches the one before: left on the other window, left here,
    // right here, left here. Each therefore stays a plain press.
    session.click(singleClicker, 2, 20);
    session.click(doubleClicker, 48, 20);
    session.click(doubleClicker, 20, 20, 3);
    session.click(doubleClicker, 20, 20);
    EXPECT_EQ(messagesOf(doubleClicker),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_LBUTTONDOWN,
                                 WM_LBUTTONUP}));
    // Follows a left press, so it is a plain right press; the next one pairs with it.
    session.click(doubleClicker, 20, 20, 3);
    session.click(doubleClicker, 20, 20, 3);
    // The last entry is the press itself, since the right button's release is not logged.
    EXPECT_EQ(messagesOf(doubleClicker).back(), static_cast<UINT>(WM_RBUTTONDBLCLK));
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYDOUBLECLK), 4);
}

TEST_F(Pointer, EachWindowShowsItsClassCursorAndTheArrowWithoutOne) {
    session.mouseMove(doubleClicker, 20, 20);
    EXPECT_EQ(session.pointerShape(parentWindow), platform::PointerShape::IBeam);
    // A bare spot of the parent, whose class has no cursor, so the arrow is the fallback.
    session.mouseMove(parentWindow, 200, 150);
    EXPECT_EQ(session.pointerShape(parentWindow), platform::PointerShape::Arrow);
    session.mouseMove(doubleClicker, 20, 20);
    // Comes straight from the I-beam child, so a shape left over from there would show.
    session.mouseMove(singleClicker, 20, 20);
    EXPECT_EQ(session.pointerShape(parentWindow), platform::PointerShape::Arrow);
    session.mouseMove(doubleClicker, 20, 20);
    EXPECT_EQ(session.pointerShape(parentWindow), platform::PointerShape::IBeam);

    // A parent that answers WM_SETCURSOR decides for its children.
    parentTakesCursor = true;
    // One pixel is enough to have WM_SETCURSOR sent again, now with the parent's flag set, while
    // the pointer stays over the same child.
    session.mouseMove(doubleClicker, 21, 20);
    EXPECT_EQ(session.pointerShape(parentWindow), platform::PointerShape::Arrow);
}

TEST_F(Pointer, OnlyTheSystemCursorsLoad) {
    session.onGui([] {
        EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
        EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), LoadCursorA(nullptr, IDC_ARROW));
        // A null module with an unknown identifier fails, and so does a system identifier with a
        // module given.
        EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
        EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(0x400000), IDC_ARROW), nullptr);
        HCURSOR ibeam = LoadCursorA(nullptr, IDC_IBEAM);
        // SetCursor returns the cursor it replaces, so the second call both checks the first and
        // puts the old one back.
        HCURSOR before = SetCursor(ibeam);
        EXPECT_EQ(SetCursor(before), ibeam);
    });
}

TEST_F(Pointer, LeavingTheSurfaceTellsTheWindowUnderThePointer) {
    session.mouseMove(doubleClicker, 20, 20);
    session.mouseMove(singleClicker, 20, 20);
    // The program does not call TrackMouseEvent, yet the leave message is expected. Moving to a
    // sibling counts as leaving.
    EXPECT_EQ(messagesOf(doubleClicker), std::vector<UINT>{WM_MOUSELEAVE});
    session.pointerLeaves(parentWindow);
    EXPECT_EQ(messagesOf(singleClicker), std::vector<UINT>{WM_MOUSELEAVE});
    // Once gone, it is not told again.
    session.pointerLeaves(parentWindow);
    EXPECT_EQ(messagesOf(singleClicker), std::vector<UINT>{WM_MOUSELEAVE});

    // Disabling the window under the pointer is leaving it too.
    session.mouseMove(doubleClicker, 20, 20);
    // Disabling the parent also cuts the child off from input, though the pointer has not moved.
    session.onGui([] { EnableWindow(parentWindow, FALSE); });
    // The log is not cleared in this test: the first entry is from the move to the sibling, the
    // second from the disabling.
    EXPECT_EQ(messagesOf(doubleClicker), (std::vector<UINT>{WM_MOUSELEAVE, WM_MOUSELEAVE}));
    // Over a window that takes no input the pointer is the arrow.
    session.mouseMove(doubleClicker, 22, 20);
    EXPECT_EQ(session.pointerShape(parentWindow), platform::PointerShape::Arrow);
}

}  // namespace
