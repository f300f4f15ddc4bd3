// A wait source across a module boundary (display_module.h, accessibility_module.h), both
// ways: one side's WaitSource behind the C table, and the other side's C table seen as a
// WaitSource again. Whatever the source throws stays on the side it belongs to.
#pragma once

#include <algorithm>
#include <vector>

#include "backend.h"
#include "boundary_guard.h"
#include "display_module.h"

namespace platform {

// As many descriptors as a wait source may add to one wait; GLib's main context asks for a
// handful.
constexpr size_t waitSourceDescriptors = 64;

// This side's wait source behind the C table the other side calls; a failure is reported as
// `side`'s. Not copied: the table points at it.
class ExportedWaitSource {
  public:
    ExportedWaitSource(WaitSource& source, const char* side)
        : source_(source), side_(side), table_{this, prepare, dispatch} {}
    ExportedWaitSource(const ExportedWaitSource&) = delete;
    ExportedWaitSource& operator=(const ExportedWaitSource&) = delete;

    const LoquarnWaitSource& table() const { return table_; }

  private:
    static size_t prepare(void* context, pollfd* fds, size_t capacity, int* timeoutMs) noexcept {
        auto& self = *static_cast<ExportedWaitSource*>(context);
        return guarded(self.side_, "prepare", size_t{0}, [&] {
            std::vector<pollfd> wanted;
            self.source_.prepare(wanted, *timeoutMs);
            const size_t count = std::min({wanted.size(), capacity, waitSourceDescriptors});
            std::copy_n(wanted.begin(), count, fds);
            return count;
        });
    }
    static int dispatch(void* context, pollfd* fds, size_t count) noexcept {
        auto& self = *static_cast<ExportedWaitSource*>(context);
        return guarded(self.side_, "dispatch", 0,
                       [&] { return self.source_.dispatch(fds, count) ? 1 : 0; });
    }

    WaitSource& source_;
    const char* side_;
    LoquarnWaitSource table_;
};

// The other side's wait source, called through its C table, which throws nothing.
class ImportedWaitSource final : public WaitSource {
  public:
    explicit ImportedWaitSource(const LoquarnWaitSource& table) : table_(table) {}

    void prepare(std::vector<pollfd>& fds, int& timeoutMs) override {
        pollfd wanted[waitSourceDescriptors] = {};
        const size_t count =
            std::min(table_.prepare(table_.context, wanted, waitSourceDescriptors, &timeoutMs),
                     waitSourceDescriptors);
        fds.insert(fds.end(), wanted, wanted + count);
    }
    bool dispatch(pollfd* fds, size_t count) override {
        return table_.dispatch(table_.context, fds, count) != 0;
    }

  private:
    LoquarnWaitSource table_;
};

}  // namespace platform
