// The X libraries the backend needs only now and then: shared-memory images (libXext),
// screen-change events (libXrandr) and the cursor theme (libXcursor). Most starts need
// none of them before the first frame, so each is loaded the first time it is asked for
// instead of with the module.
#pragma once

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

namespace platform::x11libraries {

struct SharedMemory {
    decltype(&XShmQueryExtension) queryExtension;
    decltype(&XShmCreateImage) createImage;
    decltype(&XShmAttach) attach;
    decltype(&XShmDetach) detach;
    decltype(&XShmPutImage) putImage;
};

struct ScreenChanges {
    decltype(&XRRQueryExtension) queryExtension;
    decltype(&XRRSelectInput) selectInput;
};

struct CursorTheme {
    decltype(&XcursorLibraryLoadCursor) loadCursor;
};

// Each is loaded on the first call and kept for the life of the process; null when its
// library or one of its functions is missing, and the backend then does without.
const SharedMemory* sharedMemory();
const ScreenChanges* screenChanges();
const CursorTheme* cursorTheme();

}  // namespace platform::x11libraries
