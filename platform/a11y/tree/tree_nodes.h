// The accessible objects of the program: what each one is, found afresh from the windows and
// menus whenever it is asked for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "accessibility.h"
#include "drawn_text.h"
#include "geometry.h"

namespace platform {
namespace a11y {

// What an object stands for. Windows, menus and drawn lines come and go; the key is what
// lets the same object keep its id while it stays.
struct Key {
    enum class Kind : uint8_t {
        Application,
        Window,     // handle: the window
        MenuBar,    // handle: its window
        BarItem,    // handle: the window, first: the item of the bar
        MenuItem,   // handle: the window, first: the bar item, second: the item in its menu
        PopupItem,  // handle: the open popup window, first: the item
        DrawnLine,  // handle: the window, first: the top of the line in client coordinates
    };
    Kind kind = Kind::Application;
    uintptr_t handle = 0;
    int first = 0;
    int second = 0;

    bool operator<(const Key& o) const {
        return std::tie(kind, handle, first, second) <
               std::tie(o.kind, o.handle, o.first, o.second);
    }
    bool operator==(const Key& o) const {
        return kind == o.kind && handle == o.handle && first == o.first && second == o.second;
    }
};

// What is announced of an object and compared between flushes.
struct Description {
    Role role = Role::Panel;
    std::string name;
    uint32_t states = 0;
    bool hasText = false;
    std::string text;
    int caret = -1;
    int anchor = -1;  // an entry field's: the fixed end of its selection
    // An entry field's: the drawn lines that follow it (filled in with the tree's order).
    std::string description;
};

// Whether the object is still there.
bool exists(const Key& key);
std::vector<Key> childrenOf(const Key& key);
Description describe(const Key& key);
// In the layer's 96-dpi units on the screen; empty when not on the screen.
Rect screenExtents(const Key& key);
// The screen origin of the drawn area of the object's top-level window.
bool windowOrigin(const Key& key, int& x, int& y);
// The display's pixels for a rectangle in the layer's screen units, on a top-level window
// whose drawn area starts at (originX, originY): the one place that converts. The pixels
// are those the window's surface shows it at, where the display placed that surface.
Rect toDisplay(const Rect& logical, int originX, int originY);
// The layer's screen units for a point in the display's pixels, the other way.
void fromDisplay(int& x, int& y, int originX, int originY);

std::string actionOf(const Key& key);
bool act(const Key& key);
bool focusOn(const Key& key);
// The object a screen reader follows: the highlighted item of an open menu, the bar item
// highlighted while the menu bar is in use, or else the window with the keyboard focus.
bool focusKey(Key& key);

// Text: the entry field's through the control; drawn lines' from their runs.
Rect characterBox(const Key& key, int offset);  // on the screen, layer units
int offsetAtPoint(const Key& key, int screenX, int screenY);
bool selectionOf(const Key& key, int& start, int& end);
HWND entryOf(const Key& key);

// What the program drew in a window's client area.
const DrawnText& drawnTextOf(HWND window);

}  // namespace a11y
}  // namespace platform
