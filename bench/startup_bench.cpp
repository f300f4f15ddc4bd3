// Start-up and memory of the program's own process as users have it: on X11 alone (a private
// Xvfb), under a window manager (IceWM), with a session bus and an accessibility bus, with a
// session bus alone, and on Wayland (a headless sway). Each setting has its own floor, a
// bare C program that maps a window of the program's size and fills one rectangle, run in
// the same interleaved rounds. From the process's start to its first frame on the screen;
// the watchers' own delay, taken off; the peak resident size and the shared libraries at the
// first frame and once started, and on X11 the peak half a second after the start; the
// shares of the font and the input method; the peak after 10,000 Submits.
// LOQUARN_BENCH_OTHER_PROGRAM may name another build's loQuarn, run in the same rounds beside
// this one, so that a change is measured before and after under the same load; the
// rounds are LOQUARN_BENCH_ROUNDS (20 without it).
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "child_process.h"
#include "frame_watcher.h"
#include "startup_displays.h"
#include "startup_memory.h"
#include "window_manager.h"
#include "xvfb.h"
#ifdef LOQUARN_BENCH_WAYLAND
#include "compositor.h"
#endif

namespace bench {

namespace {

// LOQUARN_BENCH_ROUNDS asks for more, where a small difference must stand out of the noise.
int startRounds() {
    const char* asked = std::getenv("LOQUARN_BENCH_ROUNDS");
    const int rounds = asked != nullptr ? std::atoi(asked) : 0;
    return rounds > 0 ? rounds : 20;
}
constexpr auto patience = std::chrono::seconds(30);
// The moment after the start at which the program's peak is held to its goal.
constexpr auto settled = std::chrono::milliseconds(500);
const char comparedName[] = "loQuarn, the other build";

// One program whose start-up is measured in one setting, and what each round showed.
struct Contender {
    std::string name;
    const char* path;
    const char* folder;
    bool readsSettledPeak = false;  // also reads the peak half a second after the start
    std::vector<double> seen;  // seconds from the fork to the first frame seen
    std::vector<double> atFrameMiB;
    std::vector<double> residentMiB;
    std::vector<double> settledMiB;
    std::vector<double> librariesAtFrame;
    std::vector<double> libraries;
};

// A desktop the start-up is measured on: its environment, how first frames are seen there,
// and its contenders, the bare floor first and the program second.
struct Setting {
    std::string name;
    std::vector<std::pair<std::string, std::string>> environment;  // an empty value unsets
    FrameWatcher* x11 = nullptr;
    SwayWatcher* wayland = nullptr;
    std::vector<Contender> contenders;
    bool timesItsFloorAlone = false;
    std::vector<double> floorAlone;
    double delay = 0;
};

void enter(const Setting& setting) {
    for (const auto& [name, value] : setting.environment) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

// One round's figures for one contender, kept only if the whole round succeeds.
struct Seen {
    double seconds = 0, atFrame = 0, resident = 0, settled = 0, librariesAtFrame = 0,
           libraries = 0;
};

bool runWatched(Setting& setting, const Contender& contender, Seen& seen) {
    enter(setting);
    if (setting.x11) setting.x11->drain();
    if (setting.wayland) setting.wayland->drain();
    ChildProcess child(contender.path, {}, contender.folder);
    Clock::time_point shown;
    const bool came = setting.x11 ? setting.x11->waitFirstFrame(shown) != 0
                                  : setting.wayland->waitFirstFrame(child.pid(), shown);
    if (!came) return false;
    seen.seconds = secondsBetween(child.started(), shown);
    seen.atFrame = static_cast<double>(statusKilobytes(child.pid(), "VmHWM")) / 1024;
    seen.librariesAtFrame = sharedLibraries(child.pid());
    // What the process holds once it is done starting, the work it put off past the first
    // frame included.
    waitAsleep(child.pid());
    seen.resident = static_cast<double>(statusKilobytes(child.pid(), "VmHWM")) / 1024;
    seen.libraries = sharedLibraries(child.pid());
    if (contender.readsSettledPeak) {
        std::this_thread::sleep_until(child.started() + settled);
        seen.settled = static_cast<double>(statusKilobytes(child.pid(), "VmHWM")) / 1024;
    }
    return true;
}

// The floor with nobody watching, timed by itself: the moment its first frame was taken by
// the display. Negative if it said nothing.
double runFloorAlone(Setting& setting) {
    enter(setting);
    if (setting.x11) setting.x11->drain();
    if (setting.wayland) setting.wayland->drain();
    ChildProcess child(setting.contenders.front().path, {"--report"}, "", true);
    const std::string line = child.readLine(Clock::now() + patience);
    if (line.empty()) return -1;
    const Clock::time_point drawn{std::chrono::nanoseconds(std::atoll(line.c_str()))};
    return secondsBetween(child.started(), drawn);
}

// Rounds of every run of every setting, in an order that turns each round, so that none
// always runs on a machine just woken up or just busy. A round counts only if every run
// of it showed a frame.
void measureRounds(std::vector<Setting>& settings) {
    struct Step {
        Setting* setting;
        int contender;  // -1: the floor timed alone
    };
    std::vector<Step> steps;
    for (Setting& setting : settings) {
        for (size_t i = 0; i < setting.contenders.size(); ++i)
            steps.push_back({&setting, static_cast<int>(i)});
        if (setting.timesItsFloorAlone) steps.push_back({&setting, -1});
    }
    const int rounds = startRounds();
    for (int round = 0; round < rounds; ++round) {
        std::vector<Seen> seen(steps.size());
        std::vector<double> alone(steps.size(), 0);
        bool complete = true;
        for (size_t turn = 0; turn < steps.size() && complete; ++turn) {
            const size_t which = (static_cast<size_t>(round) * 3 + turn) % steps.size();
            const Step& step = steps[which];
            if (step.contender < 0) {
                alone[which] = runFloorAlone(*step.setting);
                complete = alone[which] > 0;
            } else {
                complete = runWatched(*step.setting, step.setting->contenders[step.contender],
                                      seen[which]);
            }
        }
        if (!complete) continue;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].contender < 0) {
                steps[i].setting->floorAlone.push_back(alone[i]);
                continue;
            }
            Contender& contender = steps[i].setting->contenders[steps[i].contender];
            contender.seen.push_back(seen[i].seconds);
            contender.atFrameMiB.push_back(seen[i].atFrame);
            contender.residentMiB.push_back(seen[i].resident);
            contender.settledMiB.push_back(seen[i].settled);
            contender.librariesAtFrame.push_back(seen[i].librariesAtFrame);
            contender.libraries.push_back(seen[i].libraries);
        }
    }
}

