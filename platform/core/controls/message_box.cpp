// Modal message boxes: a captioned window owned by the caller's window, with the
// information icon, the text and one OK button, and the loop that waits for the user.
#include <windows.h>

#include <string>
#include <vector>

#include "clipboard.h"
#include "controls.h"
#include "font.h"
#include "gdi.h"
#include "layer.h"
#include "modal_loop.h"
#include "scale.h"
#include "screen.h"

namespace platform {

namespace {

constexpr char boxClassName[] = "#32770";  // the class name Windows gives dialog boxes
constexpr char textClassName[] = "MessageBoxText";

constexpr COLORREF textAreaColour = RGB(255, 255, 255);
constexpr COLORREF buttonAreaColour = RGB(240, 240, 240);
constexpr COLORREF textColour = RGB(0, 0, 0);
constexpr COLORREF iconColour = RGB(25, 110, 200);
constexpr COLORREF iconMarkColour = RGB(255, 255, 255);

// The layout of a box at 96 dpi, close to what Windows 10 shows.
constexpr int margin = 24;  // around the icon and the text
constexpr int iconSize = 32;
constexpr int iconGap = 12;  // between the icon and the text
constexpr int rightMargin = 28;
constexpr int buttonAreaHeight = 42;  // the grey strip along the bottom
constexpr int buttonWidth = 88;
constexpr int buttonHeight = 26;
constexpr int buttonRightMargin = 11;
constexpr int captionRoom = 90;  // beside the title: the icon and the close box
constexpr int okButtonId = IDOK;

struct BoxState {
    bool dismissed = false;
    bool icon = false;
    HWND okButton = nullptr;
    int buttonAreaTop = 0;
};

int textWidth(const std::string& text) {
    return Font::defaultFont().textWidth(text.data(), static_cast<int>(text.size()));
}

// Splits the text into the lines the box shows: one for each line feed, with lines wider
// than `maxWidth` broken after their last space that fits, or inside a word with none.
std::vector<std::string> layoutLines(const std::string& text, int maxWidth) {
    std::vector<std::string> lines;
    Font& font = Font::defaultFont();
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        while (textWidth(paragraph) > maxWidth) {
            size_t fits = 0;
            size_t lastSpace = std::string::npos;
            int width = 0;
            while (fits < paragraph.size()) {
                width += font.advance(static_cast<unsigned char>(paragraph[fits]));
                if (width > maxWidth) break;
                if (paragraph[fits] == ' ') lastSpace = fits;
                ++fits;
            }
            size_t cut = lastSpace != std::string::npos && lastSpace > 0
                             ? lastSpace
                             : std::max<size_t>(fits, 1);
            lines.push_back(paragraph.substr(0, cut));
            size_t rest = paragraph.find_first_not_of(' ', cut);
            paragraph = rest == std::string::npos ? std::string() : paragraph.substr(rest);
        }
        lines.push_back(paragraph);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string windowText(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)), '\0');
    if (text.empty()) return text;
    int length = GetWindowTextA(window, &text[0], static_cast<int>(text.size()) + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The text of the box: a child window that holds the message and draws it line by line.
void paintText(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH background = CreateSolidBrush(textAreaColour);
    FillRect(dc, &client, background);
    DeleteObject(background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    int lineHeight = Font::defaultFont().metrics().height;
    int y = 0;
    for (const std::string& line : layoutLines(windowText(window), client.right)) {
        TextOutA(dc, 0, y, line.data(), static_cast<int>(line.size()));
        y += lineHeight;
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK textProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintText(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The share of a pixel's 4 x 4 samples that fall on the information mark: a disc with
// a white dot and stem cut out of it. The pixel spans `size` icon units from (x, y), the
// icon being 32 units wide, so the mark is sampled afresh at every device scale.
// Returns the disc's and the mark's coverage.
void iconCoverage(double x, double y, double size, int& disc, int& mark) {
    disc = mark = 0;
    auto within = [](double px, double py, double cx, double cy, double r) {
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    };
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            double px = x + (sx + 0.5) / 4 * size;
            double py = y + (sy + 0.5) / 4 * size;
            if (!within(px, py, 16, 16, 15.5)) continue;
            bool dot = within(px, py, 16, 9.5, 2.5);
            bool stem = px >= 14 && px <= 18 && py >= 13.5 && py <= 25;
            if (dot || stem)
                ++mark;
            else
                ++disc;
        }
}

COLORREF mix(COLORREF base, COLORREF disc, int discShare, COLORREF mark, int markShare) {
    int baseShare = 16 - discShare - markShare;
    auto channel = [&](int shift) {
        int value = (((base >> shift) & 0xFF) * baseShare + ((disc >> shift) & 0xFF) * discShare +
                     ((mark >> shift) & 0xFF) * markShare + 8) /
                    16;
        return static_cast<COLORREF>(value) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// Draws the information icon, drawn by this layer: a blue disc with a white "i", made
// in device pixels so that it stays sharp at any device scale.
void drawInformationIcon(HDC dc, int left, int top) {
    double scale = deviceScale().factor();
    int side = clampedInt(deviceScale().edge(iconSize));
    Pixmap image;
    image.resize(side, side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int disc, mark;
            iconCoverage(static_cast<double>(x) / scale, static_cast<double>(y) / scale,
                         1.0 / scale, disc, mark);
            image.at(x, y) = pixelOf(mix(textAreaColour, iconColour, disc, iconMarkColour, mark));
        }
    drawDeviceImage(dc, left, top, image);
}

BoxState* stateOf(HWND box) {
    return reinterpret_cast<BoxState*>(GetWindowLongPtrA(box, 0));
}

void paintBox(HWND box, const BoxState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box, &paint);
    RECT client;
    GetClientRect(box, &client);
    RECT textArea{0, 0, client.right, state.buttonAreaTop};
    RECT buttonArea{0, state.buttonAreaTop, client.right, client.bottom};
    HBRUSH white = CreateSolidBrush(textAreaColour);
    HBRUSH grey = CreateSolidBrush(buttonAreaColour);
    FillRect(dc, &textArea, white);
    FillRect(dc, &buttonArea, grey);
    DeleteObject(white);
    DeleteObject(grey);
    if (state.icon) drawInformationIcon(dc, margin, margin);
    EndPaint(box, &paint);
}

LRESULT CALLBACK boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(box, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcA(box, message, wParam, lParam);
    }
    BoxState* state = stateOf(box);
    if (state == nullptr) return DefWindowProcA(box, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            paintBox(box, *state);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_ACTIVATE:
            // As a dialog does, the box keeps the focus on its button.
            if (LOWORD(wParam) != WA_INACTIVE && state->okButton != nullptr)
                SetFocus(state->okButton);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) state->dismissed = true;
            return 0;
        case WM_CLOSE:
            // The close box answers like Escape; the loop destroys the box.
            state->dismissed = true;
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrA(box, 0, 0);
            return DefWindowProcA(box, message, wParam, lParam);
        default:
            return DefWindowProcA(box, message, wParam, lParam);
    }
}

// Enter and Escape pressed anywhere in the box work its buttons, as in a dialog.
bool isDialogKey(HWND box, const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    if (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) return false;
    return message.hwnd == box || IsChild(box, message.hwnd);
}

// Ctrl+C, or Ctrl+Insert, pressed anywhere in the box copies it.
bool isCopyKey(HWND box, const MSG& message) {
    if (message.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0) return false;
    if (message.wParam != 'C' && message.wParam != VK_INSERT) return false;
    return message.hwnd == box || IsChild(box, message.hwnd);
}

// The box as text, laid out as Windows copies a message box: the caption, the text and
// the buttons between dashed lines, each button followed by three spaces.
std::string boxAsText(const std::string& caption, const std::string& text) {
    const std::string rule = "---------------------------\n";
    return rule + caption + "\n" + rule + text + "\n" + rule + "OK   \n" + rule;
}

struct Layout {
    int width = 0;  // of the client area
    int height = 0;
    RECT text{};
    RECT button{};
    int buttonAreaTop = 0;
};

Layout layoutBox(const std::string& text, const std::string& caption, bool icon) {
    Rect screen = screenRect();
    int textLeft = icon ? margin + iconSize + iconGap : margin;
    int maxTextWidth = std::max(200, screen.width() / 2);
    std::vector<std::string> lines = layoutLines(text, maxTextWidth);
    int textWidthUsed = 0;
    for (const std::string& line : lines) textWidthUsed = std::max(textWidthUsed, textWidth(line));
    int textHeight = static_cast<int>(lines.size()) * Font::defaultFont().metrics().height;

    // A short text sits level with the middle of the icon.
    int textTop = margin;
    if (icon && textHeight < iconSize) textTop += (iconSize - textHeight) / 2;
    int contentBottom = std::max(textTop + textHeight, icon ? margin + iconSize : 0);

    Layout layout;
    layout.width =
        std::max({textLeft + textWidthUsed + rightMargin, buttonWidth + 2 * buttonRightMargin,
                  textWidth(caption) + captionRoom});
    layout.buttonAreaTop = contentBottom + margin;
    layout.height = layout.buttonAreaTop + buttonAreaHeight;
    layout.text = RECT{textLeft, textTop, textLeft + textWidthUsed, textTop + textHeight};
    int buttonLeft = layout.width - buttonRightMargin - buttonWidth;
    int buttonTop = layout.buttonAreaTop + (buttonAreaHeight - buttonHeight) / 2;
    layout.button = RECT{buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight};
    return layout;
}

// The box's rectangle on the screen: centred over its owner, or the screen, and kept on it.
Rect placeBox(HWND box, HWND owner, const Layout& layout) {
    RECT outer{0, 0, layout.width, layout.height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE)), FALSE, 0);
    int width = outer.right - outer.left;
    int height = outer.bottom - outer.top;
    Rect screen = screenRect();
    RECT ownerPlace{};
    Rect over = screen;
    if (owner != nullptr && GetWindowRect(owner, &ownerPlace))
        over = Rect{ownerPlace.left, ownerPlace.top, ownerPlace.right, ownerPlace.bottom};
    int x = over.left + (over.width() - width) / 2;
    int y = over.top + (over.height() - height) / 2;
    x = std::max(screen.left, std::min(x, screen.right - width));
    y = std::max(screen.top, std::min(y, screen.bottom - height));
    return Rect{x, y, x + width, y + height};
}

}  // namespace

void registerMessageBoxClasses() {
    WNDCLASSA box{};
    box.lpfnWndProc = boxProcedure;
    box.cbWndExtra = sizeof(void*);
    box.lpszClassName = boxClassName;
    RegisterClassA(&box);

    WNDCLASSA text{};
    text.lpfnWndProc = textProcedure;
    text.lpszClassName = textClassName;
    RegisterClassA(&text);
}

}  // namespace platform

