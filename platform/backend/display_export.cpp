/*
 * Serves a Backend across the plain C boundary as a table of function pointers. exportDisplay
 * opens the backend, wraps it in a LoquarnDisplay and returns the table; later calls pass that
 * handle back, and of() finds the backend in it. The plain operations are generated from
 * display_operations.h, while close, nextEvent and setWaitSource are written out because they deal
 * with ownership or with failure in their own way. close deletes the handle, so it must be the
 * last call on it.
 */
#include "display_export.h"

#include <exception>
#include <utility>
#include <vector>

#include "boundary_guard.h"
#include "wait_source_table.h"

namespace platform {
namespace {

constexpr char module[] = "the display module";

}  // namespace
}  // namespace platform

struct LoquarnDisplay {
    std::unique_ptr<platform::Backend> backend;
    std::unique_ptr<platform::ImportedWaitSource> waitSource;
};

namespace platform {
namespace {

Backend& of(LoquarnDisplay* display) {
    return *display->backend;
}

LoquarnDisplayFunctions tableOfFunctions() {
    LoquarnDisplayFunctions table{};
// The lambda captures nothing, so it converts to the field's plain function pointer, whose
// signature fixes the types of `plain`.
#define DISPLAY_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback)      \
    table.name = [](LoquarnDisplay* display, auto... plain) noexcept {                         \
        return boundary::Call<Result parameters>::serve<&Backend::name>(                       \
            module, #name, [] { return boundary::fallbackOf<Result>(fallback); }, of(display), \
            plain...);                                                                         \
    };
#include "display_operations.h"
#undef DISPLAY_OPERATION
    table.close = [](LoquarnDisplay* display) noexcept {
        guarded(module, "close", 0, [&] {
            delete display;
            return 0;
        });
    };
    table.nextEvent = [](LoquarnDisplay* display, LoquarnEvent* event, int timeoutMs) noexcept {
        // A display that cannot say what comes next is as good as lost.
        auto lost = [&](const char* why) {
            Event gone;
            gone.type = Event::Type::DisplayLost;
            gone.message = std::string("the display module failed: ") + why;
            boundary::copyEvent(gone, *event);
            return 1;
        };
        // Two layers: the inner catches answer 1 with a DisplayLost event, and the outer guard
        // answers 0 if building that event throws as well.
        return guarded(module, "nextEvent", 0, [&] {
            try {
                Event taken;
                if (!of(display).nextEvent(taken, timeoutMs)) return 0;
                boundary::copyEvent(taken, *event);
                return 1;
            } catch (const std::exception& failure) {
                return lost(failure.what());
            } catch (...) {
                return lost("an exception of unknown type");
            }
        });
    };
    table.setWaitSource = [](LoquarnDisplay* display, const LoquarnWaitSource* source) noexcept {
        guarded(module, "setWaitSource", 0, [&] {
            std::unique_ptr<ImportedWaitSource> adapted;
            if (source != nullptr) adapted = std::make_unique<ImportedWaitSource>(*source);
            // The backend gets the new source before the move frees the old adapter, so it never
            // holds a freed one. A null `source` leaves `adapted` null and detaches.
            of(display).setWaitSource(adapted.get());
            display->waitSource = std::move(adapted);
            return 0;
        });
    };
    return table;
}

const LoquarnDisplayFunctions functions = tableOfFunctions();

}  // namespace

const LoquarnDisplayFunctions* exportDisplay(OpenModuleBackend open, LoquarnDisplay** display,
                                             char* error, size_t size) noexcept {
    *display = nullptr;
    std::string failure;
    try {
        std::unique_ptr<Backend> backend = open(failure);
        if (backend) {
            *display = new LoquarnDisplay;
            (*display)->backend = std::move(backend);
            return &functions;
        }
    } catch (const std::exception& thrown) {
        failure = std::string("the display module failed while opening: ") + thrown.what();
    } catch (...) {
        failure = "the display module failed while opening";
    }
    // Reached with an empty text when `open` returned null without giving a reason.
    if (failure.empty()) failure = "the display module could not open a display";
    copyOut(failure, error, size);
    return nullptr;
}

}  // namespace platform
