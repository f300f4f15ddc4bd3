// The options and the environment the process reads as it starts. --help prints both
// lists below, and the manual page is checked against them.
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "input.h"
#include "window.h"

namespace platform {

namespace {

struct Variable {
    const char* name;
    const char* meaning;
};

// Every variable the layer reads, in the order a person setting one up would look for it.
constexpr Variable environment[] = {
    {"WAYLAND_DISPLAY", "the Wayland compositor, tried first"},
    {"DISPLAY", "the X display, when no Wayland compositor answers"},
    {"LOQUARN_BACKEND", "wayland, x11 or headless: that display and no other"},
    {"LOQUARN_SCALE", "1 to 4 in quarters (1.25, 1.5, ...): the device scale, instead of the display's"},
    {"LOQUARN_CARET_BLINK_TIME", "the caret's blink time in milliseconds, or off"},
    {"NO_AT_BRIDGE", "1: no screen reader support"},
    {"AT_SPI_BUS_ADDRESS", "the accessibility bus"},
    {"DBUS_SESSION_BUS_ADDRESS", "the session bus, which names the accessibility bus"},
    {"XDG_RUNTIME_DIR", "holds the session bus when no address is set"},
    {"FONTCONFIG_FILE", "the fontconfig file that finds DejaVu Sans"},
    {"FONTCONFIG_PATH", "the folder of fontconfig's files"},
    {"LC_ALL", "the locale whose compose table applies on Wayland"},
    {"LC_CTYPE", "the same, when LC_ALL is unset"},
    {"LANG", "the same, when LC_ALL and LC_CTYPE are unset"},
    {"XCURSOR_THEME", "the pointer's theme on Wayland"},
    {"XCURSOR_SIZE", "the pointer's size on Wayland"},
};

enum class Request { Window, Help, Version };

struct Option {
    char shortName;  // 0 when there is none
    const char* longName;
    Request request;
    const char* meaning;
};

constexpr Option options[] = {
    {'h', "--help", Request::Help, "show this help and exit"},
    {0, "--version", Request::Version, "show the version and exit"},
};

// 0 once standard output holds the answer; 1, said on standard error, when it cannot.
int flushed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "loQuarn: write error: %s\n", std::strerror(errno));
    return 1;
}

void printHelp() {
    std::printf(
        "Usage: loQuarn [OPTION]...\n"
        "Show the highest prime at or below a number, in a window of its own.\n\n");
    for (const Option& option : options) {
        const std::string shortName =
            option.shortName ? std::string{'-', option.shortName, ','} : std::string();
        std::printf("  %-3s %-10s  %s\n", shortName.c_str(), option.longName, option.meaning);
    }
    std::printf("\nEnvironment:\n");
    for (const Variable& variable : environment)
        std::printf("  %-25s %s\n", variable.name, variable.meaning);
    std::printf(
        "\nThe window's icon, Prime.ico, is read from the current folder.\n"
        "Home page: <https://loquarn.example.org>\n");
}

// The request of argv's options: the first one it knows decides. Everything else is the
// program's own command line, which it ignores, as does everything after "--".
Request requestOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-') continue;
        for (const Option& option : options) {
            // Short options may come together, as in -hq: the first decides, since each of
            // them ends the process.
            if (argument[1] != '-' && option.shortName == argument[1]) return option.request;
            if (argument == option.longName) return option.request;
        }
    }
    return Request::Window;
}

// A set variable whose value the layer does not take: the reader falls back to its default,
// which the message names.
void nameSettingsOutOfRange() {
    const char* scale = std::getenv("LOQUARN_SCALE");
    DeviceScale chosen;
    if (scale != nullptr && *scale != '\0' && !parseDeviceScale(scale, chosen))
        std::fprintf(stderr,
                     "loQuarn: LOQUARN_SCALE=%s is not a scale from 1 to 4 in quarters; the display's "
                     "scale is used\n",
                     scale);
    const char* blink = std::getenv("LOQUARN_CARET_BLINK_TIME");
    UINT time = 0;
    if (blink != nullptr && *blink != '\0' && !caretBlinkTimeSetting(blink, time))
        std::fprintf(stderr,
                     "loQuarn: LOQUARN_CARET_BLINK_TIME=%s is neither a time in milliseconds "
                     "nor off; the caret blinks every %u ms\n",
                     blink, caretBlinkTime);
}

}  // namespace

std::optional<int> handleCommandLine(int argc, char** argv) {
    switch (requestOf(argc, argv)) {
        case Request::Help:
            printHelp();
            return flushed();
        case Request::Version:
            std::printf("loQuarn %s\n", LOQUARN_VERSION);
            return flushed();
        case Request::Window:
            break;
    }
    nameSettingsOutOfRange();
    return std::nullopt;
}

}  // namespace platform
