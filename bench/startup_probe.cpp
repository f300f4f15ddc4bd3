// Times, in a fresh process as at the program's start, the parts of its start-up that are
// not its own: "face" fontconfig finding the system face as the layer does, "whole-
// configuration" the same through fontconfig's whole configuration (the path where the
// face is missing), "font" the layer's whole Font::loadDefault (fontconfig and FreeType),
// "input-method" opening the X input method as the X11 backend does after the first frame,
// "accessibility" the look for an accessibility bus that the start-up makes after the first
// frame (run it without a bus). Prints microseconds.
// The layer's headers come before Xlib's, whose macros clash with its names.
#include "accessibility_core.h"
#include "accessibility_import.h"

#include <X11/Xlib.h>
#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font.h"
#include "font_faces.h"
#include "headless.h"

namespace {

bool utf8Codeset() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The display is opened first and not counted: the floor program opens it too.
double openInputMethod() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    auto start = std::chrono::steady_clock::now();
    if (!std::setlocale(LC_CTYPE, "") || !utf8Codeset()) std::setlocale(LC_CTYPE, "C.UTF-8");
    XIM method = nullptr;
    if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        method = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    auto end = std::chrono::steady_clock::now();
    if (method != nullptr) XCloseIM(method);
    XCloseDisplay(display);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "input-method") {
        double microseconds = openInputMethod();
        if (microseconds < 0) return 1;
        std::printf("%.0f\n", microseconds);
        return 0;
    }
    if (mode == "accessibility") {
        // The look asks the display too; a headless one publishes no bus.
        platform::installBackend(std::make_unique<platform::HeadlessBackend>());
        auto start = std::chrono::steady_clock::now();
        platform::a11y::startAccessibility();
        auto end = std::chrono::steady_clock::now();
        if (platform::a11y::hooks() != nullptr) return 1;  // a bus was found after all
        std::printf("%.1f\n", std::chrono::duration<double, std::micro>(end - start).count());
        return 0;
    }
    // Naming the system's own configuration file sends the search through all of it.
    if (mode == "whole-configuration") setenv("FONTCONFIG_FILE", "fonts.conf", 1);
    auto start = std::chrono::steady_clock::now();
    std::string error;
    platform::FaceFile face;
    bool loaded =
        mode == "font" ? platform::Font::loadDefault(error) : platform::findFontFace(face, error);
    auto end = std::chrono::steady_clock::now();
    if (!loaded) return 1;
    std::printf("%.0f\n", std::chrono::duration<double, std::micro>(end - start).count());
    return 0;
}
