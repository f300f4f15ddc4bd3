// The peer of the start-up figure: a window like the program's written by hand with Xlib
// and Xft, the way a small X program draws antialiased text: fontconfig's whole
// configuration finds the face, Xft renders the prompt in black on the background colour.
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstring>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const Colormap colours = DefaultColormap(display, screen);
    const unsigned long background = 0xBDFCFB;  // RGB(189, 252, 251) on a 24-bit visual
    XftFont* font = XftFontOpenName(display, screen, "DejaVu Sans:pixelsize=12");
    if (font == nullptr) return 1;
    XftColor black;
    if (!XftColorAllocName(display, visual, colours, "black", &black)) return 1;
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 600, 300, 350, 275, 0,
                                        BlackPixel(display, screen), background);
    XStoreName(display, window, "peer");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XftDraw* draw = XftDrawCreate(display, window, visual, colours);
    GC gc = XCreateGC(display, window, 0, nullptr);
    const char prompt[] = "Display the highest prime less than or equal to:";
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != Expose || event.xexpose.count != 0) continue;
        XSetForeground(display, gc, background);
        XFillRectangle(display, window, gc, 0, 0, 350, 275);
        XftDrawString8(draw, &black, font, 15, 40 + font->ascent,
                       reinterpret_cast<const FcChar8*>(prompt),
                       static_cast<int>(std::strlen(prompt)));
        XFlush(display);
    }
}
