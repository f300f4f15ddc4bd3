// The process entry on systems other than Windows: open the display, then call WinMain
// as the Windows start-up code does.
#include <windows.h>

#include <cstdio>
#include <string>

#include "accessibility_core.h"
#include "backend.h"
#include "font.h"

namespace {

// The module handle of the program, as Windows gives it to WinMain.
HINSTANCE const programInstance = reinterpret_cast<HINSTANCE>(0x400000);

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::unique_ptr<platform::Backend> display = platform::openBackend(error);
    if (!display) {
        std::fprintf(stderr, "loQuarn: %s\n", error.c_str());
        return 1;
    }
    platform::installBackend(std::move(display));
    if (!platform::Font::loadDefault(error)) {
        std::fprintf(stderr, "loQuarn: %s\n", error.c_str());
        return 1;
    }
    platform::a11y::startAccessibility();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(programInstance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
