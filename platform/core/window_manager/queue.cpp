// The thread's message queue: posted and sent messages, input from the display,
// WM_PAINT when something is invalid, WM_TIMER when nothing else waits, and WM_QUIT.
#include <deque>
#include <vector>

#include "accessibility_core.h"
#include "input.h"
#include "layer.h"
#include "layer_state.h"
#include "messages.h"
#include "painting.h"
#include "scale.h"
#include "screen.h"
#include "timers.h"
#include "window.h"

namespace platform {

namespace {

QueueState& queue() {
    return windowManagerState().queue;
}

DWORD messageTime() {
    return ++queue().messageTicks;
}

// Whether a message passes the range filter of GetMessage and PeekMessage: 0 and 0 pass all.
bool inRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool matches(const MSG& message, HWND window, UINT first, UINT last) {
    if (window != nullptr && message.hwnd != window) return false;
    return inRange(message.message, first, last);
}

bool takeFrom(std::deque<MSG>& messages, MSG& out, HWND window, UINT first, UINT last,
              bool remove) {
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        if (!matches(*it, window, first, last)) continue;
        out = *it;
        if (remove) messages.erase(it);
        return true;
    }
    return false;
}

// The display's next event in 96-dpi units; false when it has none within the timeout. The
// display keeps the events the core has not asked for yet: no queue of the core's holds them.
bool nextDisplayEvent(Event& event, int timeoutMs) {
    while (backend().nextEvent(event, timeoutMs)) {
        if (event.type != Event::Type::ScaleChanged) {
            event = toLogical(event, deviceScale());
            return true;
        }
        // The events after this one are in the new scale: the windows take it first.
        deviceScaleChanged(event.scale);
        timeoutMs = 0;
    }
    return false;
}

// The first window, parents before children, whose client area needs painting;
// windows whose frame alone needs drawing are drawn on the way.
Window* windowToPaint(HWND filter) {
    for (Window* window : allWindows()) {
        if (window->parent != nullptr || !isShowing(window)) continue;
        std::vector<Window*> pending{window};
        while (!pending.empty()) {
            Window* candidate = pending.front();
            pending.erase(pending.begin());
            if (!isShowing(candidate)) continue;
            if (candidate->frameDirty) paintFrame(candidate);
            if (!candidate->update.empty() && (filter == nullptr || candidate->handle == filter))
                return candidate;
            pending.insert(pending.end(), candidate->children.begin(), candidate->children.end());
        }
    }
    return nullptr;
}

// Retrieves one message; when `wait` is set, blocks until there is one.
bool retrieve(MSG& message, HWND window, UINT first, UINT last, bool remove, bool wait) {
    QueueState& state = queue();
    for (;;) {
        unsigned long posts = state.posts;
        // Windows made and destroyed inside the innermost call (the popups of an open menu,
        // say) can be freed while it runs; older ones once every call has returned.
        collectDestroyedWindows(state.calls.empty() ? 0 : state.calls.back());
        if (takeFrom(state.posted, message, window, first, last, remove)) return true;
        if (state.quitPosted) {
            message = MSG{nullptr, WM_QUIT,       static_cast<WPARAM>(state.quitCode),
                          0,       messageTime(), {0, 0}};
            if (remove) state.quitPosted = false;
            return true;
        }
        // Input goes to the window that has the focus when it is taken, so each event
        // becomes messages only once the earlier input has been handled.
        Event event;
        while (state.input.empty() && nextDisplayEvent(event, 0))
            translateEvent(event, state.input);
        if (takeFrom(state.input, message, window, first, last, remove)) return true;
        if (inRange(WM_PAINT, first, last)) {
            if (Window* dirty = windowToPaint(window)) {
                message = MSG{dirty->handle, WM_PAINT, 0, 0, messageTime(), {0, 0}};
                return true;
            }
        }
        if (inRange(WM_TIMER, first, last) && takeDueTimer(message, window, remove)) return true;
        if (const a11y::Hooks* hooks = a11y::hooks()) hooks->atRest();
        presentAll();
        if (!wait) return false;
        // Turning display events into input may post messages (WM_QUIT among them).
        if (state.posts != posts) continue;
        // Sleeps until the display has something or the next timer is due, and no longer.
        if (nextDisplayEvent(event, millisecondsToNextTimer())) translateEvent(event, state.input);
    }
}

}  // namespace

LRESULT sendMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || window->procedure == nullptr) return 0;
    QueueState& state = queue();
    state.calls.push_back(lastWindowHandle());
    LRESULT result = window->procedure(window->handle, message, wParam, lParam);
    state.calls.pop_back();
    return result;
}

void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    queue().posted.push_back(MSG{window, message, wParam, lParam, messageTime(), {0, 0}});
    ++queue().posts;
}

// Key messages from the display carry their character in the top byte of the time
// stamp, which is otherwise a plain counter; TranslateMessage reads it from there.
MSG makeKeyMessage(HWND window, UINT message, WPARAM key, LPARAM lParam, unsigned char character) {
    DWORD time = (messageTime() & 0x00FFFFFF) | (static_cast<DWORD>(character) << 24);
    return MSG{window, message, key, lParam, time, {0, 0}};
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, messageTime() & 0x00FFFFFF, {0, 0}};
}

}  // namespace platform

using namespace platform;

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
    ensureStarted();
    if (message == nullptr) return -1;
    retrieve(*message, window, first, last, true, true);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    ensureStarted();
    if (message == nullptr) return FALSE;
    return retrieve(*message, window, first, last, (remove & PM_REMOVE) != 0, false);
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    if (message == nullptr) return FALSE;
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return FALSE;
    unsigned char character = static_cast<unsigned char>(message->time >> 24);
    if (character == 0) return FALSE;
    UINT charMessage = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    postMessage(message->hwnd, charMessage, character, message->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (message == nullptr) return 0;
    // A timer set with its own procedure calls it instead of the window's; only a procedure
    // that SetTimer was given is called, whatever a posted message carries.
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        if (timerHasProcedure(message->hwnd, message->wParam, procedure))
            procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    Window* window = findWindow(message->hwnd);
    if (window == nullptr) return 0;
    if (message->message == WM_PAINT) return sendPaint(window);
    return sendMessage(window, message->message, message->wParam, message->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && findWindow(window) == nullptr) return FALSE;
    postMessage(window, message, wParam, lParam);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendMessage(findWindow(window), message, wParam, lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

void WINAPI PostQuitMessage(int exitCode) {
    ++queue().posts;
    queue().quitPosted = true;
    queue().quitCode = exitCode;
}
