// The EDIT control under arbitrary typing, keys, clicks, drags and clipboard contents,
// delivered through the layer's own input path over the headless display. After every
// step the text stays within the limit, the selection inside the text, and what
// GetWindowTextA gives agrees with the length; steps that only move the caret leave the
// text alone, and a typed character is either refused or lands where the selection was.
//
// Everything runs on the fuzzer's thread: events go into the headless display's queue and
// the loop below takes them out as messages, as a program's message loop would.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "controls.h"
#include "font.h"
#include "headless.h"
#include "layer.h"
#include "window.h"

namespace {

constexpr int editLeft = 85;
constexpr int editTop = 65;
constexpr int editWidth = 150;
constexpr int editHeight = 20;

// Reads the fuzzer's bytes as a sequence of small numbers; zero once they run out.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Key {
    unsigned virtualKey;
    unsigned char character;  // what the key types without modifiers
};

// Keys with a meaning of their own to the field, and a few without.
const Key keys[] = {
    {VK_LEFT, 0},    {VK_RIGHT, 0},     {VK_HOME, 0},   {VK_END, 0},       {VK_DELETE, 0},
    {VK_BACK, '\b'}, {VK_RETURN, '\r'}, {VK_TAB, '\t'}, {VK_ESCAPE, 0x1B}, {VK_UP, 0},
    {VK_DOWN, 0},    {VK_INSERT, 0},    {VK_SHIFT, 0},  {VK_CONTROL, 0},   {'A', 'a'},
    {'C', 'c'},      {'V', 'v'},        {'X', 'x'},     {'Z', 'z'},        {'1', '1'},
};

enum Step : uint8_t {
    TypeCharacter,
    PressKey,
    ButtonDown,
    ButtonUp,
    Motion,
    SetClipboard,
    MoveFocus,
    SetSelection,
    EditCommand,
    StepCount
};

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "edit fuzzer: %s (text \"%s\")\n", what, text.c_str());
    std::abort();
}

