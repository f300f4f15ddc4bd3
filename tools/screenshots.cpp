// Writes PNG pictures of the main window in its states, from the headless display.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "menu.h"
#include "png.h"
#include "window.h"

namespace {

struct Shot {
    const char* name;
    std::function<platform::Pixmap(harness::Session&)> prepare;
    int scale = 1;  // device pixels per 96-dpi pixel, as on a 192-dpi screen for 2
};

platform::Pixmap mainWindow(harness::Session& session) {
    return session.surfacePixels(session.surfaceOf(session.mainWindow()));
}

platform::Pixmap submitEntry(harness::Session& session, const std::string& entry) {
    HWND main = session.mainWindow();
    session.type(entry);
    session.click(session.findChild(main, "BUTTON"), 40, 10);
    return mainWindow(session);
}

// Clicks the Help item of the menu bar; the popup opens under it.
void openHelpMenu(harness::Session& session) {
    HWND main = session.mainWindow();
    platform::Rect item = platform::menuBarItemRect(main, 1);
    platform::DeviceScale scale = session.scale();
    session.clickSurface(session.surfaceOf(main),
                         static_cast<int>(scale.edge((item.left + item.right) / 2)),
                         static_cast<int>(scale.edge((item.top + item.bottom) / 2)));
}

platform::Pixmap helpMenu(harness::Session& session) {
    openHelpMenu(session);
    return session.screenPixels({session.mainWindow(), session.findTopLevel("#32768")});
}

platform::Pixmap aboutBox(harness::Session& session) {
    openHelpMenu(session);
    session.key(VK_DOWN);
    session.key(VK_DOWN);
    session.key(VK_RETURN);
    return session.surfacePixels(session.surfaceOf(session.findTopLevel("#32770")));
}

// A right-click on the field with part of its text selected: the field's shortcut menu.
platform::Pixmap fieldMenu(harness::Session& session) {
    HWND edit = session.findChild(session.mainWindow(), "EDIT");
    session.type("12 345");
    session.key(VK_LEFT, platform::ShiftKey | platform::ControlKey);
    session.click(edit, 60, 10, 3);
    return session.screenPixels({session.mainWindow(), session.findTopLevel("#32768")});
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "docs";
    // Each session runs in the folder with the icon, so the output folder is made absolute.
    char current[4096];
    if (folder.front() != '/' && getcwd(current, sizeof current) != nullptr)
        folder = std::string(current) + "/" + folder;
    const std::vector<Shot> shots = {
        {"window-fresh", mainWindow},
        {"window-found", [](harness::Session& s) { return submitEntry(s, "100"); }},
        {"window-not-numeric", [](harness::Session& s) { return submitEntry(s, "12a"); }},
        {"window-too-small", [](harness::Session& s) { return submitEntry(s, "1"); }},
        {"menu-help", helpMenu},
        {"box-about", aboutBox},
        {"menu-field", fieldMenu},
        {"window-found-scale2", [](harness::Session& s) { return submitEntry(s, "100"); }, 2},
        {"box-about-scale2", aboutBox, 2},
    };
    int failures = 0;
    for (const Shot& shot : shots) {
        harness::Session session(harness::runProgram, "", harness::scaledDisplay(shot.scale));
        std::string path = folder + "/" + shot.name + ".png";
        if (!platform::writePng(path, shot.prepare(session))) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
