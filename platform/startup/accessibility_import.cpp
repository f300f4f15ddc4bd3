#include "accessibility_import.h"

#include <dlfcn.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "accessibility_bus.h"
#include "accessibility_core.h"
#include "accessibility_module.h"
#include "backend.h"
#include "modules.h"
#include "painting.h"
#include "tree.h"
#include "tree_export.h"
#include "wait_source_table.h"
#include "window.h"

namespace platform {
namespace a11y {

namespace {

constexpr char moduleName[] = "loquarn-accessibility.so";

// The bridge in the module, seen through its table of C functions.
class ModuleBridge final : public LoadedBridge {
  public:
    // Keeps a copy of the table, but the context and the functions it points to still belong to
    // the module, so the module has to stay loaded while this object lives.
    explicit ModuleBridge(const LoquarnAccessibilityBridge& table)
        : b_(table), wait_(table.waitSource) {}

    bool connect(std::string& error) override {
        char why[512] = {};
        if (b_.connect(b_.context, why, sizeof why) != 0) return true;
        why[sizeof why - 1] = '\0';
        error = why[0] != '\0' ? why : "the accessibility bus cannot be reached";
        return false;
    }
    void disconnect() override { b_.disconnect(b_.context); }

#define BRIDGE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    Result name parameters qualifier override {                                          \
        return boundary::Call<Result parameters>::to(b_.name, b_.context) arguments;     \
    }
#include "bridge_operations.h"
#undef BRIDGE_OPERATION

    void prepare(std::vector<pollfd>& fds, int& timeoutMs) override {
        wait_.prepare(fds, timeoutMs);
    }
    bool dispatch(pollfd* fds, size_t count) override {
        return wait_.dispatch(fds, count);
    }

  private:
    LoquarnAccessibilityBridge b_;
    ImportedWaitSource wait_;
};

}  // namespace

std::unique_ptr<LoadedBridge> openAccessibilityModuleFile(const std::string& path, Tree& tree,
                                                          std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<LoquarnOpenAccessibility>(dlsym(module, openAccessibilitySymbol));
    if (open == nullptr) {
        error = dlerror();
        return nullptr;
    }
    const LoquarnAccessibleTree table = exportTree(tree);
    const LoquarnAccessibilityBridge* bridge = nullptr;
    char why[512] = {};
    if (open(&table, &bridge, why, sizeof why) == 0 || bridge == nullptr) {
        why[sizeof why - 1] = '\0';
        error = why[0] != '\0' ? why : "the accessibility module gave no bridge";
        return nullptr;
    }
    return std::make_unique<ModuleBridge>(*bridge);
}

namespace {

// A bound on the bridge's own connection to a bus that answered the watch: past it the
// program says the bus does not answer and goes on without it.
constexpr std::chrono::milliseconds connectPatience{5000};

// The program's end of the accessibility bus: it hears the watch's news in the program's
// wait, loads the module when a bus is first up, has the watch's thread connect the bridge,
// and attaches it to the tree only once connected; when the bus goes away it lets go, and
// connects again to the next. It is the bridge the tree sees, and the wait source of the
// display, which serves the watch's descriptor and, while connected, the bridge's own.
class BusLink final : public Bridge {
  public:
    BusLink(AccessibilityBusWatch& watch, std::string published)
        : watch_(watch), published_(std::move(published)) {}

#define BRIDGE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    Result name parameters qualifier override { return module_->name arguments; }
#include "bridge_operations.h"
#undef BRIDGE_OPERATION

    void prepare(std::vector<pollfd>& fds, int& timeoutMs) override {
        fds.push_back(pollfd{watch_.descriptor(), POLLIN, 0});
        if (connecting_ && !overdue_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                connectDeadline_ - std::chrono::steady_clock::now());
            const int wait = static_cast<int>(std::max<long long>(left.count(), 0));
            if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = wait;
        }
        preparedModule_ = connected_;
        if (preparedModule_) module_->prepare(fds, timeoutMs);
    }

