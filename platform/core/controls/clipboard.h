// Cut and paste for the controls: the display's clipboard and primary selection.
#pragma once

#include <string>

namespace platform {

void setClipboardText(const std::string& text);
bool clipboardText(std::string& text);
// The primary selection: what is selected now, pasted with the middle button on X11.
void setPrimarySelection(const std::string& text);
bool primarySelection(std::string& text);

}  // namespace platform
