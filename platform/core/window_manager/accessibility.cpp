// The hooks a screen reader's accessible tree installs.
#include "accessibility_core.h"

namespace platform {
namespace a11y {

namespace {

const Hooks* installed = nullptr;

}  // namespace

void setHooks(const Hooks* hooks) {
    installed = hooks;
}

const Hooks* hooks() {
    return installed;
}

}  // namespace a11y
}  // namespace platform
