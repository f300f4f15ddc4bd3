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

void toBoundary(const Event& from, LoquarnEvent& to) {
    to.type = static_cast<int>(from.type);
    to.surface = from.surface;
    to.area = from.area;
    to.content = from.content;
    to.x = from.x;
    to.y = from.y;
    to.button = from.button;
    to.key = from.key;
    to.character = from.character;
    to.keysym = from.keysym;
    to.keycode = from.keycode;
    to.modifiers = from.modifiers;
    to.scaleUnits = from.scale.units();
    copyOut(from.message, to.message, sizeof to.message);
}

const LoquarnDisplayFunctions functions = {
    [](LoquarnDisplay* display) noexcept {
        guarded(module, "close", 0, [&] {
            delete display;
            return 0;
        });
    },
    [](LoquarnDisplay* display) noexcept {
        return guarded(module, "name", "display", [&] { return of(display).name(); });
    },
    [](LoquarnDisplay* display) noexcept {
        return guarded(module, "screen", Rect{}, [&] { return of(display).screen(); });
    },
    [](LoquarnDisplay* display, uint32_t surface, Rect* content) noexcept {
        return guarded(module, "locateSurface", 0,
                       [&] { return of(display).locateSurface(surface, *content) ? 1 : 0; });
    },
    [](LoquarnDisplay* display) noexcept {
        return guarded(module, "deviceScale", DeviceScale::unit,
                       [&] { return of(display).deviceScale().units(); });
    },
    [](LoquarnDisplay* display, const LoquarnSurfaceSettings* settings) noexcept {
        return guarded(module, "createSurface", SurfaceId{0}, [&] {
            SurfaceSettings copy;
            copy.kind = static_cast<SurfaceKind>(settings->kind);
            copy.owner = settings->owner;
            copy.frame = settings->frame;
            copy.content = settings->content;
            copy.title = settings->title != nullptr ? settings->title : "";
            copy.resizable = settings->resizable != 0;
            copy.maximizable = settings->maximizable != 0;
            copy.minimizable = settings->minimizable != 0;
            return of(display).createSurface(copy);
        });
    },
    [](LoquarnDisplay* display, uint32_t surface) noexcept {
        guarded(module, "destroySurface", 0, [&] {
            of(display).destroySurface(surface);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, const char* title) noexcept {
        guarded(module, "setTitle", 0, [&] {
            of(display).setTitle(surface, title != nullptr ? title : "");
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, const LoquarnIcon* icon) noexcept {
        guarded(module, "setIcon", 0, [&] {
            if (icon == nullptr) {
                of(display).setIcon(surface, nullptr);
                return 0;
            }
            IconImage copy;
            copy.width = icon->width;
            copy.height = icon->height;
            copy.argb.assign(icon->argb,
                             icon->argb + static_cast<size_t>(icon->width) * icon->height);
            of(display).setIcon(surface, &copy);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, Rect frame, Rect content) noexcept {
        guarded(module, "setGeometry", 0, [&] {
            of(display).setGeometry(surface, frame, content);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, int maximizable) noexcept {
        guarded(module, "setMaximizable", 0, [&] {
            of(display).setMaximizable(surface, maximizable != 0);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, int visible) noexcept {
        guarded(module, "setVisible", 0, [&] {
            of(display).setVisible(surface, visible != 0);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, PixelView pixels, const Rect* dirty,
       size_t count) noexcept {
        guarded(module, "present", 0, [&] {
            of(display).present(surface, pixels, std::vector<Rect>(dirty, dirty + count));
            return 0;
        });
    },
    [](LoquarnDisplay* display, LoquarnEvent* event, int timeoutMs) noexcept {
        // A display that cannot say what comes next is as good as lost.
        auto lost = [&](const char* why) {
            Event gone;
            gone.type = Event::Type::DisplayLost;
            gone.message = std::string("the display module failed: ") + why;
            toBoundary(gone, *event);
            return 1;
        };
        return guarded(module, "nextEvent", 0, [&] {
            try {
                Event taken;
                if (!of(display).nextEvent(taken, timeoutMs)) return 0;
                toBoundary(taken, *event);
                return 1;
            } catch (const std::exception& failure) {
                return lost(failure.what());
            } catch (...) {
                return lost("an exception of unknown type");
            }
        });
    },
    [](LoquarnDisplay* display) noexcept {
        return guarded(module, "firstFrameShown", 1,
                       [&] { return of(display).firstFrameShown() ? 1 : 0; });
    },
    [](LoquarnDisplay* display, char* address, size_t size) noexcept {
        return guarded(module, "accessibilityBusAddress", 0, [&] {
            const std::string found = of(display).accessibilityBusAddress();
            copyOut(found, address, size);
            return found.empty() ? 0 : 1;
        });
    },
    [](LoquarnDisplay* display) noexcept {
        guarded(module, "beep", 0, [&] {
            of(display).beep();
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, int shape) noexcept {
        guarded(module, "setPointerShape", 0, [&] {
            of(display).setPointerShape(surface, static_cast<PointerShape>(shape));
            return 0;
        });
    },
    [](LoquarnDisplay* display, int which, const char* text, size_t length) noexcept {
        guarded(module, "setSelectionText", 0, [&] {
            of(display).setSelectionText(static_cast<Selection>(which), std::string(text, length));
            return 0;
        });
    },
    [](LoquarnDisplay* display, int which, LoquarnReceiveText receive, void* context) noexcept {
        return guarded(module, "selectionText", 0, [&] {
            std::string text;
            if (!of(display).selectionText(static_cast<Selection>(which), text)) return 0;
            receive(context, text.data(), text.size());
            return 1;
        });
    },
    [](LoquarnDisplay* display, const LoquarnWaitSource* source) noexcept {
        guarded(module, "setWaitSource", 0, [&] {
            std::unique_ptr<ImportedWaitSource> adapted;
            if (source != nullptr) adapted = std::make_unique<ImportedWaitSource>(*source);
            of(display).setWaitSource(adapted.get());
            display->waitSource = std::move(adapted);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, int width, int height) noexcept {
        guarded(module, "setMinimumSize", 0, [&] {
            of(display).setMinimumSize(surface, width, height);
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface, int operation) noexcept {
        guarded(module, "startWindowOperation", 0, [&] {
            of(display).startWindowOperation(surface, static_cast<WindowOperation>(operation));
            return 0;
        });
    },
    [](LoquarnDisplay* display, uint32_t surface) noexcept {
        guarded(module, "activateSurface", 0, [&] {
            of(display).activateSurface(surface);
            return 0;
        });
    },
};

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
    if (failure.empty()) failure = "the display module could not open a display";
    copyOut(failure, error, size);
    return nullptr;
}

}  // namespace platform
