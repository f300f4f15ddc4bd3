// The system window classes the layer provides, registered once when the layer starts.
#pragma once

namespace platform {

void registerEditClass();
void registerButtonClass();

}  // namespace platform
