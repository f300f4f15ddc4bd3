// loQuarn: shows the highest prime at or below the number the user types.
#include <windows.h>

#include "search.h"

namespace {

// Builds a small window with an entry field, a menu bar and a Submit button, and draws the answer
// to a submission straight onto it. WinMain registers the class and runs the message loop; WndProc
// creates the field and menus on WM_CREATE and hands WM_COMMAND to runCommand. From there
// submitEntry reads the field, lets judgeEntry decide and draws the line it returns. The field's
// handle lives in a static of WndProc, so WM_CREATE has to come before a command. The drawn result
// is not stored: a repaint brings back the prompt alone.
const COLORREF backgroundColour = RGB(189, 252, 251);
const COLORREF textColour = RGB(0, 0, 0);

const int windowWidth = 350;
const int windowHeight = 275;
const int windowLeft = 600;
const int windowTop = 300;

const char className[] = "MyClass";
const char windowTitle[] = "loQuarn";
const char iconFile[] = "Prime.ico";

const char prompt[] = "Display the highest prime less than or equal to:";
const int promptLength = 48;
const int promptX = 15;
const int promptY = 40;

// Nine digits keep the largest typed entry, 999999999, within the int range. The buffer below has
// room for them, the closing NUL and one more character.
const int entryLimit = 9;
const int entryBufferSize = 11;

const int resultY = 95;
// Drawn over the old result to wipe it. Both blank counts must stay within this string, since
// TextOutA reads as many characters as it is told.
const char blanks[] = "                                                  ";
const int foundBlankCount = 50;
const int foundBlankX = 70;
const int foundLineX = 80;
const int notNumericBlankCount = 40;
const int notNumericBlankX = 75;
const int notNumericLineX = 85;

// The entry field is created with id 0, so no command may use 0: the field's own notifications
// would then run it.
enum CommandId {
    submitCommand = 1,
    closeCommand = 10,
    exitCommand = 20,
    helpCommand = 30,
    aboutCommand = 40
};

}  // namespace

// The digit count named in this text must agree with entryLimit.
const char* help =
    "loQuarn will display the highest\n"
    "prime less than or equal to\n"
    "the numeber entered.\n"
    "\n"
    "The maximum number of digits that can\n"
    "be entered is nine.";

const char* about =
    "loQuarn Version:1.01.02\n"
    "Copyright (c) 2026 The loQuarn Project\n"
    "https://loquarn.example.org\n"
    "\n"
    "For help email support@loquarn.example.org";

namespace {

// Text is drawn opaque by default, so using the window's own background colour lets a run of
// blanks erase what lies under it.
void setTextColours(HDC dc) {
    SetTextColor(dc, textColour);
    SetBkColor(dc, backgroundColour);
}

void paintPrompt(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    setTextColours(dc);
    TextOutA(dc, promptX, promptY, prompt, promptLength);
    EndPaint(window, &paint);
}

HWND createEntryField(HWND window) {
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 85, 65, 150, 20,
                                window, NULL, NULL, NULL);
    SetFocus(edit);
    SendMessageA(edit, EM_LIMITTEXT, entryLimit, 0);
    return edit;
}

void createMenuBar(HWND window) {
    HMENU bar = CreateMenu();
    HMENU fileMenu = CreatePopupMenu();
    HMENU helpMenu = CreatePopupMenu();
    AppendMenuA(fileMenu, MF_STRING, closeCommand, "Close");
    AppendMenuA(fileMenu, MF_STRING, exitCommand, "Exit");
    // With MF_POPUP the id argument carries the submenu's handle. Once attached, the submenus are
    // destroyed along with the bar and its window.
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)fileMenu, "File");
    AppendMenuA(helpMenu, MF_STRING, helpCommand, "Help");
    AppendMenuA(helpMenu, MF_STRING, aboutCommand, "About");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)helpMenu, "Help");
    SetMenu(window, bar);
}

void submitEntry(HWND window, HWND edit) {
    char entry[entryBufferSize];
    GetWindowTextA(edit, entry, entryBufferSize);
    // Clicking Submit moved the focus to the button; giving it back lets the user type the next
    // number at once.
    SetFocus(edit);
    Submission result = judgeEntry(entry);

    HDC dc = GetDC(window);
    setTextColours(dc);
    if (result.outcome == Outcome::NotNumeric) {
        TextOutA(dc, notNumericBlankX, resultY, blanks, notNumericBlankCount);
        TextOutA(dc, notNumericLineX, resultY, result.line, result.length);
    } else {
        // The blanks begin left of either kind of line: "Entry Not Numeric" at x 85 is wiped from
        // x 70 before "Highest Prime Is: 97" goes in at x 80.
        TextOutA(dc, foundBlankX, resultY, blanks, foundBlankCount);
        TextOutA(dc, foundLineX, resultY, result.line, result.length);
    }
    ReleaseDC(window, dc);
}

void showInformation(HWND window, const char* text, const char* caption) {
    MessageBoxA(window, text, caption, MB_OK | MB_ICONINFORMATION);
}

void runCommand(HWND window, HWND edit, WORD command) {
    if (command == submitCommand) submitEntry(window, edit);
    if (command == closeCommand) DestroyWindow(window);
    if (command == exitCommand) DestroyWindow(window);
    if (command == helpCommand) showInformation(window, help, "Help");
    if (command == aboutCommand) showInformation(window, about, "About");
}

}  // namespace

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static HWND hEdit;

    // The prompt is drawn wherever the client area is invalid, whatever the message.
    paintPrompt(window);

    switch (message) {
        case WM_CREATE:
            hEdit = createEntryField(window);
            createMenuBar(window);
            return 0;
        case WM_COMMAND:
            runCommand(window, hEdit, LOWORD(wParam));
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = (HICON)LoadImageA(NULL, iconFile, IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    windowClass.hbrBackground = CreateSolidBrush(backgroundColour);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);

    HWND window =
        CreateWindowExA(0, className, windowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, windowWidth, windowHeight, NULL, NULL, instance, NULL);
    LONG style = GetWindowLongA(window, GWL_STYLE);
    SetWindowLongA(window, GWL_STYLE, style & ~WS_MAXIMIZEBOX);

    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MoveWindow(window, windowLeft, windowTop, windowWidth, windowHeight, TRUE);

    // For a child window the menu argument is its id, which comes back in the low word of
    // WM_COMMAND.
    HWND submit = CreateWindowExA(0, "BUTTON", "Submit", WS_CHILD | WS_VISIBLE, 120, 130, 80, 20,
                                  window, (HMENU)(INT_PTR)submitCommand, instance, NULL);
    EnableWindow(submit, TRUE);
    UpdateWindow(submit);

    MSG message;
    // GetMessageA gives 0 for the WM_QUIT posted on WM_DESTROY and -1 on an error; either ends the
    // loop.
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}
