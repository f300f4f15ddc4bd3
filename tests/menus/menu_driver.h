// Using menus and message boxes the way a person does: clicks on the bar, on popup
// items and on buttons, and finding the windows the layer opens for them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "harness.h"
#include "menu.h"
#include "png.h"
#include "window.h"

namespace menus {

constexpr char popupClass[] = "#32768";
constexpr char boxClass[] = "#32770";
constexpr char boxTextClass[] = "MessageBoxText";

// Where a bar item of a top-level window is on its surface, in 96-dpi units.
inline POINT barItemCentre(HWND window, int index) {
    platform::Rect item = platform::menuBarItemRect(window, index);
    return POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
}

inline void clickBarItem(harness::Session& session, HWND window, int index) {
    POINT centre = barItemCentre(window, index);
    platform::DeviceScale scale = session.scale();
    session.clickSurface(session.surfaceOf(window), static_cast<int>(scale.edge(centre.x)),
                         static_cast<int>(scale.edge(centre.y)));
}

// The pointer over a bar item: the bar lies just above the client area.
inline void hoverBarItem(harness::Session& session, HWND window, int index) {
    POINT centre = barItemCentre(window, index);
    platform::Rect client = session.clientArea(window);
    session.mouseMove(window, centre.x - client.left, centre.y - client.top);
}

inline HWND openPopup(harness::Session& session) {
    return session.findTopLevel(popupClass);
}

inline const platform::Menu* popupMenuShown(HWND popup) {
    return platform::findMenu(platform::menuOfPopup(popup));
}

// An item's band in the popup's client area, separators thinner than the rest.
inline platform::Rect popupItemBand(HWND popup, int index) {
    RECT client;
    GetClientRect(popup, &client);
    return platform::popupItemRect(popupMenuShown(popup), client.right, index);
}

inline POINT popupItemCentre(HWND popup, int index) {
    platform::Rect item = popupItemBand(popup, index);
    return POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
}

inline void clickPopupItem(harness::Session& session, int index) {
    HWND popup = openPopup(session);
    POINT centre = popupItemCentre(popup, index);
    session.click(popup, centre.x, centre.y);
}

inline void hoverPopupItem(harness::Session& session, int index) {
    HWND popup = openPopup(session);
    POINT centre = popupItemCentre(popup, index);
    session.mouseMove(popup, centre.x, centre.y);
}

// Opens a bar item's popup with a click and clicks one of its items.
inline void choose(harness::Session& session, HWND window, int barIndex, int itemIndex) {
    clickBarItem(session, window, barIndex);
    clickPopupItem(session, itemIndex);
}

inline std::string textOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Which item a popup shows hot: the one whose band holds the hot colour.
inline int hotPopupItem(harness::Session& session, HWND popup) {
    const platform::Pixel hot = 0x91C9F7;
    platform::Pixmap pixels = session.clientPixels(popup);
    const platform::Menu* menu = popupMenuShown(popup);
    int found = -1;
    int count = menu != nullptr ? static_cast<int>(menu->items.size()) : 0;
    for (int i = 0; i < count; ++i)
        if (harness::countPixels(pixels, platform::popupItemRect(menu, pixels.width, i), hot) > 0) {
            if (found >= 0) return -2;  // more than one
            found = i;
        }
    return found;
}

// Writes a picture for the documentation when LOQUARN_SCREENSHOT_DIR names a folder.
inline void screenshot(const std::string& name, const platform::Pixmap& pixels) {
    const char* folder = std::getenv("LOQUARN_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    std::string path = std::string(folder) + "/" + name + ".png";
    if (!platform::writePng(path, pixels)) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace menus
