// The program's main window used as a person would: type, click Submit, look at the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "font.h"
#include "harness.h"
#include "scale.h"
#include "window.h"

namespace {

const COLORREF background = RGB(189, 252, 251);
// The background as the display stores it, red highest: 189, 252, 251 are 0xBD, 0xFC, 0xFB.
const platform::Pixel backgroundPixel = 0xBDFCFB;
const char prompt[] = "Display the highest prime less than or equal to:";
const int resultY = 95;
// The trailing spaces are part of the line. expectedBand compares the whole string to recognise
// this outcome, so they must match exactly.
const char notNumeric[] = "Entry Not Numeric                ";

// The band of the client area the result line occupies.
platform::Rect resultBand(int clientWidth) {
    // Measured with the default font, so the band is in 96-dpi units; callers scale it to device
    // pixels.
    int height = platform::Font::defaultFont().metrics().height;
    return {0, resultY, clientWidth, resultY + height};
}

// The result band as the program should leave it: its blank run, then its line, drawn
// at the device scale where the band lies on the surface, `clientTop` below its top: at a
// fractional scale where a 96-dpi edge falls decides its device pixels.
platform::Pixmap expectedBand(int clientWidth, const std::string& line,
                              platform::DeviceScale scale = 1, int clientTop = 0) {
    platform::Rect band = resultBand(clientWidth).offset(0, clientTop);
    // This outcome has its own layout: 40 blanks from x 75 and the line from 85, where the others
    // have 50 blanks from 70 and the line from 80.
    bool isNotNumeric = line == notNumeric;
    std::string blanks(isNotNumeric ? 40 : 50, ' ');
    // The surface reaches down to the band's bottom, so the text is drawn at its true height and
    // not at the top of a small picture. At scale 1.5 a top of 95 falls on 142.5 and has to be
    // rounded, while 96 falls on 144 exactly.
    platform::Pixmap surface =
        harness::renderText(blanks, clientWidth, band.bottom, isNotNumeric ? 75 : 70, band.top,
                            RGB(0, 0, 0), background, scale);
    // Drawn second, over the blanks, in the order the program is expected to use.
    platform::Font::deviceFont(scale).draw(surface, {surface.bounds()}, isNotNumeric ? 85 : 80,
                                           band.top, line.data(), static_cast<int>(line.size()),
                                           0, backgroundPixel, true);
    return harness::crop(surface, platform::toDevice(band, scale));
}

// The program on a display of the given device scale: 1 as at 96 dpi, 2 as at 192 dpi,
// 1.5 as at 144 dpi.
class Program : public ::testing::Test {
  protected:
    // The default scale serves the plain tests; the parameterised fixtures pass their own.
    explicit Program(platform::DeviceScale scale = 1)
        : session(harness::runProgram, "", harness::scaledDisplay(scale)) {}

    // The members initialise in this order, and each needs the ones above it: the session starts
    // the program, the main window is found in it, and the two controls are found in the main
    // window.
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");

