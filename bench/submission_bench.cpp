// The program's own window procedure over the headless display: a click on Submit until
// the frame that shows its answer is presented, and the text that frame draws.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench.h"
#include "font.h"
#include "harness.h"
#include "headless.h"
#include "search.h"
#include "window.h"

namespace {

// While a click is timed, the time spent in the outcome rule and in text output. The linker
// routes every call of judgeEntry and TextOutA, the program's and the layer's, through the
// wrappers below (see CMakeLists.txt); outside a timed click they only pass the call on.
bool timingClick = false;
double judgeSeconds = 0;
double textSeconds = 0;

}  // namespace

extern "C" {
Submission __real__Z10judgeEntryPKc(const char* entry);
Submission __wrap__Z10judgeEntryPKc(const char* entry);
BOOL WINAPI __real_TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL WINAPI __wrap_TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
}

Submission __wrap__Z10judgeEntryPKc(const char* entry) {
    if (!timingClick) return __real__Z10judgeEntryPKc(entry);
    bench::Clock::time_point start = bench::Clock::now();
    Submission result = __real__Z10judgeEntryPKc(entry);
    judgeSeconds += bench::secondsBetween(start, bench::Clock::now());
    return result;
}

BOOL WINAPI __wrap_TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (!timingClick) return __real_TextOutA(dc, x, y, text, length);
    bench::Clock::time_point start = bench::Clock::now();
    BOOL result = __real_TextOutA(dc, x, y, text, length);
    textSeconds += bench::secondsBetween(start, bench::Clock::now());
    return result;
}

namespace {

// The headless display, noting when each frame has been presented and how long that took.
class TimedDisplay : public platform::HeadlessBackend {
  public:
    // A screen as big in 96-dpi units at every device scale.
    explicit TimedDisplay(platform::DeviceScale scale)
        : HeadlessBackend(static_cast<int>(scale.edge(1920)), static_cast<int>(scale.edge(1080)),
                          scale) {}

    void present(platform::SurfaceId surface, const platform::PixelView& pixels,
                 const std::vector<platform::Rect>& dirty) override {
        bench::Clock::time_point start = bench::Clock::now();
        HeadlessBackend::present(surface, pixels, dirty);
        lastPresent = bench::Clock::now();
        presentSeconds += bench::secondsBetween(start, lastPresent);
        ++presents;
    }

    // Written on the program's thread; read by the benchmark only while the program is idle,
    // which the display's lock orders.
    bench::Clock::time_point lastPresent;
    double presentSeconds = 0;
    int presents = 0;
};

struct ClickTimes {
    double total = 0;    // from the injected click to the last frame presented for it
    double judge = 0;    // the outcome rule: isNumber, the search, the line
    double text = 0;     // TextOutA, the program's and the controls'
    double present = 0;  // handing the changed pixels to the display
    int presents = 0;
    double layer() const { return total - judge; }
};

platform::Window* childOfClass(platform::Window* parent, const char* className) {
    for (platform::Window* child : parent->children)
        if (strcasecmp(child->windowClass->name.c_str(), className) == 0) return child;
    throw std::runtime_error(std::string("the main window has no ") + className);
}

// The program's WinMain on its own thread over a TimedDisplay, as a person starts it from
// the folder with its icon. Every measurement runs on the program's thread, between two
// waits for it to be idle, so the hand-over between the threads is never inside a timing.
class RunningProgram {
  public:
    // `scale` device pixels for each 96-dpi pixel: 2 draws as on a 192-dpi screen.
    explicit RunningProgram(platform::DeviceScale scale = 1)
        : RunningProgram(std::make_unique<TimedDisplay>(scale)) {}

    // Runs `call` on the program's thread and waits until the program is idle again.
    void onGui(std::function<void()> call) { session_.onGui(std::move(call)); }

    void setEntry(const std::string& text) {
        onGui([&] { SetWindowTextA(edit_, text.c_str()); });
    }

