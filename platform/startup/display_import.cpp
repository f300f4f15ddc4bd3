/*
 * Loads a display module with dlopen, has it open its display, and wraps the resulting table of C
 * functions in a Backend. ModuleBackend passes each call through that table together with the
 * module's display, converting events and wait sources on the way.
 */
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

// A display that lives in a module, seen through its table of C functions.
class ModuleBackend : public Backend {
  public:
    ModuleBackend(const LoquarnDisplayFunctions* functions, LoquarnDisplay* display)
        : f_(*functions), display_(display) {}
    // The members go after this body, so the table in source_ is still there while the module
    // closes its display.
    ~ModuleBackend() override { f_.close(display_); }
    ModuleBackend(const ModuleBackend&) = delete;
    ModuleBackend& operator=(const ModuleBackend&) = delete;

// Each entry of display_operations.h becomes an override that calls the table's function of the
// same name with display_ . nextEvent and setWaitSource are written out below because they convert
// what they pass.
#define DISPLAY_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    Result name parameters qualifier override {                                           \
        return boundary::Call<Result parameters>::to(f_.name, display_) arguments;        \
    }
#include "display_operations.h"
#undef DISPLAY_OPERATION

    bool nextEvent(Event& event, int timeoutMs) override {
        // The module fills a plain struct, which is copied only when there is an event; on false
        // the caller's event is left untouched.
        LoquarnEvent plain{};
        if (f_.nextEvent(display_, &plain, timeoutMs) == 0) return false;
        boundary::copyEvent(plain, event);
        return true;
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
        // Replacing source_ destroys the previous table, so this comes after the module has been
        // given the new one.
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
        // The reason is read before dlclose, which may replace what dlerror reports.
        error = std::string("cannot load a display module: ") + dlerror();
        dlclose(module);
        return nullptr;
    }
    LoquarnDisplay* display = nullptr;
    char why[512] = {};
    const LoquarnDisplayFunctions* functions = open(&display, why, sizeof why);
    if (functions == nullptr || display == nullptr) {
        // The module wrote the reason itself, so the last byte is set to zero in case it filled
        // the whole buffer.
        why[sizeof why - 1] = '\0';
        error = why;
        return nullptr;
    }
    // The handle is not kept and the module is never closed from here on: the functions the
    // backend calls lie in it.
    return std::make_unique<ModuleBackend>(functions, display);
}

}  // namespace platform
