// The window menu, as Windows offers it on Alt+Space for a window with WS_SYSMENU.
#include <windows.h>

#include "menu.h"

namespace platform {

// Builds a new popup menu from the window's style and minimized state at the time of the call, so
// a later change of state needs a new menu; the caller receives the handle and must destroy it.
HMENU buildWindowMenu(HWND window) {
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    bool minimized = IsIconic(window) != FALSE;
    bool maximized = (style & WS_MAXIMIZE) != 0;
    bool sizable = (style & WS_THICKFRAME) != 0;
    struct Entry {
        UINT command;
        const char* text;
        bool usable;
    };
    // A maximized window, for example, gets Restore but has Move, Size and Maximize greyed.
    const Entry entries[] = {
        {SC_RESTORE, "&Restore", minimized || maximized},
        {SC_MOVE, "&Move", !maximized},
        {SC_SIZE, "&Size", sizable && !minimized && !maximized},
        {SC_MINIMIZE, "Mi&nimize", (style & WS_MINIMIZEBOX) != 0 && !minimized},
        {SC_MAXIMIZE, "Ma&ximize", (style & WS_MAXIMIZEBOX) != 0 && !maximized},
    };
    HMENU menu = CreatePopupMenu();
    for (const Entry& entry : entries)
        AppendMenuA(menu, MF_STRING | (entry.usable ? MF_ENABLED : MF_GRAYED), entry.command,
                    entry.text);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // Never greyed; the text after the tab only displays the shortcut and binds no key.
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return menu;
}

}  // namespace platform
