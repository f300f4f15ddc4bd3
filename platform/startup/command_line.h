// What the process is started with, before any display is opened: its options and the
// settings it takes from the environment.
#pragma once

#include <optional>

namespace platform {

// Answers --help and --version on standard output, and refuses an unknown option on
// standard error, as GNU programs do; names on standard error, once each, a setting of the
// environment that holds a value out of range, whose default is then used. Returns the exit
// status when the process ends here (0, 1 when the answer could not be written, 2 for an
// unknown option), nothing when it goes on to open its window.
std::optional<int> handleCommandLine(int argc, char** argv);

}  // namespace platform