// Each round's start-up against the same round's floor, both less the watcher's delay.
std::vector<double> ratios(const Contender& contender, const Contender& floor, double delay) {
    std::vector<double> result;
    for (std::size_t i = 0; i < contender.seen.size(); ++i)
        result.push_back((contender.seen[i] - delay) / (floor.seen[i] - delay));
    return result;
}

std::string ratioWithSpread(const std::vector<double>& values) {
    return format("%.2f x (middle half %.2f-%.2f)", median(values), quantile(values, 0.25),
                  quantile(values, 0.75));
}

double milliseconds(const Contender& contender, double delay) {
    return (median(contender.seen) - delay) * 1e3;
}

// Runs the start-up probe once and returns its figure in seconds, or a negative value.
double probe(const char* mode) {
    std::string command = std::string(LOQUARN_STARTUP_PROBE) + " " + mode;
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return -1;
    double microseconds = -1;
    if (std::fscanf(output, "%lf", &microseconds) != 1) microseconds = -1;
    pclose(output);
    return microseconds * 1e-6;
}

std::string settledPeak(const Contender& contender) {
    return contender.readsSettledPeak ? format("%8.1f MiB", median(contender.settledMiB))
                                      : format("%12s", "");
}

// The program's figures of a setting for the summary, under `name`: its ratio to the floor
// against `goal`, its memory and libraries.
void summariseProgram(const Setting& setting, const Contender& program, const std::string& name,
                      double goal) {
    const Contender& floor = setting.contenders[0];
    const std::vector<double> programRatios = ratios(program, floor, setting.delay);
    summarise(setting.name + ": bare floor, " + name,
              format("%.2f ms, %.2f ms", milliseconds(floor, setting.delay),
                     milliseconds(program, setting.delay)));
    summarise("  " + setting.name + ": " + name + " against the bare floor",
              ratioWithSpread(programRatios),
              median(programRatios) <= goal ? format("goal <= %.1f x: met", goal)
                                            : format("goal <= %.1f x: NOT MET", goal));
    const double atFrame = median(program.atFrameMiB);
    summarise("  " + setting.name + ": " + name + "'s memory and libraries",
              format("%.1f MiB and %.0f libraries at the first frame, %.1f MiB and %.0f started",
                     atFrame, median(program.librariesAtFrame), median(program.residentMiB),
                     median(program.libraries)),
              atFrame <= 6 ? "goal <= 6 MiB at the frame: met"
                           : "goal <= 6 MiB at the frame: NOT MET");
    if (program.readsSettledPeak) {
        const double peak = median(program.settledMiB);
        summarise("  " + setting.name + ": " + name + "'s peak 0.5 s after the start",
                  format("%.1f MiB", peak),
                  peak <= 6.5 ? "goal <= 6.5 MiB: met" : "goal <= 6.5 MiB: NOT MET");
    }
}

