// The boundary between the program and a display module (the X11 and Wayland backends,
// each loaded at run time so that a session maps only its own display's libraries).
// It is plain C: functions that throw nothing and data without constructors. The program
// and every module each carry their own C++ runtime, so no C++ object, allocation or
// exception may cross here; each side copies what it is given. The module's side is
// display_export.h, the program's the start-up's module loader.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

#include "geometry.h"

extern "C" {

// A display as its module holds it; the program only passes it back.
struct LoquarnDisplay;

struct LoquarnSurfaceSettings {
    int kind;        // platform::SurfaceKind
    uint32_t owner;  // 0 for none
    platform::Rect frame;
    platform::Rect content;
    const char* title;  // the layer's 8-bit characters, NUL-terminated
    int resizable;
    int maximizable;
    int minimizable;
};

struct LoquarnIcon {
    int width;
    int height;
    const uint32_t* argb;  // width × height
};

constexpr size_t loquarnEventMessageSize = 256;

// platform::Event field by field: a field added there is added here and in both copies
// (display_export.cpp, display_import.cpp).
struct LoquarnEvent {
    int type;  // platform::Event::Type
    uint32_t surface;
    platform::Rect area;
    platform::Rect content;
    int x;
    int y;
    int button;
    unsigned key;
    unsigned char character;
    unsigned keysym;
    unsigned keycode;
    unsigned modifiers;
    int scaleUnits;  // the device scale in 120ths (platform::DeviceScale)
    char message[loquarnEventMessageSize];  // NUL-terminated, cut to fit
};

// The program's work that the display's wait serves (platform::WaitSource), seen from the
// module. prepare writes at most `capacity` descriptors and returns how many it wrote.
struct LoquarnWaitSource {
    void* context;
    size_t (*prepare)(void* context, pollfd* fds, size_t capacity, int* timeoutMs) noexcept;
    int (*dispatch)(void* context, pollfd* fds, size_t count) noexcept;
};

// Hands a selection's text to the program, which copies it.
typedef void (*LoquarnReceiveText)(void* context, const char* text, size_t length) noexcept;

// Every function returns normally: a module's failure inside one is reported on standard
// error and answered as "nothing" (no surface, no event, no text).
struct LoquarnDisplayFunctions {
    void (*close)(LoquarnDisplay* display) noexcept;
    const char* (*name)(LoquarnDisplay* display) noexcept;  // lives as long as the display
    platform::Rect (*screen)(LoquarnDisplay* display) noexcept;
    int (*locateSurface)(LoquarnDisplay* display, uint32_t surface,
                         platform::Rect* content) noexcept;
    int (*deviceScaleUnits)(LoquarnDisplay* display) noexcept;  // in 120ths
    uint32_t (*createSurface)(LoquarnDisplay* display,
                              const LoquarnSurfaceSettings* settings) noexcept;
    void (*destroySurface)(LoquarnDisplay* display, uint32_t surface) noexcept;
    void (*setTitle)(LoquarnDisplay* display, uint32_t surface, const char* title) noexcept;
    void (*setIcon)(LoquarnDisplay* display, uint32_t surface, const LoquarnIcon* icon) noexcept;
    void (*setGeometry)(LoquarnDisplay* display, uint32_t surface, platform::Rect frame,
                        platform::Rect content) noexcept;
    void (*setMaximizable)(LoquarnDisplay* display, uint32_t surface, int maximizable) noexcept;
    void (*setVisible)(LoquarnDisplay* display, uint32_t surface, int visible) noexcept;
    // The pixels stay valid and unchanged until the next present or destroy of the surface.
    void (*present)(LoquarnDisplay* display, uint32_t surface, platform::PixelView pixels,
                    const platform::Rect* dirty, size_t count) noexcept;
    int (*nextEvent)(LoquarnDisplay* display, LoquarnEvent* event, int timeoutMs) noexcept;
    int (*firstFrameShown)(LoquarnDisplay* display) noexcept;
    // Copies the address into `address` (NUL-terminated, at most `size` bytes); 0 for none.
    int (*accessibilityBusAddress)(LoquarnDisplay* display, char* address, size_t size) noexcept;
    void (*beep)(LoquarnDisplay* display) noexcept;
    void (*setPointerShape)(LoquarnDisplay* display, uint32_t surface, int shape) noexcept;
    void (*setSelectionText)(LoquarnDisplay* display, int which, const char* text,
                             size_t length) noexcept;
    int (*selectionText)(LoquarnDisplay* display, int which, LoquarnReceiveText receive,
                         void* context) noexcept;
    // Null for none; the program keeps `source` alive until it sets another.
    void (*setWaitSource)(LoquarnDisplay* display, const LoquarnWaitSource* source) noexcept;
    void (*setMinimumSize)(LoquarnDisplay* display, uint32_t surface, int width,
                           int height) noexcept;
    // `operation` is a platform::WindowOperation.
    void (*startWindowOperation)(LoquarnDisplay* display, uint32_t surface, int operation) noexcept;
    void (*activateSurface)(LoquarnDisplay* display, uint32_t surface) noexcept;
};

// A display module's one entry point. On success returns its functions and sets `display`;
// on failure returns null and writes why into `error` (NUL-terminated, at most `size`).
typedef const LoquarnDisplayFunctions* (*LoquarnOpenDisplay)(LoquarnDisplay** display, char* error,
                                                             size_t size) noexcept;
}

namespace platform {

constexpr char openDisplaySymbol[] = "loquarnOpenDisplay";

}  // namespace platform
