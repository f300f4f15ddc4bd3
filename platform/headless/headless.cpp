/*
 * Stands in for a display by keeping surfaces, presented pixels, selections and the screen in
 * memory, where other code can read them back. Events and calls are queued from any thread, and
 * nextEvent hands them to the layer's thread. One mutex guards the state, and methods ending in
 * Locked expect it to be held already. A new entry wakes the loop through both a condition and a
 * descriptor, because nextEvent waits on one or the other. waitIdle lets another thread wait until
 * the loop has used up both queues and is waiting again.
 */
#include "headless.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace platform {

// The descriptor is negative if eventfd fails. Its uses are guarded by that, and nextEvent then
// waits on the condition even when there is a source. Being non-blocking, it can be read when
// nothing was signalled.
HeadlessBackend::HeadlessBackend(int screenWidth, int screenHeight, DeviceScale scale)
    : screen_{0, 0, screenWidth, screenHeight},
      scale_(scale),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HeadlessBackend::~HeadlessBackend() {
    if (wake_ >= 0) close(wake_);
}

// Call with the mutex held. The condition reaches waitIdle and a loop waiting without a source;
// the descriptor reaches a loop that is polling.
void HeadlessBackend::wakeLocked() {
    changed_.notify_all();
    uint64_t one = 1;
    if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) {
        // Already signalled: the counter is far from full, and any count wakes the wait.
    }
}

// Gives up the lock while polling, so that other threads can push, and holds it again on return.
// Returns whether the source did some work.
bool HeadlessBackend::waitWithSource(std::unique_lock<std::mutex>& lock, int timeoutMs) {
    lock.unlock();
    pollfd wake{wake_, POLLIN, 0};
    bool worked = waitFor(&wake, 1, timeoutMs);
    uint64_t count = 0;
    // Reading resets the counter; left signalled, it would end the next poll at once. An event
    // whose signal is taken here is not lost, as it is already in the queue.
    if (read(wake_, &count, sizeof count) < 0) {
        // Nothing was signalled.
    }
    lock.lock();
    return worked;
}

Rect HeadlessBackend::screen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_;
}

// Returns false and leaves content alone when the surface is gone.
bool HeadlessBackend::locateSurface(SurfaceId surface, Rect& content) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(surface);
    if (it == surfaces_.end()) return false;
    content = it->second.settings.content;
    return true;
}

SurfaceId HeadlessBackend::createSurface(const SurfaceSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    SurfaceId id = nextSurface_++;
    SurfaceState& state = surfaces_[id];
    state.settings = settings;
    state.maximizable = settings.maximizable;
    // The stored frame has the size of the content, without the window's frame around it.
    state.frame.resize(settings.content.width(), settings.content.height(), 0);
    return id;
}

void HeadlessBackend::destroySurface(SurfaceId surface) {
    std::lock_guard<std::mutex> lock(mutex_);
    surfaces_.erase(surface);
}

void HeadlessBackend::setTitle(SurfaceId surface, const std::string& title) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    // A surface may already be gone, for instance through destroyFromOutside, so calls that name
    // an unknown one are ignored here and in the other setters.
    if (found != surfaces_.end()) found->second.settings.title = title;
}

void HeadlessBackend::setIcon(SurfaceId surface, const IconImage* icon) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found == surfaces_.end()) return;
    SurfaceState& state = found->second;
    state.hasIcon = icon != nullptr;
    state.icon = icon != nullptr ? *icon : IconImage{};
}

// Records the rectangles only; the stored pixels keep their size until the next present.
void HeadlessBackend::setGeometry(SurfaceId surface, const Rect& frame, const Rect& content) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found == surfaces_.end()) return;
    SurfaceState& state = found->second;
    state.settings.frame = frame;
    state.settings.content = content;
}

void HeadlessBackend::setMaximizable(SurfaceId surface, bool maximizable) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found != surfaces_.end()) found->second.maximizable = maximizable;
}