void reportSetting(Setting& setting, double goal, const Setting* compared) {
    const Contender& floor = setting.contenders[0];
    // The watcher's delay where the floor timed itself; below zero it is noise.
    if (setting.timesItsFloorAlone)
        setting.delay = std::max(0.0, median(floor.seen) - median(setting.floorAlone));
    std::printf("\n  %s (%zu rounds)\n", setting.name.c_str(), floor.seen.size());
    if (setting.timesItsFloorAlone)
        std::printf("    the watcher's delay: the floor watched %.2f ms, timing itself %.2f ms\n",
                    median(floor.seen) * 1e3, median(setting.floorAlone) * 1e3);
    std::printf("    %-36s%12s%12s%10s%12s%10s%12s\n", "", "first frame", "VmHWM then",
                "libraries", "started", "libraries", "at 0.5 s");
    for (const Contender& contender : setting.contenders) {
        std::string ratio;
        if (&contender != &floor)
            ratio = format("  %.2f x", median(ratios(contender, floor, setting.delay)));
        std::printf("    %-36s%9.2f ms%8.1f MiB%10.0f%8.1f MiB%10.0f%s%s\n",
                    contender.name.c_str(), milliseconds(contender, setting.delay),
                    median(contender.atFrameMiB), median(contender.librariesAtFrame),
                    median(contender.residentMiB), median(contender.libraries),
                    settledPeak(contender).c_str(), ratio.c_str());
    }
    summariseProgram(setting, setting.contenders[1], "loQuarn", goal);
    if (compared != nullptr) {
        const double added = milliseconds(setting.contenders[1], setting.delay) -
                             milliseconds(compared->contenders[1], compared->delay);
        summarise("  " + setting.name + ": loQuarn against " + compared->name,
                  format("%+.2f ms", added));
    }
    for (const Contender& contender : setting.contenders)
        if (contender.name == comparedName)
            summariseProgram(setting, contender, comparedName, goal);
}

// The shared libraries of an X11 start, each after those it needs, and when it is loaded.
struct LibraryCost {
    const char* name;
    const char* when;
    std::vector<double> microseconds, kilobytes;
};

