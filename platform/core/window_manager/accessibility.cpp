// The hooks a screen reader's accessible tree installs.
#include "accessibility_core.h"

namespace platform {
namespace a11y {

namespace {

const Hooks* installed = nullptr;
void (*publishedListener)() = nullptr;

}  // namespace

void onAccessibilityBusPublished(void (*listener)()) {
    publishedListener = listener;
}

void accessibilityBusPublished() {
    if (publishedListener != nullptr) publishedListener();
}

void setHooks(const Hooks* hooks) {
    installed = hooks;
}

const Hooks* hooks() {
    return installed;
}

}  // namespace a11y
}  // namespace platform
