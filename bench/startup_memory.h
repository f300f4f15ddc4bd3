// The program's peak resident size after a long run of Submits on X11.
#pragma once

#include "frame_watcher.h"

namespace bench {

struct MemoryRun {
    bool done = false;
    long residentPeak = 0;  // kilobytes, the peak over the whole run
    double cpuPerSubmission = 0;
    int submissions = 0;
};

// Starts `program` in `folder` on the watcher's display, types an entry, clicks Submit
// 10,000 times and closes the window, all as X events that it handles in order; its peak
// resident size is the kernel's record at its exit.
MemoryRun measureMemory(FrameWatcher& watcher, const char* program, const char* folder);

}  // namespace bench
