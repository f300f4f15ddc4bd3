/*
 * Fills tables of function pointers from X libraries opened at run time. Each accessor does so
 * while initialising a function-local static, so its first result is kept, a failure included:
 * nothing is retried or reported twice. A table is handed out only when all its functions were
 * found, so callers test one pointer, not each field.
 */
#include "x11_libraries.h"

#include <dlfcn.h>

#include <cstdio>

namespace platform::x11libraries {

namespace {

// A library loaded for good: it registers itself with each display it has seen, and
// closing the display calls back into it.
class Library {
  public:
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
    explicit Library(const char* name) : name_(name), handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) std::fprintf(stderr, "loQuarn: %s\n", dlerror());
    }

    // Function is deduced from the table's field, so the cast takes the signature the X header
    // declares.
    template <typename Function>
    bool find(const char* symbol, Function& function) {
        function = handle_ ? reinterpret_cast<Function>(dlsym(handle_, symbol)) : nullptr;
        // Without a handle, the constructor has already printed the reason.
        if (handle_ && function == nullptr)
            std::fprintf(stderr, "loQuarn: %s has no %s\n", name_, symbol);
        return function != nullptr;
    }

  private:
    const char* name_;
    // Not closed on destruction: the table's pointers must outlive the local Library that found
    // them.
    void* handle_;
};

}  // namespace

const SharedMemory* sharedMemory() {
    static const SharedMemory* const loaded = []() -> const SharedMemory* {
        static SharedMemory table;
        Library library("libXext.so.6");
        // The first missing name ends the chain, leaving later fields null.
        const bool found = library.find("XShmQueryExtension", table.queryExtension) &&
                           library.find("XShmCreateImage", table.createImage) &&
                           library.find("XShmAttach", table.attach) &&
                           library.find("XShmDetach", table.detach) &&
                           library.find("XShmPutImage", table.putImage);
        return found ? &table : nullptr;
    }();
    return loaded;
}

const ScreenChanges* screenChanges() {
    static const ScreenChanges* const loaded = []() -> const ScreenChanges* {
        static ScreenChanges table;
        Library library("libXrandr.so.2");
        const bool found = library.find("XRRQueryExtension", table.queryExtension) &&
                           library.find("XRRSelectInput", table.selectInput);
        return found ? &table : nullptr;
    }();
    return loaded;
}

const CursorTheme* cursorTheme() {
    static const CursorTheme* const loaded = []() -> const CursorTheme* {
        static CursorTheme table;
        Library library("libXcursor.so.1");
        return library.find("XcursorLibraryLoadCursor", table.loadCursor) ? &table : nullptr;
    }();
    return loaded;
}

}  // namespace platform::x11libraries
