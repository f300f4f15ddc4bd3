// A display module whose backend throws, built like the real ones (its own C++ runtime,
// the same boundary code), for the test of that boundary. LOQUARN_TEST_DISPLAY says how it
// fails: "open" throws while opening, "calls" throws in every call, "wait" only waits, so
// that the program's wait source is called from inside the module.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "display_export.h"

namespace {

class ThrowingDisplay : public platform::Backend {
  public:
    explicit ThrowingDisplay(bool throws) : throws_(throws) {}
    const char* name() const override { return "throwing"; }
    platform::Rect screen() const override {
        fail("screen");
        return {0, 0, 1, 1};
    }
    platform::SurfaceId createSurface(const platform::SurfaceSettings&) override {
        fail("createSurface");
        return 1;
    }
    void destroySurface(platform::SurfaceId) override { fail("destroySurface"); }
    void setTitle(platform::SurfaceId, const std::string&) override { fail("setTitle"); }
    void setIcon(platform::SurfaceId, const platform::IconImage*) override { fail("setIcon"); }
    void setGeometry(platform::SurfaceId, const platform::Rect&, const platform::Rect&) override {
        fail("setGeometry");
    }
    void setMaximizable(platform::SurfaceId, bool) override { fail("setMaximizable"); }
    void setVisible(platform::SurfaceId, bool) override { fail("setVisible"); }
    void present(platform::SurfaceId, const platform::PixelView&,
                 const std::vector<platform::Rect>&) override {
        fail("present");
    }
    bool nextEvent(platform::Event&, int) override {
        fail("nextEvent");
        waitFor(nullptr, 0, 0);
        return false;
    }
    bool selectionText(platform::Selection, std::string&) override {
        fail("selectionText");
        return true;
    }

  private:
    void fail(const char* call) const {
        if (throws_) throw std::runtime_error(std::string("thrown in ") + call);
    }
    bool throws_;
};

std::unique_ptr<platform::Backend> openThrowingDisplay(std::string&) {
    const char* how = std::getenv("LOQUARN_TEST_DISPLAY");
    const std::string mode = how != nullptr ? how : "";
    if (mode == "open") throw std::runtime_error("thrown while opening");
    return std::make_unique<ThrowingDisplay>(mode == "calls");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const LoquarnDisplayFunctions* loquarnOpenDisplay(
    LoquarnDisplay** display, char* error, size_t size) noexcept {
    return platform::exportDisplay(openThrowingDisplay, display, error, size);
}