    std::string entryText() {
        // Far more than the nine characters the field accepts, so the text is not cut short.
        char text[32] = {};
        GetWindowTextA(edit, text, sizeof text);
        return text;
    }
    // Empties the field directly, then works as a person does: a click for the focus, the keys, a
    // click on Submit. An empty entry types nothing and submits the empty field.
    void submitEntry(const std::string& entry) {
        session.onGui([&] { SetWindowTextA(edit, ""); });
        session.click(edit, 5, 5);
        session.type(entry);
        session.click(submit, 40, 10);
    }
    // The result band as the display shows it.
    platform::Pixmap band() {
        platform::Rect client = session.clientArea(main);
        // The band is moved to its place on the surface first and scaled afterwards. expectedBand
        // keeps the same order, so both round their edges alike at fractional scales.
        return harness::crop(
            session.surfacePixels(session.surfaceOf(main)),
            platform::toDevice(resultBand(client.width()).offset(client.left, client.top),
                               session.scale()));
    }
    platform::Pixmap expected(const std::string& line) {
        platform::Rect client = session.clientArea(main);
        return expectedBand(client.width(), line, session.scale(), client.top);
    }
};

TEST_F(Program, OpensAsTheWindowItIsMeantToBe) {
    // Assertions, not expectations: the rest of the test uses these handles.
    ASSERT_NE(main, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(submit, nullptr);
    platform::HeadlessBackend::SurfaceState surface =
        session.display().surface(session.surfaceOf(main));
    EXPECT_EQ(surface.settings.title, "loQuarn");
    EXPECT_TRUE(surface.visible);
    EXPECT_FALSE(surface.maximizable);
    EXPECT_TRUE(surface.hasIcon);
    EXPECT_EQ(surface.icon.width, 175);
    EXPECT_EQ(surface.icon.height, 148);

    RECT frame, client;
    GetWindowRect(main, &frame);
    GetClientRect(main, &client);
    // The frame is 350 by 275 and the client area 334 by 216, which leaves 16 across for the side
    // borders and 59 down for the borders, the title and the menu bar.
    EXPECT_EQ(frame.left, 600);
    EXPECT_EQ(frame.top, 300);
    EXPECT_EQ(frame.right - frame.left, 350);
    EXPECT_EQ(frame.bottom - frame.top, 275);
    EXPECT_EQ(client.right, 334);
    EXPECT_EQ(client.bottom, 216);
    // Together these two styles make a window that can be resized by its border but not maximized.
    EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(GetWindowLongA(main, GWL_STYLE) & WS_THICKFRAME, 0);

    EXPECT_EQ(session.focus(), edit);
    // 1 is IDOK, the identifier of a dialog's default button.
    EXPECT_EQ(GetDlgCtrlID(submit), 1);

    // The prompt, black on the background, where the program draws it.
    platform::Pixmap pixels = session.clientPixels(main);
    int height = platform::Font::defaultFont().metrics().height;
    // Drawn 334 wide and one text line high, the same size as the crop at y 40, so the two pixel
    // lists match one to one.
    platform::Pixmap expected =
        harness::renderText(prompt, 334, height, 15, 0, RGB(0, 0, 0), background);
    EXPECT_EQ(harness::crop(pixels, {0, 40, 334, 40 + height}).pixels, expected.pixels);
    EXPECT_TRUE(harness::allPixels(pixels, resultBand(334), backgroundPixel));
}

// What is typed and the line it must produce.
struct EntryCase {
    const char* entry;
    const char* line;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << '"' << c.entry << "\" gives \"" << c.line << '"';
}

class Submission : public Program,
                   public ::testing::WithParamInterface<std::tuple<EntryCase, platform::DeviceScale>> {
  protected:
    // Program is constructed before the parameter interface, but GetParam is static and already
    // set, so the scale can be read here.
    Submission() : Program(std::get<1>(GetParam())) {}
};

TEST_P(Submission, ShowsTheOutcomeLineAndKeepsTheEntry) {
    const EntryCase& entry = std::get<0>(GetParam());
    submitEntry(entry.entry);
    // Compares the complete band and not just the text, so a stray pixel beside the line fails
    // too.
    EXPECT_EQ(band().pixels, expected(entry.line).pixels);
    EXPECT_EQ(session.focus(), edit);
    EXPECT_EQ(entryText(), entry.entry);
}

// Six entries at five scales make 30 tests. A fraction counts by its value, so 12.7 gives 11,
// while a trailing space makes "100 " not numeric. 999999999 is the largest number nine digits can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Entries, Submission,
    ::testing::Combine(::testing::Values(EntryCase{"100", "Highest Prime Is: 97"},
                                         EntryCase{"", notNumeric},
                                         EntryCase{"12.7", "Highest Prime Is: 11"},
                                         EntryCase{"100 ", notNumeric},
                                         EntryCase{"1", "Entry must be 2 or greater."},
                                         EntryCase{"999999999", "Highest Prime Is: 999999937"}),
                       ::testing::Values(harness::scaleOf(100), harness::scaleOf(200),
                                         harness::scaleOf(125), harness::scaleOf(150),
                                         harness::scaleOf(175))));

// Every ordered pair of the program's lines, at each device scale.
class Wipes : public Program, public ::testing::WithParamInterface<platform::DeviceScale> {
  protected:
    Wipes() : Program(GetParam()) {}
};

TEST_P(Wipes, EachLineWipesTheOneBefore) {
    // Read in step with the array below: entries[i] must leave lines[i]. All submissions go to one
    // window, so each line is drawn over the one before.
    const char* entries[] = {"999999999", "xyz", "999999999", "1", "2", "xyz", "1"};
    const char* lines[] = {"Highest Prime Is: 999999937", notNumeric,
                           "Highest Prime Is: 999999937", "Entry must be 2 or greater.",
                           "Highest Prime Is: 2",         notNumeric,
                           "Entry must be 2 or greater."};
    for (size_t i = 0; i < std::size(entries); ++i) {
        // The expected band is drawn afresh for each line, so anything left of the previous one
        // shows up as a difference.
        submitEntry(entries[i]);
        EXPECT_EQ(band().pixels, expected(lines[i]).pixels)
            << "after " << entries[i];
    }
}

TEST_P(Wipes, EveryOrderedPairOfLinesLeavesNoResidue) {
    // The longest and the shortest line of each outcome, each after each.
    const EntryCase cases[] = {{"999999999", "Highest Prime Is: 999999937"},
                               {"2", "Highest Prime Is: 2"},
                               {"1", "Entry must be 2 or greater."},
                               {"xyz", notNumeric}};
    for (const EntryCase& earlier : cases) {
        // Four cases give 16 pairs, including each line after itself.
        for (const EntryCase& later : cases) {
            submitEntry(earlier.entry);
            submitEntry(later.entry);
            // Checked after the second line only; the first is there to be wiped.
            EXPECT_EQ(band().pixels, expected(later.line).pixels)
                << earlier.entry << " then " << later.entry;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Wipes,
                         ::testing::Values(harness::scaleOf(100), harness::scaleOf(200),
                                           harness::scaleOf(125), harness::scaleOf(150),
                                           harness::scaleOf(175)),
                         [](const ::testing::TestParamInfo<platform::DeviceScale>& info) {
                             // Names each test by its scale instead of its index. GoogleTest takes
                             // only letters, digits and underscores in such a name.
                             return "Scale" + platform::scaleName(info.param);
                         });

TEST_F(Program, TheEntryTakesNineCharacters) {
    // Counted beforehand, so that only beeps caused by the typing matter.
    int beeps = session.display().beeps();
    // No click is needed first, as the field has the focus from the start. The tenth character is
    // the one refused.
    session.type("1234567890");
    EXPECT_EQ(entryText(), "123456789");
    EXPECT_GT(session.display().beeps(), beeps);
}

TEST_F(Program, EnterAndTabDoNotSubmit) {
    session.type("100");
    session.key(VK_RETURN);
    session.key(VK_TAB);
    // A submitted 100 would have put a line here, so an empty band shows that neither key pressed
    // the button.
    EXPECT_TRUE(harness::allPixels(session.clientPixels(main), resultBand(334), backgroundPixel));
}

TEST_F(Program, RestoringRepaintsThePromptButLosesTheResult) {
    submitEntry("100");
    session.minimizeAndRestore(main);
    // The prompt is part of every repaint, while the result line is not and is gone once the
    // window is painted anew. The entry survives because the field holds its own text.
    platform::Pixmap pixels = session.clientPixels(main);
    EXPECT_TRUE(harness::allPixels(pixels, resultBand(334), backgroundPixel));
    int height = platform::Font::defaultFont().metrics().height;
    platform::Pixmap expected =
        harness::renderText(prompt, 334, height, 15, 0, RGB(0, 0, 0), background);
    EXPECT_EQ(harness::crop(pixels, {0, 40, 334, 40 + height}).pixels, expected.pixels);
    EXPECT_EQ(entryText(), "100");
}

TEST_F(Program, GrowingInvalidatesOnlyTheNewStrips) {
    submitEntry("100");
    platform::Pixmap before = band();
    platform::Rect content = session.clientArea(main);
    // The content height includes what lies above the client area, so the new height is built on
    // content.bottom, not on 216. Adding 40 and 30 takes the client from 334 by 216 to 374 by 246.
    session.resizeContent(main, 334 + 40, content.bottom + 30);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 374);
    EXPECT_EQ(client.bottom, 246);
    platform::Pixmap pixels = session.clientPixels(main);
    // The old part keeps the result line; the new strips show the background.
    EXPECT_EQ(harness::crop(pixels, resultBand(334)).pixels, before.pixels);
    // The strip to the right over the full new height, then the one below over the old width:
    // together they are the whole added area.
    EXPECT_TRUE(harness::allPixels(pixels, {334, 0, 374, 246}, backgroundPixel));
    EXPECT_TRUE(harness::allPixels(pixels, {0, 216, 334, 246}, backgroundPixel));

    // Shrinking invalidates nothing, so no paint cycle wipes the line.
    session.resizeContent(main, 300, content.bottom);
    // The window is now narrower than the saved band, so the band is cut to its first 300 columns
    // before the two are compared.
    EXPECT_EQ(harness::crop(session.clientPixels(main), resultBand(300)).pixels,
              harness::crop(before, {0, 0, 300, before.height}).pixels);
}

TEST_F(Program, ThePointerIsTheIBeamOverTheFieldAndTheArrowElsewhere) {
    struct Place {
        const char* name;
        HWND window;
        int x;
        int y;
        platform::PointerShape shape;
    };
    // The expected shape changes with every row, so a pointer that kept its last shape would fail
    // at the next place.
    const Place places[] = {
        {"field", edit, 20, 10, platform::PointerShape::IBeam},
        {"background", main, 20, 150, platform::PointerShape::Arrow},
        {"field's edge", edit, 0, 0, platform::PointerShape::IBeam},
        {"Submit", submit, 40, 10, platform::PointerShape::Arrow},
        {"field again", edit, 100, 5, platform::PointerShape::IBeam},
        {"menu bar", main, 10, -10, platform::PointerShape::Arrow},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        session.mouseMove(place.window, place.x, place.y);
        EXPECT_EQ(session.pointerShape(main), place.shape);
    }
}

// Whether Submit shows its hot face, the look it has while the pointer is over it.
bool submitLooksHot(harness::Session& session, HWND submit) {
    const platform::Pixel hotFace = 0xE5F1FB;
    platform::Pixmap button = session.clientPixels(submit);
    // One pixel near the left edge of the button decides, compared with the exact colour of the
    // hot face.
    return button.at(5, 10) == hotFace;
}

TEST_F(Program, LeavingTheWindowFromSubmitEndsItsHotLook) {
    session.mouseMove(submit, 40, 10);
    // Without this check, the one after leaving would also pass for a button that had never turned
    // hot.
    ASSERT_TRUE(submitLooksHot(session, submit));
    session.pointerLeaves(main);
    EXPECT_FALSE(submitLooksHot(session, submit));
    // Coming back must light the button again, so leaving may not block later moves.
    session.mouseMove(submit, 41, 10);
    EXPECT_TRUE(submitLooksHot(session, submit));
}

TEST_F(Program, ABoxOpenedOverSubmitEndsItsHotLook) {
    session.mouseMove(submit, 40, 10);
    ASSERT_TRUE(submitLooksHot(session, submit));
    // From the keyboard, so the pointer stays where it is: F10, to Help, open it, Help.
    session.key(VK_F10);
    session.key(VK_RIGHT);
    session.key(VK_DOWN);
    session.key(VK_RETURN);
    // "#32770" is the window class Windows gives its dialog boxes. The assertion makes sure that
    // the box is open before the button is judged.
    ASSERT_NE(session.findTopLevel("#32770"), nullptr);
    EXPECT_FALSE(submitLooksHot(session, submit));
    // Return answers the box, after which the focus must be back in the field.
    session.key(VK_RETURN);
    EXPECT_EQ(session.focus(), edit);
}

TEST_F(Program, TheCloseBoxEndsWithExitCodeZero) {
    session.requestClose(main);
    // The exit code is read only once the program has ended.
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

TEST_F(Program, AltF4EndsWithExitCodeZero) {
    session.key(VK_F4, platform::AltKey);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

TEST(ProgramWithoutIcon, StartsWithTheDefaultIcon) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char folder[] = "/tmp/loquarn-noicon-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    {
        // The new folder is empty, so the program finds no icon there. It must open its window all
        // the same, with no icon passed to the display.
        harness::Session session(harness::runProgram, folder);
        HWND main = session.mainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(session.display().surface(session.surfaceOf(main)).hasIcon);
        EXPECT_TRUE(IsWindowVisible(main));
    }
    // Runs after the block above has ended the session, so the program is finished with the
    // folder. rmdir removes a folder only when it is empty.
    rmdir(folder);
}

}  // namespace