using namespace platform;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    ensureStarted();
    HWND ownerHandle = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
    std::string message = text != nullptr ? text : "";
    std::string title = caption != nullptr ? caption : "Error";  // the Windows default

    BoxState state;
    state.icon = (type & 0xF0) == MB_ICONASTERISK;
    Layout layout = layoutBox(message, title, state.icon);
    state.buttonAreaTop = layout.buttonAreaTop;

    HWND box = CreateWindowExA(0, boxClassName, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               0, 0, 0, 0, ownerHandle, nullptr, nullptr, &state);
    if (box == nullptr) return 0;
    Rect place = placeBox(box, ownerHandle, layout);
    MoveWindow(box, place.left, place.top, place.width(), place.height(), FALSE);
    CreateWindowExA(0, textClassName, message.c_str(), WS_CHILD | WS_VISIBLE, layout.text.left,
                    layout.text.top, layout.text.right - layout.text.left,
                    layout.text.bottom - layout.text.top, box, nullptr, nullptr, nullptr);
    state.okButton = CreateWindowExA(
        0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        layout.button.left, layout.button.top, layout.button.right - layout.button.left,
        layout.button.bottom - layout.button.top, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(okButtonId)), nullptr, nullptr);

    // The owner takes no input while the box is up.
    bool ownerWasEnabled = ownerHandle != nullptr && IsWindowEnabled(ownerHandle);
    if (ownerWasEnabled) EnableWindow(ownerHandle, FALSE);
    ShowWindow(box, SW_SHOW);
    // Each icon has its sound, as Windows plays the information sound for this one.
    UINT icon = type & 0xF0;
    if (icon == MB_ICONASTERISK || icon == MB_ICONEXCLAMATION || icon == MB_ICONHAND)
        MessageBeep(icon);

    runModalLoop([&] { return IsWindow(box) && !state.dismissed; },
                 [&](const MSG& next) {
                     if (isCopyKey(box, next)) {
                         setClipboardText(boxAsText(title, message));
                         return true;
                     }
                     if (isDialogKey(box, next)) {
                         SendMessageA(box, WM_COMMAND, next.wParam == VK_RETURN ? IDOK : IDCANCEL,
                                      0);
                         return true;
                     }
                     return false;
                 },
                 true);

    // Enabled again first, so that activation goes back to the owner when the box goes.
    if (ownerWasEnabled && IsWindow(ownerHandle)) EnableWindow(ownerHandle, TRUE);
    if (IsWindow(box)) DestroyWindow(box);
    return IDOK;
}
