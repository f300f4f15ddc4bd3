// The boundary between the program and a display module (the X11 and Wayland backends,
// each loaded at run time so that a session maps only its own display's libraries).
// It is plain C: functions that throw nothing and data without constructors. The program
// and every module each carry their own C++ runtime, so no C++ object, allocation or
// exception may cross here; each side copies what it is given. The table is made from the
// list of the Backend's operations (display_operations.h); the module's side is
// display_export.h, the program's the start-up's module loader.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

#include "backend.h"
#include "boundary_table.h"
#include "geometry.h"

namespace platform {
namespace boundary {

// A device scale crosses as its 120ths.
template <>
struct Crossing<DeviceScale> {
    using Plain = int;
    static Plain out(DeviceScale scale) { return scale.units(); }
    static DeviceScale in(Plain units) { return DeviceScale::fromUnits(units); }
};

}  // namespace boundary
}  // namespace platform

// One plain field for each field of a C++ record, and the copies both ways.
#define LOQUARN_PLAIN_FIELD(Record, field) \
    ::platform::boundary::Crossing<decltype(Record::field)>::Plain field;
#define LOQUARN_FIELD_OUT(from, to, field) \
    to.field = ::platform::boundary::Crossing<decltype(from.field)>::out(from.field);
#define LOQUARN_FIELD_IN(from, to, field) \
    to.field = ::platform::boundary::Crossing<decltype(to.field)>::in(from.field);

// The fields of platform::SurfaceSettings and of platform::Event that cross as they are;
// an event's message is cut to a buffer of its own.
#define LOQUARN_SURFACE_SETTINGS_FIELDS(X) \
    X(kind) X(owner) X(frame) X(content) X(title) X(resizable) X(maximizable) X(minimizable)
#define LOQUARN_EVENT_FIELDS(X)                                                                \
    X(type)                                                                                    \
    X(surface) X(area) X(content) X(x) X(y) X(button) X(key) X(character) X(keysym) X(keycode) \
        X(modifiers) X(scale)

extern "C" {

// A display as its module holds it; the program only passes it back.
struct LoquarnDisplay;

struct LoquarnSurfaceSettings {
#define LOQUARN_FIELD(field) LOQUARN_PLAIN_FIELD(platform::SurfaceSettings, field)
    LOQUARN_SURFACE_SETTINGS_FIELDS(LOQUARN_FIELD)
#undef LOQUARN_FIELD
};

struct LoquarnIcon {
    int width;
    int height;
    const uint32_t* argb;  // width × height
};

constexpr size_t loquarnEventMessageSize = 256;

struct LoquarnEvent {
#define LOQUARN_FIELD(field) LOQUARN_PLAIN_FIELD(platform::Event, field)
    LOQUARN_EVENT_FIELDS(LOQUARN_FIELD)
#undef LOQUARN_FIELD
    char message[loquarnEventMessageSize];  // NUL-terminated, cut to fit
};

// The program's work that the display's wait serves (platform::WaitSource), seen from the
// module. prepare writes at most `capacity` descriptors and returns how many it wrote.
struct LoquarnWaitSource {
    void* context;
    size_t (*prepare)(void* context, pollfd* fds, size_t capacity, int* timeoutMs) noexcept;
    int (*dispatch)(void* context, pollfd* fds, size_t count) noexcept;
};
}

