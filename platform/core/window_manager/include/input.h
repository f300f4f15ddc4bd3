// Display input turned into messages, and the pointer.
#pragma once

#include <windows.h>

#include <deque>
#include "backend.h"

namespace platform {

struct Window;

// The input settings, at Windows 10's defaults.
constexpr UINT doubleClickTime = 500;  // milliseconds from one press to the next
constexpr int doubleClickSize = 4;     // the rectangle around the first press, in pixels
constexpr UINT caretBlinkTime = 530;   // milliseconds the caret is shown, then hidden
// LOQUARN_CARET_BLINK_TIME's value as GetCaretBlinkTime takes it: milliseconds, or "off"
// or 0 for INFINITE. False when it holds anything else.
bool caretBlinkTimeSetting(const char* text, UINT& time);

// The pointer: the surface it is over (0 when it is over none of ours), and the
// arrow for places that have no cursor of their own.
void pointerOverSurface(SurfaceId surface);
HCURSOR arrowCursor();
// Whether the last key or button pressed was a key: a menu it opens shows its access keys.
bool lastPressByKey();
// Sends WM_MOUSELEAVE to the window under the pointer when it lies inside `window`.
void endHoverWithin(Window* window);
// Turns one display event into the input messages it makes.
void translateEvent(const Event& event, std::deque<MSG>& input);

}  // namespace platform