std::vector<LibraryCost> x11Libraries() {
    const char* const program = "with the program";
    const char* const module = "with the X11 module";
    const char* const later = "when first used";
    return {{"libm.so.6", program, {}, {}},
            {"libz.so.1", program, {}, {}},
            {"libbrotlicommon.so.1", program, {}, {}},
            {"libbrotlidec.so.1", program, {}, {}},
            {"libpng16.so.16", program, {}, {}},
            {"libfreetype.so.6", program, {}, {}},
            {"libexpat.so.1", program, {}, {}},
            {"libfontconfig.so.1", program, {}, {}},
            {"libmd.so.0", module, {}, {}},
            {"libbsd.so.0", module, {}, {}},
            {"libXdmcp.so.6", module, {}, {}},
            {"libXau.so.6", module, {}, {}},
            {"libxcb.so.1", module, {}, {}},
            {"libX11.so.6", module, {}, {}},
            {LOQUARN_X11_MODULE, "the X11 module itself", {}, {}},
            {"libXext.so.6", later, {}, {}},
            {"libXrender.so.1", later, {}, {}},
            {"libXfixes.so.3", later, {}, {}},
            {"libXcursor.so.1", later, {}, {}},
            {"libXrandr.so.2", later, {}, {}}};
}

// Each library's own cost of loading, from fresh processes that load them all in order.
void reportLibraries() {
    std::vector<LibraryCost> libraries = x11Libraries();
    std::string command = LOQUARN_LIBRARY_PROBE;
    for (const LibraryCost& library : libraries) command += std::string(" ") + library.name;
    for (int run = 0; run < 9; ++run) {
        FILE* output = popen(command.c_str(), "r");
        if (output == nullptr) return;
        char name[4096];
        double microseconds = 0, kilobytes = 0;
        for (LibraryCost& library : libraries) {
            if (std::fscanf(output, "%4095s %lf %lf", name, &microseconds, &kilobytes) != 3) break;
            library.microseconds.push_back(microseconds);
            library.kilobytes.push_back(kilobytes);
        }
        pclose(output);
    }
    std::printf("\n  each library's own cost of loading (medians of 9 fresh processes)\n");
    std::printf("    %-24s%-24s%10s%12s\n", "library", "loaded", "time", "resident");
    double before = 0, beforeKilobytes = 0, deferred = 0, deferredKilobytes = 0;
    for (const LibraryCost& library : libraries) {
        if (library.microseconds.empty()) continue;
        std::string name = library.name;
        name = name.substr(name.rfind('/') + 1);
        const double microseconds = median(library.microseconds);
        const double kilobytes = median(library.kilobytes);
        std::printf("    %-24s%-24s%7.0f us%8.0f KiB\n", name.c_str(), library.when, microseconds,
                    kilobytes);
        const bool later = std::string(library.when) == "when first used";
        (later ? deferred : before) += microseconds;
        (later ? deferredKilobytes : beforeKilobytes) += kilobytes;
    }
    summarise("  X11 start: loading the libraries before the first frame, those put off",
              format("%.0f us and %.0f KiB, %.0f us and %.0f KiB", before, beforeKilobytes,
                     deferred, deferredKilobytes));
}

void reportProbes() {
    std::vector<double> face, whole, font, inputMethod, accessibility;
    for (int run = 0; run < 5; ++run) {
        face.push_back(probe("face"));
        whole.push_back(probe("whole-configuration"));
        font.push_back(probe("font"));
        inputMethod.push_back(probe("input-method"));
        accessibility.push_back(probe("accessibility"));
    }
    std::printf(
        "\n  of loQuarn's start: the default font %.2f ms, of it fontconfig finding the "
        "face %.2f ms (through the whole configuration %.2f ms)\n",
        median(font) * 1e3, median(face) * 1e3, median(whole) * 1e3);
    std::printf(
        "  after the first frame: the X input method %.2f ms, the look for an "
        "accessibility bus with none %.1f us\n",
        median(inputMethod) * 1e3, median(accessibility) * 1e6);
    summarise("  of loQuarn's start: the font (finding the face)",
              format("%.2f ms (%.2f ms; the whole configuration %.2f ms)", median(font) * 1e3,
                     median(face) * 1e3, median(whole) * 1e3));
    summarise("  after the first frame: the X input method, the look for a bus with none",
              format("%.2f ms, %.1f us", median(inputMethod) * 1e3, median(accessibility) * 1e6));
}

