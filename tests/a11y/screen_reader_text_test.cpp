// A screen reader's text reaches the entry field only as typing and pasting would let it:
// a character Windows-1252 cannot hold, the five bytes it leaves undefined among them, puts
// no byte into the field.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "screen_reader_text.h"
#include "silent_bridge.h"
#include "text_codec.h"
#include "tree.h"

namespace {

using platform::a11y::NodeId;
using platform::a11y::Role;

using a11ytest::SilentBridge;

// An empty `kept` marks a refused character; the expected field text and the expected answers of
// both conversions are derived from it.
struct Character {
    const char* name;
    const char* utf8;
    const char* kept;  // what reaches the field, in Windows-1252
};

class ScreenReaderText : public ::testing::TestWithParam<Character> {};

TEST_P(ScreenReaderText, PutsIntoTheFieldOnlyWhatTypingAndPastingTake) {
    SilentBridge bridge;
    platform::a11y::attachBridge(&bridge);
    // The bridge is attached before the session exists and, as the earlier local, is destroyed
    // after it.
    harness::Session session;
    HWND edit = session.findChild(session.mainWindow(), "EDIT");
    // The digits show that only the character itself is lost: a refused one must leave "12". They
    // are joined at run time because a literal "\x802" would be read as one hex escape.
    const std::string given = std::string("1") + GetParam().utf8 + "2";
    const std::string kept = std::string("1") + GetParam().kept + "2";

    // Typing the character and pasting it refuse it exactly where the field gets nothing.
    const bool refused = std::string(GetParam().kept).empty();
    std::u32string typed;
    ASSERT_TRUE(platform::text::decodeUtf8(GetParam().utf8, typed));
    // A result of 0 stands for a character that has no byte in the code page.
    EXPECT_EQ(platform::text::windows1252FromCodePoint(typed.at(0)) == 0, refused);
    const std::string pasted = platform::text::windows1252FromUtf8(given);
    // In the converted paste a refused character shows up as a NUL byte, so this looks for one
    // instead of comparing with `kept`.
    EXPECT_EQ(pasted.find('\0') != std::string::npos, refused);

    bool inserted = false;
    session.onGui([&] {
        platform::a11y::Tree& tree = platform::a11y::accessibleTree();
        // Looked for exactly two levels below the root; 0 remains if no entry is there.
        NodeId entry = 0;
        for (NodeId frame : tree.children(tree.root()))
            for (NodeId child : tree.children(frame))
                if (tree.role(child) == Role::Entry) entry = child;
        int at = 0;
        inserted = tree.insertText(entry, at, platform::a11y::fromUtf8(given.c_str(), -1));
    });
    // Expected even for a refused character, since the digits around it still go in.
    EXPECT_TRUE(inserted);
    char field[16] = {};
    session.onGui([&] { GetWindowTextA(edit, field, sizeof field); });
    EXPECT_EQ(std::string(field), kept);
}

// ControlC1 and Euro belong together: code point 0x80 has to be refused although byte 0x80 exists
// in Windows-1252, where it is the euro sign.
INSTANTIATE_TEST_SUITE_P(Characters, ScreenReaderText,
                         ::testing::Values(Character{"Undefined81", "\xC2\x81", ""},
                                           Character{"Undefined8D", "\xC2\x8D", ""},
                                           Character{"Undefined8F", "\xC2\x8F", ""},
                                           Character{"Undefined90", "\xC2\x90", ""},
                                           Character{"Undefined9D", "\xC2\x9D", ""},
                                           Character{"ControlC1", "\xC2\x80", ""},
                                           Character{"OutsideTheCodePage", "\xE4\xB8\x80", ""},
                                           Character{"Euro", "\xE2\x82\xAC", "\x80"},
                                           Character{"ZWithCaron", "\xC5\xBD", "\x8E"},
                                           Character{"LatinE", "\xC3\xA9", "\xE9"}),
                         [](const ::testing::TestParamInfo<Character>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