    // Moves the pointer onto Submit and clicks it, all three events at once, from the
    // program's own thread.
    ClickTimes clickSubmit() {
        bench::Clock::time_point start;
        onGui([&] {
            judgeSeconds = 0;
            textSeconds = 0;
            display_->presentSeconds = 0;
            display_->presents = 0;
            timingClick = true;
            platform::Event event;
            event.surface = surface_;
            event.x = submitX_;
            event.y = submitY_;
            event.button = 1;
            for (platform::Event::Type type :
                 {platform::Event::Type::Motion, platform::Event::Type::ButtonDown,
                  platform::Event::Type::ButtonUp}) {
                event.type = type;
                display_->push(event);
            }
            // The click starts once the display holds it: waking this benchmark's thread,
            // which each push does, is the headless display's cost, not the layer's.
            start = bench::Clock::now();
        });
        timingClick = false;
        ClickTimes times;
        times.total = bench::secondsBetween(start, display_->lastPresent);
        times.judge = judgeSeconds;
        times.text = textSeconds;
        times.present = display_->presentSeconds;
        times.presents = display_->presents;
        return times;
    }

    HWND mainWindow() const { return main_; }

  private:
    explicit RunningProgram(std::unique_ptr<TimedDisplay> display)
        : display_(display.get()), session_(harness::runProgram, "", std::move(display)) {
        onGui([this] {
            for (platform::Window* window : platform::allWindows()) {
                if (window->parent != nullptr || window->windowClass->name != "MyClass") continue;
                edit_ = childOfClass(window, "EDIT")->handle;
                platform::Window* button = childOfClass(window, "BUTTON");
                platform::Rect client = platform::clientInSurface(button);
                surface_ = platform::topLevelOf(button)->surface;
                // The display reports device pixels.
                platform::DeviceScale scale = display_->deviceScale();
                submitX_ = static_cast<int>(scale.edge((client.left + client.right) / 2));
                submitY_ = static_cast<int>(scale.edge((client.top + client.bottom) / 2));
                main_ = window->handle;
            }
        });
        if (main_ == nullptr) throw std::runtime_error("the program showed no main window");
    }

