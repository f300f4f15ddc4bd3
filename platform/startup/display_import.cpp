#include "display_import.h"

#include <dlfcn.h>

#include <vector>

#include "boundary_guard.h"
#include "display_module.h"
#include "modules.h"
#include "wait_source_table.h"

namespace platform {

namespace {

constexpr char program[] = "the program";

void receiveText(void* context, const char* text, size_t length) noexcept {
    guarded(program, "a paste", 0, [&] {
        static_cast<std::string*>(context)->assign(text, length);
        return 0;
    });
}

// A display that lives in a module, seen through its table of C functions.
class ModuleBackend : public Backend {
  public:
    ModuleBackend(const LoquarnDisplayFunctions* functions, LoquarnDisplay* display)
        : f_(*functions), display_(display) {}
    ~ModuleBackend() override { f_.close(display_); }
    ModuleBackend(const ModuleBackend&) = delete;
    ModuleBackend& operator=(const ModuleBackend&) = delete;

    const char* name() const override { return f_.name(display_); }
    Rect screen() const override { return f_.screen(display_); }
    bool locateSurface(SurfaceId surface, Rect& content) override {
        return f_.locateSurface(display_, surface, &content) != 0;
    }
    DeviceScale deviceScale() const override {
        return DeviceScale::fromUnits(f_.deviceScaleUnits(display_));
    }
    SurfaceId createSurface(const SurfaceSettings& settings) override {
        const LoquarnSurfaceSettings plain{static_cast<int>(settings.kind),
                                           settings.owner,
                                           settings.frame,
                                           settings.content,
                                           settings.title.c_str(),
                                           settings.resizable,
                                           settings.maximizable,
                                           settings.minimizable};
        return f_.createSurface(display_, &plain);
    }
    void destroySurface(SurfaceId surface) override { f_.destroySurface(display_, surface); }
    void setTitle(SurfaceId surface, const std::string& title) override {
        f_.setTitle(display_, surface, title.c_str());
    }
    void setIcon(SurfaceId surface, const IconImage* icon) override {
        if (icon == nullptr) {
            f_.setIcon(display_, surface, nullptr);
            return;
        }
        const LoquarnIcon plain{icon->width, icon->height, icon->argb.data()};
        f_.setIcon(display_, surface, &plain);
    }
    void setGeometry(SurfaceId surface, const Rect& frame, const Rect& content) override {
        f_.setGeometry(display_, surface, frame, content);
    }
    void setMaximizable(SurfaceId surface, bool maximizable) override {
        f_.setMaximizable(display_, surface, maximizable);
    }
    void setVisible(SurfaceId surface, bool visible) override {
        f_.setVisible(display_, surface, visible);
    }
    void setMinimumSize(SurfaceId surface, int width, int height) override {
        f_.setMinimumSize(display_, surface, width, height);
    }
    void startWindowOperation(SurfaceId surface, WindowOperation operation) override {
        f_.startWindowOperation(display_, surface, static_cast<int>(operation));
    }
    void activateSurface(SurfaceId surface) override { f_.activateSurface(display_, surface); }
    void present(SurfaceId surface, const PixelView& pixels,
                 const std::vector<Rect>& dirty) override {
        f_.present(display_, surface, pixels, dirty.data(), dirty.size());
    }
    bool nextEvent(Event& event, int timeoutMs) override {
        LoquarnEvent plain{};
        if (f_.nextEvent(display_, &plain, timeoutMs) == 0) return false;
        event = Event{};
        event.type = static_cast<Event::Type>(plain.type);
        event.surface = plain.surface;
        event.area = plain.area;
        event.content = plain.content;
        event.x = plain.x;
        event.y = plain.y;
        event.button = plain.button;
        event.key = plain.key;
        event.character = plain.character;
        event.keysym = plain.keysym;
        event.keycode = plain.keycode;
        event.modifiers = plain.modifiers;
        event.scale = DeviceScale::fromUnits(plain.scaleUnits);
        plain.message[sizeof plain.message - 1] = '\0';
        event.message = plain.message;
        return true;
    }
    bool firstFrameShown() const override { return f_.firstFrameShown(display_) != 0; }
    std::string accessibilityBusAddress() override {
        char address[1024];
        if (f_.accessibilityBusAddress(display_, address, sizeof address) == 0) return {};
        return address;
    }
    void beep() override { f_.beep(display_); }
    void setPointerShape(SurfaceId surface, PointerShape shape) override {
        f_.setPointerShape(display_, surface, static_cast<int>(shape));
    }
    void setSelectionText(Selection which, const std::string& text) override {
        f_.setSelectionText(display_, static_cast<int>(which), text.data(), text.size());
    }
    bool selectionText(Selection which, std::string& text) override {
        return f_.selectionText(display_, static_cast<int>(which), receiveText, &text) != 0;
    }
    void setWaitSource(WaitSource* source) override {
        Backend::setWaitSource(source);
        if (source == nullptr) {
            f_.setWaitSource(display_, nullptr);
            source_.reset();
            return;
        }
        // The module keeps the table until it is told of another.
        auto exported = std::make_unique<ExportedWaitSource>(*source, program);
        f_.setWaitSource(display_, &exported->table());
        source_ = std::move(exported);
    }

  private:
    LoquarnDisplayFunctions f_;
    LoquarnDisplay* display_;
    std::unique_ptr<ExportedWaitSource> source_;
};

}  // namespace

std::unique_ptr<Backend> openDisplayModule(const char* name, std::string& error) {
    return openDisplayModuleFile(privateModulePath(name), error);
}

std::unique_ptr<Backend> openDisplayModuleFile(const std::string& path, std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = std::string("cannot load a display module: ") + dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<LoquarnOpenDisplay>(dlsym(module, openDisplaySymbol));
    if (open == nullptr) {
        error = std::string("cannot load a display module: ") + dlerror();
        dlclose(module);
        return nullptr;
    }
    LoquarnDisplay* display = nullptr;
    char why[512] = {};
    const LoquarnDisplayFunctions* functions = open(&display, why, sizeof why);
    if (functions == nullptr || display == nullptr) {
        why[sizeof why - 1] = '\0';
        error = why;
        return nullptr;
    }
    return std::make_unique<ModuleBackend>(functions, display);
}

}  // namespace platform
