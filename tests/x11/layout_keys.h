// Keyboard layouts given to an X server as a person sets them, and keys pressed there by
// their place on the keyboard.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11test {

// The keycode of the key the server's map names `place`, or 0.
KeyCode keycodeAt(Display* display, const char* place);

// Presses and releases the key at `place` through XTest, with Ctrl and Shift held as asked,
// as a person does; false when the map has no such key.
bool pressKeyAt(Display* display, const char* place, bool control = false, bool shift = false);

// Gives the server of `display` this layout, as setxkbmap does; false when it fails.
bool useLayout(const std::string& display, const std::string& layout, const std::string& variant);

}  // namespace x11test