void HeadlessBackend::setVisible(SurfaceId surface, bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found != surfaces_.end()) found->second.visible = visible;
}

void HeadlessBackend::setMinimumSize(SurfaceId surface, int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found == surfaces_.end()) return;
    found->second.minWidth = width;
    found->second.minHeight = height;
}

void HeadlessBackend::startWindowOperation(SurfaceId surface, WindowOperation operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found == surfaces_.end()) return;
    found->second.operations.push_back(operation);
    // Every operation is recorded, but only Minimize is answered with an event. It goes through
    // pushLocked because push would lock the mutex a second time.
    if (operation != WindowOperation::Minimize) return;
    Event minimized;
    minimized.type = Event::Type::Minimized;
    minimized.surface = surface;
    pushLocked(minimized);
}

void HeadlessBackend::activateSurface(SurfaceId surface) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found != surfaces_.end()) ++found->second.activationsAsked;
}

// Copies just the dirty areas, so the rest of the frame keeps what earlier calls put there. When
// the size differs, the frame is first resized to match.
void HeadlessBackend::present(SurfaceId surface, const PixelView& pixels,
                              const std::vector<Rect>& dirty) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = surfaces_.find(surface);
    if (found == surfaces_.end()) return;
    SurfaceState& state = found->second;
    if (state.frame.width != pixels.width || state.frame.height != pixels.height)
        state.frame.resize(pixels.width, pixels.height, 0);
    for (const Rect& area : dirty) {
        // Areas may reach outside the pixels: {-5, 0, 20, 10} over a 100 by 50 picture is cut to
        // {0, 0, 20, 10}.
        Rect r = area.intersect(pixels.bounds());
        for (int y = r.top; y < r.bottom; ++y)
            std::copy_n(pixels.row(y) + r.left, r.width(), state.frame.row(y) + r.left);
    }
    ++state.presents;
}

// Returns true with an event. False means that the time ran out, that queued calls were run, or
// that the source did work. A timeout of 0 does not wait, and a negative one waits without limit.
bool HeadlessBackend::nextEvent(Event& event, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Fixed once, so wake-ups that bring nothing do not lengthen the total wait. A negative
    // timeout never looks at it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!calls_.empty()) {
            // A call may post messages or end the loop: the layer looks at its queue again.
            while (!calls_.empty()) {
                std::function<void()> call = std::move(calls_.front());
                calls_.pop_front();
                // The call runs without the lock because it may use this object, for example to
                // push an event, and the mutex cannot be taken twice.
                lock.unlock();
                call();
                lock.lock();
            }
            return false;
        }
        if (!events_.empty()) {
            event = std::move(events_.front());
            events_.pop_front();
            // The scale changes when the layer takes the event, not when changeScale queues it, so
            // events ahead of it are still handled at the old scale.
            if (event.type == Event::Type::ScaleChanged) {
                // The same screen in 96-dpi pixels, at the new scale.
                screen_ = Rect{0, 0,
                               clampedInt(event.scale.edge(scale_.pixelAt(screen_.width()))),
                               clampedInt(event.scale.edge(scale_.pixelAt(screen_.height())))};
                scale_ = event.scale;
            }
            return true;
        }
        if (timeoutMs == 0) return false;
        // Waiting at all means the layer has nothing left to do until an event or a timer.
        waiting_ = true;
        changed_.notify_all();
        if (waitSource() != nullptr && wake_ >= 0) {
            // The source's descriptors are polled, beside a descriptor that push and
            // runOnLayerThread signal, instead of waiting on the condition.
            int left = -1;
            if (timeoutMs > 0) {
                auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (rest.count() <= 0) {
                    waiting_ = false;
                    return false;
                }
                // The cast drops fractions, so 5.7 ms left gives 5, and the added 1 makes the poll
                // last 6 rather than end before the deadline.
                left = static_cast<int>(rest.count()) + 1;
            }
            bool worked = waitWithSource(lock, left);
            waiting_ = false;
            // Work done by the source may have left messages for the layer, so control goes back
            // to it. Otherwise the loop looks at the queues and the deadline again.
            if (worked) return false;
            continue;
        }
        if (timeoutMs < 0) {
            // The condition is also signalled for waitIdle, so the test of the queues keeps those
            // wake-ups from ending the wait.
            changed_.wait(lock, [&] { return !events_.empty() || !calls_.empty(); });
        } else if (!changed_.wait_until(lock, deadline,
                                        [&] { return !events_.empty() || !calls_.empty(); })) {
            waiting_ = false;
            return false;
        }
        waiting_ = false;
    }
}