namespace platform {
namespace boundary {

// A surface's settings cross as a LoquarnSurfaceSettings, its title pointing into the
// caller's.
template <>
struct Pass<SurfaceSettings> {
    using Plain = const LoquarnSurfaceSettings*;
    struct Out {
        explicit Out(const SurfaceSettings& from){
#define LOQUARN_FIELD(field) LOQUARN_FIELD_OUT(from, plain_, field)
            LOQUARN_SURFACE_SETTINGS_FIELDS(LOQUARN_FIELD)
#undef LOQUARN_FIELD
        } Plain plain() const {
            return &plain_;
        }
        LoquarnSurfaceSettings plain_;
    };
    struct In {
        explicit In(Plain from) {
#define LOQUARN_FIELD(field) LOQUARN_FIELD_IN((*from), value_, field)
            LOQUARN_SURFACE_SETTINGS_FIELDS(LOQUARN_FIELD)
#undef LOQUARN_FIELD
        }
        const SurfaceSettings& get() const {
            return value_;
        }
        SurfaceSettings value_;
    };
};

// An icon crosses as a LoquarnIcon over the caller's pixels; none as null.
template <>
struct Pass<const IconImage*> {
    using Plain = const LoquarnIcon*;
    struct Out {
        explicit Out(const IconImage* from)
            : plain_{from ? from->width : 0, from ? from->height : 0,
                     from ? from->argb.data() : nullptr},
              none_(from == nullptr) {}
        Plain plain() const { return none_ ? nullptr : &plain_; }
        LoquarnIcon plain_;
        bool none_;
    };
    struct In {
        explicit In(Plain from) : none_(from == nullptr) {
            if (none_) return;
            value_.width = from->width;
            value_.height = from->height;
            value_.argb.assign(from->argb,
                               from->argb + static_cast<size_t>(from->width) * from->height);
        }
        const IconImage* get() const { return none_ ? nullptr : &value_; }
        IconImage value_;
        bool none_;
    };
};

// An event's copies, its message cut to fit.
inline void copyEvent(const Event& from, LoquarnEvent& to) {
#define LOQUARN_FIELD(field) LOQUARN_FIELD_OUT(from, to, field)
    LOQUARN_EVENT_FIELDS(LOQUARN_FIELD)
#undef LOQUARN_FIELD
    copyOut(from.message, to.message, sizeof to.message);
}
inline void copyEvent(LoquarnEvent& from, Event& to) {
    to = Event{};
#define LOQUARN_FIELD(field) LOQUARN_FIELD_IN(from, to, field)
    LOQUARN_EVENT_FIELDS(LOQUARN_FIELD)
#undef LOQUARN_FIELD
    from.message[sizeof from.message - 1] = '\0';
    to.message = from.message;
}

}  // namespace boundary
}  // namespace platform

extern "C" {

// Every function returns normally: a module's failure inside one is reported on standard
// error and answered as "nothing" (the operation's fallback: no surface, no text).
struct LoquarnDisplayFunctions {
    // The names the list uses.
    using Rect = platform::Rect;
    using SurfaceId = platform::SurfaceId;
    using SurfaceSettings = platform::SurfaceSettings;
    using IconImage = platform::IconImage;
    using PixelView = platform::PixelView;
    using PointerShape = platform::PointerShape;
    using Selection = platform::Selection;
    using WindowOperation = platform::WindowOperation;
    using DeviceScale = platform::DeviceScale;
#define DISPLAY_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    ::platform::boundary::Call<Result parameters>::Function<LoquarnDisplay> name;
#include "display_operations.h"
#undef DISPLAY_OPERATION
    void (*close)(LoquarnDisplay* display) noexcept;
    // A failure inside the module's wait is an event of its own: the display is lost.
    int (*nextEvent)(LoquarnDisplay* display, LoquarnEvent* event, int timeoutMs) noexcept;
    // Null for none; the program keeps `source` alive until it sets another.
    void (*setWaitSource)(LoquarnDisplay* display, const LoquarnWaitSource* source) noexcept;
};

// A display module's one entry point. On success returns its functions and sets `display`;
// on failure returns null and writes why into `error` (NUL-terminated, at most `size`).
typedef const LoquarnDisplayFunctions* (*LoquarnOpenDisplay)(LoquarnDisplay** display, char* error,
                                                             size_t size) noexcept;
}

namespace platform {

constexpr char openDisplaySymbol[] = "loquarnOpenDisplay";

}  // namespace platform
