// Holding the display backend the start-up or a test installed.
#include "backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

}  // namespace

Backend& backend() {
    std::unique_ptr<Backend>& backend = current();
    if (!backend) {
        std::fprintf(stderr, "loQuarn: no display is open\n");
        std::exit(1);
    }
    return *backend;
}

void installBackend(std::unique_ptr<Backend> backend) {
    current() = std::move(backend);
}

std::unique_ptr<Backend> removeBackend() {
    return std::move(current());
}

}  // namespace platform
