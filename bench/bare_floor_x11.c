/* The bare floor of the start-up figures on X11, in C: no C++ runtime, no font. It maps a
 * window of the program's size and background colour and fills one black rectangle where
 * the prompt goes, which the frame watcher takes for text. With --report it writes, once
 * that is drawn and the server has done it, the time on the monotonic clock in
 * nanoseconds: the floor timed without anyone watching. */
#include <X11/Xlib.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    const int report = argc > 1 && strcmp(argv[1], "--report") == 0;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    const int screen = DefaultScreen(display);
    const unsigned long background = 0xBDFCFB; /* RGB(189, 252, 251) on a 24-bit visual */
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 600, 300, 350, 275, 0,
                                        BlackPixel(display, screen), background);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, NULL);
    XSetForeground(display, gc, BlackPixel(display, screen));
    int drawn = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != Expose || event.xexpose.count != 0) continue;
        XFillRectangle(display, window, gc, 15, 50, 280, 10);
        XFlush(display);
        if (report && !drawn) {
            struct timespec now;
            XSync(display, False);
            clock_gettime(CLOCK_MONOTONIC, &now);
            printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            fflush(stdout);
        }
        drawn = 1;
    }
}