void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::string textOf(HWND edit) {
    const int length = GetWindowTextLengthA(edit);
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\x7F');
    const int copied = GetWindowTextA(edit, buffer.data(), static_cast<int>(buffer.size()));
    if (copied != length || buffer[static_cast<size_t>(length)] != '\0' ||
        std::string(buffer.data()).size() != static_cast<size_t>(length))
        fail("GetWindowTextA disagrees with the text length", buffer.data());
    // A short buffer gets as much as fits and its terminator.
    for (int count = 1; count <= 3; ++count) {
        char small[4] = {'\x7F', '\x7F', '\x7F', '\x7F'};
        const int got = GetWindowTextA(edit, small, count);
        const int expected = std::min(length, count - 1);
        if (got != expected || small[expected] != '\0' ||
            std::string(small, static_cast<size_t>(expected)) !=
                std::string(buffer.data(), static_cast<size_t>(expected)))
            fail("GetWindowTextA into a short buffer is wrong", buffer.data());
    }
    return buffer.data();
}

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class Scene {
  public:
    Scene() {
        platform::startSystemControls();
        auto display = std::make_unique<platform::HeadlessBackend>();
        display_ = display.get();
        platform::installBackend(std::move(display));
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = hostProcedure;
        windowClass.hbrBackground = CreateSolidBrush(RGB(189, 252, 251));
        windowClass.lpszClassName = "EditFuzzHost";
        RegisterClassA(&windowClass);
        // Just large enough for the field and a margin to click beside it: every pixel
        // of the window is filled on each run.
        top_ = CreateWindowExA(0, "EditFuzzHost", "Edit", WS_OVERLAPPEDWINDOW, 100, 100, 270, 140,
                               nullptr, nullptr, nullptr, nullptr);
        ShowWindow(top_, SW_SHOW);
        UpdateWindow(top_);
    }
    ~Scene() {
        DestroyWindow(top_);
        pump();
        platform::resetLayer();
        platform::removeBackend();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    HWND top() const { return top_; }
    platform::HeadlessBackend& display() { return *display_; }
    platform::SurfaceId surface() const { return platform::findWindow(top_)->surface; }

  private:
    platform::HeadlessBackend* display_ = nullptr;
    HWND top_ = nullptr;
};

unsigned modifiersFrom(uint8_t byte) {
    // Alt is left out: Alt+F4 and the system menu are the frame's business, not the field's.
    return byte & (platform::ShiftKey | platform::ControlKey);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!platform::Font::loadDefault(error)) {
        std::fprintf(stderr, "edit fuzzer: %s\n", error.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    // A limit of 1 to 17, as the program sets one, or none at all (the default).
    const uint8_t limitChoice = input.byte() % 18;
    const bool autoScroll = (input.byte() & 1) != 0;

    Scene scene;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | (autoScroll ? ES_AUTOHSCROLL : 0);
    HWND edit = CreateWindowExA(0, "EDIT", "", style, editLeft, editTop, editWidth, editHeight,
                                scene.top(), nullptr, nullptr, nullptr);
    if (limitChoice != 0) SendMessageA(edit, EM_LIMITTEXT, limitChoice, 0);
    const size_t limit = static_cast<size_t>(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
    SetFocus(edit);
    pump();

    std::string text = textOf(edit);
    while (!input.empty()) {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const std::string before = text;
        const size_t selectedFrom = start;
        const size_t selectedTo = end;
        bool mayChangeText = false;
        // A typed printable character, when it is not refused, takes the selection's place.
        int typed = -1;

        const uint8_t step = input.byte() % StepCount;
        platform::Event event;
        event.surface = scene.surface();
        switch (step) {
            case TypeCharacter: {
                const unsigned char character = input.byte();
                event.type = platform::Event::Type::KeyDown;
                event.key = 'K';
                event.character = character;
                scene.display().push(event);
                event.type = platform::Event::Type::KeyUp;
                scene.display().push(event);
                // Backspace, Ctrl+V, Ctrl+X and Ctrl+Z (undo).
                mayChangeText = character == '\b' || character == 0x16 || character == 0x18 ||
                                character == 0x1A;
                if (character >= 0x20 && character != 0x7F) typed = character;
                break;
            }
            case PressKey: {
                const Key& key = keys[input.byte() % (sizeof keys / sizeof keys[0])];
                event.modifiers = modifiersFrom(input.byte());
                unsigned char character = key.character;
                if ((event.modifiers & platform::ControlKey) != 0 && key.virtualKey >= 'A' &&
                    key.virtualKey <= 'Z')
                    character = static_cast<unsigned char>(key.virtualKey - 'A' + 1);
                else if ((event.modifiers & platform::ShiftKey) != 0 && character >= 'a' &&
                         character <= 'z')
                    character = static_cast<unsigned char>(character - 'a' + 'A');
                event.type = platform::Event::Type::KeyDown;
                event.key = key.virtualKey;
                event.character = character;
                scene.display().push(event);
                event.type = platform::Event::Type::KeyUp;
                event.character = 0;
                scene.display().push(event);
                // Delete, Backspace, Ctrl+V, Ctrl+X and Ctrl+Z (undo) change the text, and
                // so does Insert, which pastes with Shift.
                mayChangeText = key.virtualKey == VK_DELETE || key.virtualKey == VK_INSERT ||
                                character == '\b' || character == 0x16 || character == 0x18 ||
                                character == 0x1A;
                if (character >= 0x20 && character != 0x7F) typed = character;
                break;
            }
            case ButtonDown:
            case ButtonUp:
            case Motion: {
                event.type = step == ButtonDown ? platform::Event::Type::ButtonDown
                             : step == ButtonUp ? platform::Event::Type::ButtonUp
                                                : platform::Event::Type::Motion;
                const uint8_t choice = input.byte();
                event.button = 1 + choice % 3;
                event.modifiers = modifiersFrom(choice >> 2);
                // Mostly over the field, sometimes beside it or off the window.
                event.x = editLeft - 40 + input.byte();
                event.y = editTop - 12 + input.byte() % 48;
                scene.display().push(event);
                // The middle button pastes the primary selection.
                mayChangeText = event.button == 2;
                // The right button's release opens the field's shortcut menu, whose loop
                // waits for a person's choice: Escape, queued behind it, closes it.
                if (step == ButtonUp && event.button == 3) {
                    event.type = platform::Event::Type::KeyDown;
                    event.key = VK_ESCAPE;
                    event.character = 0x1B;
                    event.modifiers = 0;
                    scene.display().push(event);
                    event.type = platform::Event::Type::KeyUp;
                    event.character = 0;
                    scene.display().push(event);
                }
                break;
            }
            case SetClipboard: {
                // What another program may have put on the clipboard.
                std::string clipboard;
                for (uint8_t length = input.byte() % 24; length > 0; --length)
                    clipboard += static_cast<char>(input.byte());
                const platform::Selection which = clipboard.size() % 2 == 0
                                                      ? platform::Selection::Clipboard
                                                      : platform::Selection::Primary;
                scene.display().setSelectionText(which, clipboard);
                break;
            }
            case MoveFocus:
                switch (input.byte() % 4) {
                    case 0:
                        SetFocus(edit);
                        break;
                    case 1:
                        SetFocus(scene.top());
                        break;
                    case 2:
                        event.type = platform::Event::Type::FocusOut;
                        scene.display().push(event);
                        break;
                    default:
                        event.type = platform::Event::Type::FocusIn;
                        scene.display().push(event);
                        break;
                }
                break;
            case SetSelection: {
                // Positions as a program may pass them: small, negative, or far past the end.
                const auto position = [&input]() -> WPARAM {
                    const int8_t value = static_cast<int8_t>(input.byte());
                    return value == -128 ? static_cast<WPARAM>(0x7FFFFFFF)
                                         : static_cast<WPARAM>(static_cast<LONG>(value));
                };
                const WPARAM from = position();
                const WPARAM to = position();
                SendMessageA(edit, EM_SETSEL, from, static_cast<LPARAM>(to));
                break;
            }
            case EditCommand: {
                const UINT commands[] = {WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR, WM_UNDO};
                const UINT command = commands[input.byte() % 5];
                SendMessageA(edit, command, 0, 0);
                mayChangeText = command != WM_COPY;
                break;
            }
            default:
                break;
        }
        pump();

        if (!IsWindow(edit)) fail("the field is gone", before);
        text = textOf(edit);
        if (text.size() > limit) fail("the text is longer than the limit", text);
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        if (start > end || end > text.size()) fail("the selection lies outside the text", text);
        if (typed >= 0 && text != before) {
            std::string expected = before;
            expected.replace(selectedFrom, selectedTo - selectedFrom, 1, static_cast<char>(typed));
            if (text != expected) fail("a typed character did not replace the selection", text);
            if (start != selectedFrom + 1 || end != start)
                fail("the caret is not after the typed character", text);
        }
        if (!mayChangeText && typed < 0 && text != before)
            fail("a step that only moves the caret changed the text", text);
    }
    return 0;
}