    bool dispatch(pollfd* fds, size_t count) override {
        bool worked = false;
        // The module's entries come after the watch's; it dispatches even if the news lets go.
        if (preparedModule_ && count > 0) worked = module_->dispatch(fds + 1, count - 1);
        if (count > 0 && fds[0].revents != 0)
            for (const BusNews& news : watch_.news()) worked = hear(news) || worked;
        if (connecting_ && !overdue_ && std::chrono::steady_clock::now() >= connectDeadline_) {
            overdue_ = true;
            say("the accessibility bus at " + address_ + " does not answer");
        }
        return worked;
    }

    // The address the display publishes is asked of it again whenever it says it published
    // another, and whenever a bus went or failed: a new bus launcher publishes its own there.
    void lookAtDisplay() {
        const std::string published = backend().accessibilityBusAddress();
        if (published == published_) return;
        published_ = published;
        watch_.displayAddressChanged(published);
    }

  private:
    bool hear(const BusNews& news) {
        switch (news.kind) {
            case BusNews::Kind::Up:
                return up(news.address);
            case BusNews::Kind::Down:
                lookAtDisplay();
                return down();
            case BusNews::Kind::Failed:
                lookAtDisplay();
                say(news.message);
                return false;
            case BusNews::Kind::Connected:
                connecting_ = false;
                connected_ = true;
                attach();
                return true;
            case BusNews::Kind::ConnectFailed:
                connecting_ = false;
                say(news.message);
                return false;
        }
        return false;
    }

    bool up(const std::string& address) {
        if (broken_ || connecting_) return false;
        if (!module_) {
            std::string error;
            module_ = openAccessibilityModuleFile(privateModulePath(moduleName), accessibleTree(),
                                                  error);
            if (!module_) {
                broken_ = true;
                say(error);
                return false;
            }
        }
        // The bridge finds the bus where the watch found it, without asking anyone again.
        setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
        address_ = address;
        connecting_ = true;
        overdue_ = false;
        connectDeadline_ = std::chrono::steady_clock::now() + connectPatience;
        LoadedBridge* module = module_.get();
        watch_.connect([module](std::string& error) { return module->connect(error); });
        return false;
    }

    bool down() {
        if (!connected_) return false;
        connected_ = false;
        attachBridge(nullptr);
        module_->disconnect();
        return true;
    }

    void attach() {
        attachBridge(this);
        // The text already on the screen was drawn before the tree could note it: the
        // windows paint once more, the same pixels, and the tree reads it as it is drawn.
        for (Window* window : allWindows())
            if (window->parent == nullptr && isShowing(window)) invalidateAll(window);
    }

    // Each failure once: a bus that keeps failing the same way is not named again.
    void say(const std::string& message) {
        if (!said_.insert(message).second) return;
        std::fprintf(stderr, "loQuarn: no accessibility: %s\n", message.c_str());
    }

    AccessibilityBusWatch& watch_;
    std::unique_ptr<LoadedBridge> module_;
    std::string address_;
    std::string published_;  // the address the display published when last asked
    bool broken_ = false;      // the module cannot be loaded: no screen reader for good
    bool connecting_ = false;  // the watch's thread is connecting the bridge
    bool overdue_ = false;     // and has taken longer than it may
    bool connected_ = false;
    bool preparedModule_ = false;
    std::chrono::steady_clock::time_point connectDeadline_;
    std::set<std::string> said_;
};

}  // namespace

void startAccessibility() {
    const std::string published = backend().accessibilityBusAddress();
    AccessibilityBusWatch* watch = AccessibilityBusWatch::start(published);
    if (watch == nullptr) return;
    // For good: the module keeps the tree's table, and the watch's thread this link's bridge.
    static BusLink* link = new BusLink(*watch, published);
    backend().setWaitSource(link);
    onAccessibilityBusPublished([] { link->lookAtDisplay(); });
}

}  // namespace a11y
}  // namespace platform
