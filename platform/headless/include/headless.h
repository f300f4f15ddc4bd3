// The headless display: surfaces are in-memory frame buffers. Tests drive it from their
// own thread (events in, frames out) while the program runs its message loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "backend.h"

namespace platform {

class HeadlessBackend : public Backend {
  public:
    struct SurfaceState {
        SurfaceSettings settings;
        bool visible = false;
        bool maximizable = false;
        bool hasIcon = false;
        IconImage icon;
        Pixmap frame;  // what has been presented
        int presents = 0;
        PointerShape pointer = PointerShape::Arrow;
        int minWidth = 0;  // the smallest drawn area the user may size it to
        int minHeight = 0;
        // The operations the window menu started, in order. A minimize is carried out at
        // once, as a window manager would, and the layer hears of it.
        std::vector<WindowOperation> operations;
        int activationsAsked = 0;  // how often the layer asked to make it the active one
    };

    // The screen's size is in device pixels; `scale` device pixels make one 96-dpi pixel.
    explicit HeadlessBackend(int screenWidth = 1920, int screenHeight = 1080,
                             DeviceScale scale = 1);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // The display side, called by the layer on its thread.
    const char* name() const override { return "headless"; }
    Rect screen() const override;
    bool locateSurface(SurfaceId surface, Rect& content) override;
    DeviceScale deviceScale() const override { return scale_; }
    SurfaceId createSurface(const SurfaceSettings& settings) override;
    void destroySurface(SurfaceId surface) override;
    void setTitle(SurfaceId surface, const std::string& title) override;
    void setIcon(SurfaceId surface, const IconImage* icon) override;
    void setGeometry(SurfaceId surface, const Rect& frame, const Rect& content) override;
    void setMaximizable(SurfaceId surface, bool maximizable) override;
    void setVisible(SurfaceId surface, bool visible) override;
    void setMinimumSize(SurfaceId surface, int width, int height) override;
    void startWindowOperation(SurfaceId surface, WindowOperation operation) override;
    void activateSurface(SurfaceId surface) override;
    void present(SurfaceId surface, const PixelView& pixels,
                 const std::vector<Rect>& dirty) override;
    bool nextEvent(Event& event, int timeoutMs) override;
    void beep() override;
    void setPointerShape(SurfaceId surface, PointerShape shape) override;
    void setSelectionText(Selection which, const std::string& text) override;
    bool selectionText(Selection which, std::string& text) override;

    // The driving side, safe from any thread.
    void push(const Event& event);
    // Runs `call` on the layer's thread, the next time it waits for events.
    void runOnLayerThread(std::function<void()> call);
    // Waits until the layer's thread is blocked waiting for events with nothing queued,
    // or has stopped.
    void waitIdle();
    // Marks the layer's thread as stopped, so that waitIdle returns.
    void markStopped();
    // Another client destroys a surface: it goes from the display, and the layer hears.
    void destroyFromOutside(SurfaceId surface);
    // The screen takes a new size, and the layer hears.
    void resizeScreen(int width, int height);
    // The display takes a new device scale, as when a window moves to a denser screen: the
    // screen keeps its size in 96-dpi units, and the layer hears.
    void changeScale(DeviceScale scale);
    // A window manager moves a surface's drawn area without telling the layer.
    void moveSilently(SurfaceId surface, int left, int top);
    // Copies of the display state; only consistent while the layer's thread is idle.
    std::vector<SurfaceId> surfaces();
    SurfaceState surface(SurfaceId surface);
    int beeps();

  private:
    // Wakes the layer's thread, however it waits; called with the mutex held.
    void wakeLocked();
    // Queues an event for the layer and wakes it; called with the mutex held.
    void pushLocked(const Event& event);
    // Waits for the wake-up or the wait source with the mutex released; true when the
    // source did work.
    bool waitWithSource(std::unique_lock<std::mutex>& lock, int timeoutMs);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    std::deque<std::function<void()>> calls_;
    std::map<SurfaceId, SurfaceState> surfaces_;
    std::map<Selection, std::string> selections_;
    Rect screen_;
    DeviceScale scale_;
    SurfaceId nextSurface_ = 1;
    bool waiting_ = false;
    bool stopped_ = false;
    int beeps_ = 0;
    int wake_ = -1;  // an eventfd, polled only when a wait source is installed
};

}  // namespace platform
