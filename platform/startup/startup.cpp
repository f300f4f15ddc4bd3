// The process entry on systems other than Windows: open the display, then call WinMain
// as the Windows start-up code does.
#include <windows.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "accessibility_import.h"
#include "backend.h"
#include "command_line.h"
#include "controls.h"
#include "display_choice.h"
#include "font.h"
#include "painting.h"

namespace {

// The module handle of the program, as Windows gives it to WinMain.
HINSTANCE const programInstance = reinterpret_cast<HINSTANCE>(0x400000);

// A program started with standard input, output or error closed would hand that number
// to the next file or connection it opens, and a library's warning meant for standard
// error would then go into it: the display connection, say. Closed ones are opened on
// /dev/null first.
void openClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1) continue;
        int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = platform::handleCommandLine(argc, argv)) return *status;
    platform::startSystemControls();
    openClosedStandardDescriptors();
    std::string error;
    std::unique_ptr<platform::Backend> display = platform::openDisplay(error);
    if (!display) {
        std::fprintf(stderr, "loQuarn: %s\n", error.c_str());
        return 1;
    }
    platform::installBackend(std::move(display));
    if (!platform::Font::loadDefault(error)) {
        std::fprintf(stderr, "loQuarn: %s\n", error.c_str());
        return 1;
    }
    // A screen reader finds the window as soon as the bridge is up; the frame need not wait.
    platform::runAfterFirstFrame(platform::a11y::startAccessibility);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(programInstance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