void HeadlessBackend::beep() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++beeps_;
}

void HeadlessBackend::setPointerShape(SurfaceId surface, PointerShape shape) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(surface);
    if (it != surfaces_.end()) it->second.pointer = shape;
}

void HeadlessBackend::setSelectionText(Selection which, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    selections_[which] = text;
}

// Returns false and leaves text alone if this selection was never set; an empty text that was set
// counts as present.
bool HeadlessBackend::selectionText(Selection which, std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = selections_.find(which);
    if (it == selections_.end()) return false;
    text = it->second;
    return true;
}

void HeadlessBackend::push(const Event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    pushLocked(event);
}

// Call with the mutex held. The event is queued before the wake, so a woken loop finds it.
void HeadlessBackend::pushLocked(const Event& event) {
    events_.push_back(event);
    wakeLocked();
}

// Returns at once; the call runs later inside nextEvent, ahead of any waiting events.
void HeadlessBackend::runOnLayerThread(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
    wakeLocked();
}

// The queues are tested as well as waiting_, which stays true for a moment after a push until the
// loop wakes. With waiting_ alone this could return before the new event was handled.
void HeadlessBackend::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock,
                  [&] { return stopped_ || (waiting_ && events_.empty() && calls_.empty()); });
}

// A loop that has ended never waits again, so without this flag waitIdle could block for good.
void HeadlessBackend::markStopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

// The surface is gone before the layer hears of it, so calls the layer makes in between find
// nothing and are ignored.
void HeadlessBackend::destroyFromOutside(SurfaceId surface) {
    std::lock_guard<std::mutex> lock(mutex_);
    surfaces_.erase(surface);
    Event event;
    event.type = Event::Type::Destroyed;
    event.surface = surface;
    pushLocked(event);
}

// Unlike a change of scale, the new screen size holds at once, before the event is taken.
void HeadlessBackend::resizeScreen(int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    screen_ = Rect{0, 0, width, height};
    Event event;
    event.type = Event::Type::ScreenChanged;
    event.area = screen_;
    pushLocked(event);
}

void HeadlessBackend::changeScale(DeviceScale scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    Event event;
    event.type = Event::Type::ScaleChanged;
    event.scale = scale;
    pushLocked(event);
}

// Queues no event, so the layer can learn the new place only by asking, as through locateSurface.
// The size stays, and so does the recorded frame rectangle.
void HeadlessBackend::moveSilently(SurfaceId surface, int left, int top) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(surface);
    if (it == surfaces_.end()) return;
    Rect& content = it->second.settings.content;
    content = content.offset(left - content.left, top - content.top);
}

std::vector<SurfaceId> HeadlessBackend::surfaces() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SurfaceId> ids;
    for (auto& entry : surfaces_) ids.push_back(entry.first);
    return ids;
}

// Returns a copy, which the caller can read without the lock while the layer goes on. An unknown
// surface gives a default state.
HeadlessBackend::SurfaceState HeadlessBackend::surface(SurfaceId surface) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(surface);
    return it != surfaces_.end() ? it->second : SurfaceState{};
}

int HeadlessBackend::beeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return beeps_;
}

}  // namespace platform
