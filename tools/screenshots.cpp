// Writes PNG pictures of the main window in its states, from the headless display.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "png.h"

namespace {

struct Shot {
    const char* name;
    std::function<platform::SurfaceId(harness::Session&)> prepare;
};

platform::SurfaceId submitEntry(harness::Session& session, const std::string& entry) {
    HWND main = session.mainWindow();
    session.type(entry);
    session.click(session.findChild(main, "BUTTON"), 40, 10);
    return session.surfaceOf(main);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "docs";
    // Each session runs in the folder with the icon, so the output folder is made absolute.
    char current[4096];
    if (folder.front() != '/' && getcwd(current, sizeof current) != nullptr)
        folder = std::string(current) + "/" + folder;
    const std::vector<Shot> shots = {
        {"window-fresh", [](harness::Session& s) { return s.surfaceOf(s.mainWindow()); }},
        {"window-found", [](harness::Session& s) { return submitEntry(s, "100"); }},
        {"window-not-numeric", [](harness::Session& s) { return submitEntry(s, "12a"); }},
        {"window-too-small", [](harness::Session& s) { return submitEntry(s, "1"); }},
    };
    int failures = 0;
    for (const Shot& shot : shots) {
        harness::Session session;
        platform::SurfaceId surface = shot.prepare(session);
        std::string path = folder + "/" + shot.name + ".png";
        if (!platform::writePng(path, session.surfacePixels(surface))) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
