// The entry field as the program creates it, and the steps a person takes at the
// keyboard, shared by the EDIT control's tests.
#pragma once

#include <string>
#include <vector>

#include "control_host.h"

namespace controls::steps {

constexpr int editId = 7;
constexpr ControlSettings entryField{
    "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, {85, 65, 150, 20}, editId, 9};
// Where the control puts its text inside the client area.
constexpr int textLeft = 2;
constexpr int textTop = 1;

constexpr platform::Pixel white = 0xFFFFFF;
constexpr platform::Pixel black = 0x000000;
constexpr platform::Pixel highlight = 0x0078D7;  // RGB(0, 120, 215)

// One thing a person does at the keyboard: type some text, or press one key.
struct Step {
    std::string text;
    unsigned key = 0;
    unsigned modifiers = 0;
};
inline Step typed(const std::string& text) {
    return {text, 0, 0};
}
inline Step press(unsigned key, unsigned modifiers = 0) {
    return {"", key, modifiers};
}

inline void perform(harness::Session& session, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.key != 0)
            session.key(step.key, step.modifiers);
        else
            session.type(step.text);
    }
}

inline std::string clipboardOf(harness::Session& session) {
    std::string text;
    session.display().selectionText(platform::Selection::Clipboard, text);
    return text;
}

}  // namespace controls::steps