Contender contender(const std::string& name, const char* path, const char* folder = "") {
    Contender result;
    result.name = name;
    result.path = path;
    result.folder = folder;
    return result;
}

// The environment every setting starts from: no display, bus or backend of the bench's own.
std::vector<std::pair<std::string, std::string>> cleared() {
    std::vector<std::pair<std::string, std::string>> environment;
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS",
          "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "LOQUARN_BACKEND", "LOQUARN_SCALE"})
        environment.emplace_back(name, "");
    return environment;
}

void set(std::vector<std::pair<std::string, std::string>>& environment, const std::string& name,
         const std::string& value) {
    for (auto& entry : environment)
        if (entry.first == name) entry.second = value;
}

}  // namespace

void measureStartUpAndMemory() {
    std::printf("\nStart-up and memory: the program's process as users start it\n");
    std::string error;
    x11test::Xvfb bare, managed;
    if (!bare.start(error) || !managed.start(error)) {
        std::printf("  skipped: %s\n", error.c_str());
        summarise("start-up", "skipped: " + error);
        return;
    }
    x11test::WindowManager iceWm(x11test::WindowManager::Kind::IceWm);
    const bool withManager = iceWm.start(managed.display(), error);
    if (!withManager) std::printf("  no IceWM: %s\n", error.c_str());
    FrameWatcher bareWatcher(bare.display()), managedWatcher(managed.display());
    if (!bareWatcher.ready() || !managedWatcher.ready()) {
        std::printf("  skipped: no DAMAGE and MIT-SHM client\n");
        summarise("start-up", "skipped: no DAMAGE and MIT-SHM client");
        return;
    }
    // A runtime folder with no bus in it, for the settings without a session bus.
    char empty[] = "/tmp/loquarn-bench-runtime-XXXXXX";
    const std::string noBus = mkdtemp(empty) != nullptr ? empty : "/nonexistent";
    SessionBus accessibilityBus(true), sessionBus(false);

    std::vector<Setting> settings;
    auto x11Setting = [&](const std::string& name, FrameWatcher& watcher,
                          const std::string& display, const std::string& runtime,
                          const std::string& bus) {
        Setting setting;
        setting.name = name;
        setting.environment = cleared();
        set(setting.environment, "DISPLAY", display);
        set(setting.environment, "XDG_RUNTIME_DIR", runtime);
        set(setting.environment, "DBUS_SESSION_BUS_ADDRESS", bus);
        setting.x11 = &watcher;
        setting.contenders = {contender("bare floor (C, one rectangle)", LOQUARN_BARE_FLOOR_X11),
                              contender("loQuarn", LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR)};
        return setting;
    };
    settings.push_back(x11Setting("X11, no manager", bareWatcher, bare.display(), noBus, ""));
    settings.back().timesItsFloorAlone = true;
    settings.back().contenders.push_back(
        contender("Xlib floor (C++, server font)", LOQUARN_XLIB_FLOOR));
    settings.back().contenders.push_back(contender("Xlib + Xft peer", LOQUARN_XFT_PEER));
    // The same start at 150 %, as a desktop at 144 dpi asks for it.
    settings.push_back(
        x11Setting("X11, no manager, at 150 %", bareWatcher, bare.display(), noBus, ""));
    set(settings.back().environment, "LOQUARN_SCALE", "1.5");
    if (withManager) {
        settings.push_back(
            x11Setting("X11 under IceWM", managedWatcher, managed.display(), noBus, ""));
        settings.back().timesItsFloorAlone = true;
    }
    if (accessibilityBus.ready())
        settings.push_back(x11Setting("X11, session and accessibility bus", bareWatcher,
                                      bare.display(), accessibilityBus.runtimeFolder(),
                                      accessibilityBus.address()));
    if (sessionBus.ready())
        settings.push_back(x11Setting("X11, session bus only", bareWatcher, bare.display(),
                                      sessionBus.runtimeFolder(), sessionBus.address()));
#ifdef LOQUARN_BENCH_WAYLAND
    wltest::Compositor sway(wltest::Compositor::Kind::Sway);
    std::unique_ptr<SwayWatcher> swayWatcher;
    if (sway.start(error)) {
        Setting setting;
        setting.name = "Wayland, headless sway";
        setting.environment = cleared();
        for (const std::string& entry : sway.clientSettings()) {
            const size_t equals = entry.find('=');
            set(setting.environment, entry.substr(0, equals), entry.substr(equals + 1));
        }
        enter(setting);
        swayWatcher = std::make_unique<SwayWatcher>();
        setting.wayland = swayWatcher.get();
        setting.timesItsFloorAlone = true;
        setting.contenders = {
            contender("bare floor (C, one wl_shm buffer)", LOQUARN_BARE_FLOOR_WAYLAND),
            contender("loQuarn", LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR)};
        // A first window seen through the watcher: it has subscribed.
        Seen warmUp;
        if (swayWatcher->ready() && runWatched(setting, setting.contenders.front(), warmUp)) {
            settings.push_back(std::move(setting));
        } else {
            std::printf("  no Wayland figures: sway reported no window\n");
        }
    } else {
        std::printf("  no Wayland figures: %s\n", error.c_str());
    }
#endif

    // The program's contenders: this build, and another one to compare it with.
    const char* comparedBuild = std::getenv("LOQUARN_BENCH_OTHER_PROGRAM");
    for (Setting& setting : settings) {
        if (comparedBuild != nullptr && *comparedBuild != '\0')
            setting.contenders.insert(setting.contenders.begin() + 2,
                                      contender(comparedName, comparedBuild, LOQUARN_RESOURCE_DIR));
        if (setting.name.rfind("X11, no", 0) != 0) continue;
        for (Contender& each : setting.contenders)
            each.readsSettledPeak = each.path == std::string(LOQUARN_PROGRAM) ||
                                    each.name == comparedName;
    }

    measureRounds(settings);
    const Setting* noManager = &settings.front();
    for (Setting& setting : settings) {
        if (setting.contenders.front().seen.empty()) {
            std::printf("\n  %s: no round showed every first frame\n", setting.name.c_str());
            summarise(setting.name, "FAILED: no first frame seen");
            continue;
        }
        const bool withBus =
            !setting.environment.empty() &&
            std::any_of(
                setting.environment.begin(), setting.environment.end(), [](const auto& entry) {
                    return entry.first == "DBUS_SESSION_BUS_ADDRESS" && !entry.second.empty();
                });
        // The bus settings run on the bare server: their watcher's delay is its.
        if (withBus) setting.delay = noManager->delay;
        const double goal = setting.name.rfind("X11, no", 0) == 0 ? 2.0 : withBus ? 2.3 : 2.5;
        reportSetting(setting, goal, withBus ? noManager : nullptr);
    }
    enter(settings.front());
    reportProbes();
    reportLibraries();

    enter(settings.front());
    MemoryRun memory = measureMemory(bareWatcher, LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR);
    rmdir(noBus.c_str());
    if (!memory.done) {
        std::printf("  memory: the run of Submits did not finish\n");
        summarise("peak resident size after 10,000 Submits", "FAILED: the run did not finish");
        return;
    }
    std::printf("  peak resident size after %d submissions  %.1f MiB  (CPU %.0f us each)\n",
                memory.submissions, static_cast<double>(memory.residentPeak) / 1024,
                memory.cpuPerSubmission * 1e6);
    summarise("peak resident size after 10,000 Submits",
              format("%.1f MiB", static_cast<double>(memory.residentPeak) / 1024));
}

}  // namespace bench
