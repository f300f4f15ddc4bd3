// The floor of the start-up figure: the least an Xlib program does to show a window like
// the program's, filled with its background colour and its prompt drawn in black. With
// --report it writes, once its first frame is drawn and the server has done it, the time
// on the monotonic clock in nanoseconds: the floor timed without anyone watching.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool report = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const int screen = DefaultScreen(display);
    const unsigned long background = 0xBDFCFB;  // RGB(189, 252, 251) on a 24-bit visual
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 600, 300, 350, 275, 0,
                                        BlackPixel(display, screen), background);
    XStoreName(display, window, "floor");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    const char prompt[] = "Display the highest prime less than or equal to:";
    bool drawn = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != Expose || event.xexpose.count != 0) continue;
        XSetForeground(display, gc, background);
        XFillRectangle(display, window, gc, 0, 0, 350, 275);
        XSetForeground(display, gc, BlackPixel(display, screen));
        XDrawString(display, window, gc, 15, 60, prompt, static_cast<int>(std::strlen(prompt)));
        XFlush(display);
        if (report && !drawn) {
            XSync(display, False);
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("%lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
        }
        drawn = true;
    }
}
