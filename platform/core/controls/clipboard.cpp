// Cut and paste go to the display's selections.
#include "clipboard.h"

#include "backend.h"

namespace platform {

void setClipboardText(const std::string& text) {
    backend().setSelectionText(Selection::Clipboard, text);
}

// The text comes back through the parameter; the result is the backend's answer, passed on
// unchanged.
bool clipboardText(std::string& text) {
    return backend().selectionText(Selection::Clipboard, text);
}

// Goes to Selection::Primary, so merely selecting text issues no write to the clipboard.
void setPrimarySelection(const std::string& text) {
    backend().setSelectionText(Selection::Primary, text);
}

bool primarySelection(std::string& text) {
    return backend().selectionText(Selection::Primary, text);
}

}  // namespace platform