    TimedDisplay* display_;
    harness::Session session_;
    HWND main_ = nullptr;
    HWND edit_ = nullptr;
    platform::SurfaceId surface_ = 0;
    int submitX_ = 0;
    int submitY_ = 0;
};

std::string layerGoal(double layerSeconds, double totalSeconds) {
    bool met = layerSeconds < 0.10 * totalSeconds && layerSeconds < 100e-6;
    return met ? "goal < 10 % and < 100 us: met" : "goal < 10 % and < 100 us: NOT MET";
}

struct ClickSeries {
    std::vector<double> judge, layer, text, present, presents;
    void add(const ClickTimes& times) {
        judge.push_back(times.judge);
        layer.push_back(times.layer());
        text.push_back(times.text);
        present.push_back(times.present);
        presents.push_back(times.presents);
    }
};

void reportClicks(benchmark::State& state, const std::string& name, const ClickSeries& clicks,
                  double judgeSeconds) {
    const double layer = bench::median(clicks.layer);
    const double total = judgeSeconds + layer;
    state.counters["search_us"] = judgeSeconds * 1e6;
    state.counters["layer_us"] = layer * 1e6;
    state.counters["layer_pct"] = 100 * layer / total;
    state.counters["text_us"] = bench::median(clicks.text) * 1e6;
    state.counters["present_us"] = bench::median(clicks.present) * 1e6;
    state.counters["presents"] = bench::median(clicks.presents);
    bench::summarise("submission " + name + ": search, layer (per click)",
                     bench::format("%.1f us, %.1f us: layer %.1f %%", judgeSeconds * 1e6,
                                   layer * 1e6, 100 * layer / total),
                     layerGoal(layer, total));
    bench::summarise(
        "  " + name + " layer: text, present, dispatch and painting",
        bench::format("%.1f us, %.1f us, %.1f us", bench::median(clicks.text) * 1e6,
                      bench::median(clicks.present) * 1e6,
                      (layer - bench::median(clicks.text) - bench::median(clicks.present)) * 1e6));
}

// The layer's share of a click is the click less the time inside the outcome rule, both
// taken in the same click.
void submitCostliest(benchmark::State& state, platform::DeviceScale scale,
                     const std::string& name) {
    RunningProgram program(scale);
    program.setEntry("951848020");
    ClickSeries clicks;
    for (auto _ : state) {
        ClickTimes times = program.clickSubmit();
        state.SetIterationTime(times.total);
        clicks.add(times);
    }
    reportClicks(state, name, clicks, bench::median(clicks.judge));
}

void submitCostliestEntry(benchmark::State& state) {
    submitCostliest(state, 1, "951848020");
}
BENCHMARK(submitCostliestEntry)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same click drawn at twice the size, four times the pixels.
void submitCostliestEntryAtScale2(benchmark::State& state) {
    submitCostliest(state, 2, "951848020 at scale 2");
}
BENCHMARK(submitCostliestEntryAtScale2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// At 150 %, as a desktop at 144 dpi draws it: each edge placed by the rounding rule.
void submitCostliestEntryAtScale1_5(benchmark::State& state) {
    submitCostliest(state, platform::DeviceScale::fromUnits(180), "951848020 at scale 1.5");
}
BENCHMARK(submitCostliestEntryAtScale1_5)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every entry of the mix equally often; the search share is their mean.
void submitRandomMix(benchmark::State& state) {
    RunningProgram program;
    const std::vector<int> mix = bench::randomMix();
    ClickSeries clicks;
    std::size_t next = 0;
    for (auto _ : state) {
        program.setEntry(std::to_string(mix[next]));
        next = (next + 1) % mix.size();
        ClickTimes times = program.clickSubmit();
        state.SetIterationTime(times.total);
        clicks.add(times);
    }
    double judgeSum = 0;
    for (double judge : clicks.judge) judgeSum += judge;
    reportClicks(state, "random mix", clicks, judgeSum / static_cast<double>(clicks.judge.size()));
}
BENCHMARK(submitRandomMix)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2 * 256);

const char longestLine[] = "Highest Prime Is: 999999937";

// One TextOutA of the longest result line into the main window, on the program's thread.
void textOut(benchmark::State& state, bool coldCache, int scale = 1) {
    RunningProgram program(scale);
    std::vector<double> times;
    for (auto _ : state) {
        double seconds = 0;
        program.onGui([&] {
            HDC dc = GetDC(program.mainWindow());
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(189, 252, 251));
            // A first call, untimed, warms the processor's caches as the text drawn before it
            // in a click does; only the glyph cache is then emptied for the cold figure.
            TextOutA(dc, 80, 95, longestLine, static_cast<int>(sizeof longestLine - 1));
            if (coldCache) platform::Font::deviceFont(scale).dropGlyphs();
            bench::Clock::time_point start = bench::Clock::now();
            TextOutA(dc, 80, 95, longestLine, static_cast<int>(sizeof longestLine - 1));
            seconds = bench::secondsBetween(start, bench::Clock::now());
            ReleaseDC(program.mainWindow(), dc);
        });
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    state.counters["median_us"] = bench::median(times) * 1e6;
    std::string name = coldCache ? "TextOutA of the longest line, cold glyph cache"
                                 : "TextOutA of the longest line, warm glyph cache";
    if (scale != 1) name += bench::format(", scale %d", scale);
    bench::summarise(name, bench::format("%.1f us", bench::median(times) * 1e6));
}

void textOutWarmCache(benchmark::State& state) {
    textOut(state, false);
}
BENCHMARK(textOutWarmCache)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4000);

void textOutColdCache(benchmark::State& state) {
    textOut(state, true);
}
BENCHMARK(textOutColdCache)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

void textOutWarmCacheAtScale2(benchmark::State& state) {
    textOut(state, false, 2);
}
BENCHMARK(textOutWarmCacheAtScale2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4000);

void textOutColdCacheAtScale2(benchmark::State& state) {
    textOut(state, true, 2);
}
BENCHMARK(textOutColdCacheAtScale2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

}  // namespace
