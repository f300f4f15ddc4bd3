// The information boxes: the program's Help and About boxes as a person sees and closes
// them, and MessageBoxA's rules seen from a window of our own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font.h"
#include "menu_driver.h"

// BoxCase stores the addresses of these two pointers, not their values, so the text is read while
// a test runs and not while the parameter lists are being built.
extern const char* help;
extern const char* about;

namespace {

constexpr int helpMenu = 1;
// Pixels are laid out as 0xRRGGBB: red is the byte at bit 16 and blue the lowest byte, which the
// icon check relies on.
constexpr platform::Pixel white = 0xFFFFFF;
constexpr platform::Pixel programBackground = 0xBDFCFB;

int lineHeight() {
    return platform::Font::defaultFont().metrics().height;
}

// Splits at "\n" and keeps empty lines in between: "a\n\nb" gives "a", "" and "b". A newline at
// the very end adds no further line, and an empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

HWND textOfBox(harness::Session& session, HWND box) {
    return session.findChild(box, menus::boxTextClass);
}

// The pixels of the box's text area, line by line, against the lines drawn on their own.
void expectLinesShown(harness::Session& session, HWND box, const std::vector<std::string>& lines) {
    HWND text = textOfBox(session, box);
    ASSERT_NE(text, nullptr);
    platform::Pixmap pixels = session.clientPixels(text);
    // The height must match exactly, so a line too many or too few fails here. It also keeps the
    // bands cropped below inside the picture.
    ASSERT_EQ(pixels.height, static_cast<int>(lines.size()) * lineHeight());
    for (size_t i = 0; i < lines.size(); ++i) {
        int top = static_cast<int>(i) * lineHeight();
        platform::Pixmap band = harness::crop(pixels, {0, top, pixels.width, top + lineHeight()});
        // The expected line is drawn at the full width of the text area, so the comparison also
        // covers the blank space to the right of the words.
        platform::Pixmap expected = harness::renderText(lines[i], pixels.width, lineHeight(), 0, 0,
                                                        RGB(0, 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(band.pixels, expected.pixels) << "line " << i << ": \"" << lines[i] << "\"";
        // An empty line is kept, and shows nothing.
        if (lines[i].empty()) {
            EXPECT_TRUE(harness::allPixels(band, band.bounds(), white));
        }
    }
}

class ProgramBoxes : public ::testing::Test {
  protected:
    // Members are initialised in the order they are declared, so the session has to stay first:
    // the three handles below are looked up in it. GoogleTest builds a new fixture, and with it a
    // new session, for every test.
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");

    // Item 0 opens Help and item 1 opens About. The result is null when no box appeared, so
    // callers assert on it before going on.
    HWND openBox(int item) {
        menus::choose(session, main, helpMenu, item);
        return session.findTopLevel(menus::boxClass);
    }
};

struct BoxCase {
    int item;
    const char* caption;
    // Points at the program's own pointer (help or about), which is why the tests dereference it
    // once more to get the text.
    const char* const* text;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.caption;
}

class InformationBox : public ProgramBoxes, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(InformationBox, ShowsItsCaptionTextAndIcon) {
    HWND box = openBox(GetParam().item);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(menus::textOf(box), GetParam().caption);
    // The window calls tell what the program believes; this state is what the display was told.
    // Title, kind, owner and visibility are checked here because the two could differ.
    platform::HeadlessBackend::SurfaceState surface =
        session.display().surface(session.surfaceOf(box));
    EXPECT_EQ(surface.settings.title, GetParam().caption);
    EXPECT_EQ(surface.settings.kind, platform::SurfaceKind::Dialog);
    EXPECT_EQ(surface.settings.owner, session.surfaceOf(main));
    EXPECT_TRUE(surface.visible);
    EXPECT_EQ(GetParent(box), main);

    HWND text = textOfBox(session, box);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(menus::textOf(text), *GetParam().text);
    expectLinesShown(session, box, linesOf(*GetParam().text));

    // The information icon: a blue disc with a white mark, left of the text.
    platform::Pixmap pixels = session.clientPixels(box);
    platform::Rect icon{24, 24, 56, 56};
    // Counts pixels with strong blue and little red; white has full red and so is left out. The
    // square holds 32 x 32 = 1024 pixels and a disc filling it about 800, so more than 500 leaves
    // room for the white mark and the smoothed edge.
    int blue = 0;
    for (int y = icon.top; y < icon.bottom; ++y)
        for (int x = icon.left; x < icon.right; ++x) {
            platform::Pixel p = pixels.at(x, y);
            if ((p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 80) ++blue;
        }
    EXPECT_GT(blue, 500);
    EXPECT_EQ(pixels.at(40, 46), white);  // the stem of the "i"
    EXPECT_EQ(pixels.at(40, 33), white);  // its dot
    EXPECT_NE(pixels.at(40, 36), white);  // the blue between them
    RECT textPlace;
    GetWindowRect(text, &textPlace);
    // A RECT begins with left and top, so its first half can be converted as a POINT. Left and top
    // then hold the screen position of the client area's corner, while right and bottom stay 0 and
    // are not used.
    RECT boxClient{0, 0, 0, 0};
    ClientToScreen(box, reinterpret_cast<POINT*>(&boxClient));
    // Subtracting the client corner turns the screen position into a box position, which must be
    // 56 or more to clear the icon.
    EXPECT_GE(textPlace.left - boxClient.left, icon.right);

    // One OK button, the default, with the focus.
    HWND ok = session.findChild(box, "BUTTON");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(menus::textOf(ok), "OK");
    // A plain push button has style value 0, so this bit is what tells the default button from an
    // ordinary one.
    EXPECT_NE(GetWindowLongA(ok, GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
    EXPECT_EQ(session.focus(), ok);
    EXPECT_EQ(GetActiveWindow(), box);

    if (GetParam().item == 1) menus::screenshot("box-about", session.clientPixels(box));
}

INSTANTIATE_TEST_SUITE_P(HelpMenu, InformationBox,
                         ::testing::Values(BoxCase{0, "Help", &help}, BoxCase{1, "About", &about}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                             // The caption becomes part of the test's name, where GoogleTest
                             // accepts only letters, digits and underscores.
                             return std::string(info.param.caption);
                         });

TEST_F(ProgramBoxes, TheHelpTextKeepsItsWordingAndLineBreaks) {
    HWND box = openBox(0);
    ASSERT_NE(box, nullptr);
    // The lines are written out here instead of being taken from help, so a change to the
    // program's text fails this test, down to the spelling. The other Help test would follow such
    // a change.
    expectLinesShown(
        session, box,
        {"loQuarn will display the highest", "prime less than or equal to", "the numeber entered.",
         "", "The maximum number of digits that can", "be entered is nine."});
}

TEST_F(ProgramBoxes, TheBoxIsCentredOverTheMainWindow) {
    HWND box = openBox(1);
    ASSERT_NE(box, nullptr);
    RECT owner, place;
    GetWindowRect(main, &owner);
    GetWindowRect(box, &place);
    // Left plus right is twice the centre, which avoids halves. With an owner from 0 to 400 and a
    // box 101 wide placed at 149 to 250, the sums are 400 and 399; a difference of 1 is the
    // rounding of an odd width.
    EXPECT_LE(std::abs((owner.left + owner.right) - (place.left + place.right)), 1);
    EXPECT_LE(std::abs((owner.top + owner.bottom) - (place.top + place.bottom)), 1);
}

TEST_F(ProgramBoxes, TheMainWindowTakesNoInputWhileTheBoxIsOpen) {
    // Typed before the box opens, to give the field a known content that the blocked input below
    // must leave alone.
    session.type("12");
    HWND box = openBox(0);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindowEnabled(main));
    // Taken after the box has opened, since opening rings the bell too and would otherwise satisfy
    // the check below.
    int beeps = session.display().beeps();

    // Input of four kinds is tried on the disabled window: a click in the field, digits, the
    // button and the menu bar.
    session.click(edit, 5, 5);
    session.type("345");
    session.click(submit, 40, 10);
    menus::clickBarItem(session, main, helpMenu);
    EXPECT_EQ(menus::textOf(edit), "12");
    platform::Pixmap client = session.clientPixels(main);
    // The answer is drawn in the band starting at y = 95. If it is still plain background, the
    // click on the button computed nothing.
    EXPECT_TRUE(
        harness::allPixels(client, {0, 95, client.width, 95 + lineHeight()}, programBackground));
    EXPECT_EQ(menus::openPopup(session), nullptr);
    EXPECT_GT(session.display().beeps(), beeps);
    EXPECT_EQ(session.findTopLevel(menus::boxClass), box);

    // The main window's paint cycle still runs.
    session.onGui([this] { InvalidateRect(main, nullptr, TRUE); });
    RECT update;
    EXPECT_FALSE(GetUpdateRect(main, &update, FALSE));
}

// A window manager that activates the disabled main window when it is clicked: the box
// takes the activation back, on the display too, and answers Return again.
TEST_F(ProgramBoxes, TheBoxTakesTheActivationBackFromItsDisabledOwner) {
    HWND box = openBox(0);
    ASSERT_NE(box, nullptr);
    platform::Event event;
    // The two events together play the window manager's part: the box loses the focus, then the
    // main window gets it.
    event.type = platform::Event::Type::FocusOut;
    event.surface = session.surfaceOf(box);
    session.display().push(event);
    event.type = platform::Event::Type::FocusIn;
    event.surface = session.surfaceOf(main);
    session.display().push(event);
    session.idle();
    EXPECT_EQ(GetActiveWindow(), box);
    // One request, for the box alone: a second would mean the two windows are contending for the
    // activation, and none would leave the display's focus on the main window.
    EXPECT_EQ(session.display().surface(session.surfaceOf(box)).activationsAsked, 1);
    EXPECT_EQ(session.display().surface(session.surfaceOf(main)).activationsAsked, 0);
    session.key(VK_RETURN);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(GetActiveWindow(), main);
    session.type("7");
    EXPECT_EQ(menus::textOf(edit), "7");
}

TEST_F(ProgramBoxes, EnterDismissesTheBoxAndTheMainWindowTakesInputAgain) {
    HWND box = openBox(1);
    ASSERT_NE(box, nullptr);
    session.key(VK_RETURN);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(session.findTopLevel(menus::boxClass), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_FALSE(session.finished());

    session.click(edit, 5, 5);
    session.type("100");
    session.click(submit, 40, 10);
    EXPECT_EQ(menus::textOf(edit), "100");
    platform::Pixmap client = session.clientPixels(main);
    // The counterpart of the check made while the box is open: here the button works, so something
    // must be drawn in the answer's band.
    EXPECT_FALSE(
        harness::allPixels(client, {0, 95, client.width, 95 + lineHeight()}, programBackground));
}

TEST_F(ProgramBoxes, TypingAfterEachBoxClosesLandsInTheField) {
    struct Way {
        const char* name;
        // Receives the box because the mouse and close-request ways need its handle; the key ways
        // ignore it and go to whatever has the focus.
        std::function<void(harness::Session&, HWND)> dismiss;
    };
    const Way ways[] = {
        {"Enter", [](harness::Session& s, HWND) { s.key(VK_RETURN); }},
        {"Escape", [](harness::Session& s, HWND) { s.key(VK_ESCAPE); }},
        {"OK", [](harness::Session& s, HWND box) { s.click(s.findChild(box, "BUTTON"), 10, 10); }},
        {"close box", [](harness::Session& s, HWND box) { s.requestClose(box); }},
    };
    // What the field should hold so far. It grows by one "1" per box closed, so after the third
    // box it is "111", and a lost or doubled keystroke shows up at once.
    std::string expected;
    for (int item : {0, 1})
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(item == 0 ? "Help, " : "About, ") + way.name);
            HWND box = openBox(item);
            ASSERT_NE(box, nullptr);
            way.dismiss(session, box);
            ASSERT_EQ(session.findTopLevel(menus::boxClass), nullptr);
            // The focus has to return to the field itself; activating the main window alone would
            // not make the typed digit land there.
            EXPECT_EQ(session.focus(), edit);
            session.type("1");
            expected += "1";
            EXPECT_EQ(menus::textOf(edit), expected.substr(0, 9));
            if (expected.size() == 9) {
                session.key('A', platform::ControlKey);
                session.key(VK_BACK);
                expected.clear();
            }
        }
}

TEST_F(ProgramBoxes, CtrlCCopiesTheBoxAsWindowsLaysItOut) {
    HWND box = openBox(0);
    ASSERT_NE(box, nullptr);
    session.key('C', platform::ControlKey);
    std::string copied;
    ASSERT_TRUE(session.display().selectionText(platform::Selection::Clipboard, copied));
    const std::string rule = "---------------------------\n";
    // The layout is rule, caption, rule, text, rule, button, rule, and the button's label is
    // followed by three spaces. The comparison is exact, so those spaces and the final newline
    // count.
    EXPECT_EQ(copied, rule + "Help\n" + rule + help + "\n" + rule + "OK   \n" + rule);
    // The box stays open, and Ctrl+Insert copies the same.
    EXPECT_EQ(session.findTopLevel(menus::boxClass), box);
    // Emptied first, so that the text left by Ctrl+C cannot pass for a copy made by Ctrl+Insert.
    session.display().setSelectionText(platform::Selection::Clipboard, "");
    session.key(VK_INSERT, platform::ControlKey);
    std::string again;
    session.display().selectionText(platform::Selection::Clipboard, again);
    EXPECT_EQ(again, copied);
    // C alone copies nothing and leaves the box open.
    session.display().setSelectionText(platform::Selection::Clipboard, "");
    session.key('C');
    session.display().selectionText(platform::Selection::Clipboard, again);
    EXPECT_EQ(again, "");
    EXPECT_EQ(session.findTopLevel(menus::boxClass), box);
}

TEST_F(ProgramBoxes, EachInformationBoxRingsTheBellOnceAsItOpens) {
    for (int item : {0, 1}) {
        // Counted anew before each box. One more ring is expected on opening, and the same number
        // after Return shows that closing is silent.
        int before = session.display().beeps();
        HWND box = openBox(item);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(session.display().beeps(), before + 1);
        session.key(VK_RETURN);
        EXPECT_EQ(session.display().beeps(), before + 1);
    }
}

TEST_F(ProgramBoxes, TheBoxesOpenAgainAfterBeingDismissed) {
    // Help comes up a second time after About, so the sequence covers reopening the same box as
    // well as switching to the other.
    for (int item : {0, 1, 0}) {
        HWND box = openBox(item);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(menus::textOf(box), item == 0 ? "Help" : "About");
        session.key(VK_RETURN);
        EXPECT_EQ(session.findTopLevel(menus::boxClass), nullptr);
    }
}

// MessageBoxA called by a program of our own, with the text, caption and type set here.
struct BoxCall {
    // The fields down to owner are settings read by boxMain; the ones after it are results that
    // boxMain fills in.
    std::string text = "Line one\nLine two";
    std::string caption = "Caption";
    UINT type = MB_OK | MB_ICONINFORMATION;
    RECT owner{400, 300, 800, 600};
    // MessageBoxA does not return -1, so this value means the call has not come back yet.
    int result = -1;
    bool ownerEnabledAfter = false;
    HWND activeAfter = nullptr;
    HWND ownerWindow = nullptr;
};
// Carries the settings to boxMain, which takes no arguments, and the results back to the tests. It
// must be filled before the session starts.
BoxCall call;

LRESULT CALLBACK ownerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Destroying the owner ends the program's message loop with exit code 0.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The program that OwnBox runs in its session. MessageBoxA does not return until the box is gone,
// so the lines after it run on dismissal; the message loop then keeps the program alive, and the
// tests can still examine its windows.
int boxMain() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ownerProcedure;
    windowClass.lpszClassName = "BoxOwner";
    RegisterClassA(&windowClass);
    // Stored before the box opens, because tests use the owner's handle while MessageBoxA is still
    // waiting.
    call.ownerWindow =
        CreateWindowExA(0, "BoxOwner", "Owner", WS_OVERLAPPEDWINDOW, call.owner.left,
                        call.owner.top, call.owner.right - call.owner.left,
                        call.owner.bottom - call.owner.top, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(call.ownerWindow, SW_SHOW);
    call.result = MessageBoxA(call.ownerWindow, call.text.c_str(), call.caption.c_str(), call.type);
    // Read straight after the return, before the message loop handles anything more, so these two
    // show the state in which MessageBoxA itself left the owner.
    call.ownerEnabledAfter = IsWindowEnabled(call.ownerWindow) != FALSE;
    call.activeAfter = GetActiveWindow();
    return harness::runMessageLoop();
}

class OwnBox : public ::testing::Test {
  protected:
    // Assigning the whole structure also resets the results of an earlier run. This has to come
    // before the session is created, since boxMain reads call as it starts.
    void open(const BoxCall& setup = BoxCall{}) {
        call = setup;
        session = std::make_unique<harness::Session>(boxMain);
        box = session->findTopLevel(menus::boxClass);
        ASSERT_NE(box, nullptr);
    }
    std::unique_ptr<harness::Session> session;
    HWND box = nullptr;
};

struct Dismissal {
    const char* name;
    // Performs one way of closing the box, given the session and the box's handle.
    std::function<void(harness::Session&, HWND)> act;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const Dismissal& c, std::ostream* os) {
    *os << c.name;
}

class Dismissing : public OwnBox, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(Dismissing, ReturnsOkAndGivesTheOwnerBackItsInput) {
    open();
    EXPECT_FALSE(IsWindowEnabled(call.ownerWindow));
    GetParam().act(*session, box);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(call.result, IDOK);
    EXPECT_TRUE(call.ownerEnabledAfter);
    EXPECT_EQ(call.activeAfter, call.ownerWindow);
    // Closing the box must not end the program: its own message loop is still running.
    EXPECT_FALSE(session->finished());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Dismissing,
    ::testing::Values(
        Dismissal{"Enter", [](harness::Session& s, HWND) { s.key(VK_RETURN); }},
        Dismissal{"Space", [](harness::Session& s, HWND) { s.key(VK_SPACE); }},
        Dismissal{"Escape", [](harness::Session& s, HWND) { s.key(VK_ESCAPE); }},
        Dismissal{"ClickOnOk", [](harness::Session& s,
                                  HWND box) { s.click(s.findChild(box, "BUTTON"), 10, 10); }},
        Dismissal{"CloseBox", [](harness::Session& s, HWND box) { s.requestClose(box); }},
        Dismissal{"AltF4", [](harness::Session& s, HWND) { s.key(VK_F4, platform::AltKey); }}),
    [](const ::testing::TestParamInfo<Dismissal>& info) { return std::string(info.param.name); });

TEST_F(OwnBox, OtherKeysAndClicksBesideTheButtonLeaveItOpen) {
    open();
    session->key('A');
    // With a single button, Tab has nowhere else to move the focus, and it must not press the
    // button either.
    session->key(VK_TAB);
    session->click(box, 5, 5);
    EXPECT_TRUE(IsWindow(box));
    // Still the initial value, so MessageBoxA is waiting and has not returned behind a box that
    // merely stayed visible.
    EXPECT_EQ(call.result, -1);
}

TEST_F(OwnBox, AQuitMessageEndsTheBoxAndReachesTheProgramsLoop) {
    open();
    // PostQuitMessage posts to the calling thread's queue, so it has to run on the GUI side. The
    // box's own loop meets the message first and must pass it on with its code, or the program's
    // loop would not end with 9.
    session->onGui([] { PostQuitMessage(9); });
    ASSERT_TRUE(session->waitFinished());
    EXPECT_EQ(session->exitCode(), 9);
    EXPECT_EQ(call.result, IDOK);
    EXPECT_TRUE(call.ownerEnabledAfter);
}

TEST_F(OwnBox, DestroyingTheOwnerTakesTheBoxWithIt) {
    open();
    // Windows destroys owned windows together with their owner, so the box goes too. The owner's
    // procedure then posts the quit message, which gives exit code 0.
    session->onGui([] { DestroyWindow(call.ownerWindow); });
    ASSERT_TRUE(session->waitFinished());
    EXPECT_EQ(session->exitCode(), 0);
    EXPECT_EQ(call.result, IDOK);
}

TEST_F(OwnBox, WithoutTheIconFlagTheTextStartsAtTheMargin) {
    BoxCall setup;
    setup.type = MB_OK;
    open(setup);
    RECT textPlace;
    GetWindowRect(session->findChild(box, menus::boxTextClass), &textPlace);
    POINT origin{0, 0};
    ClientToScreen(box, &origin);
    // This is the same 24 pixel margin at which the icon begins when there is one; with an icon
    // the text starts at 56 or further right.
    EXPECT_EQ(textPlace.left - origin.x, 24);
    platform::Pixmap pixels = session->clientPixels(box);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(pixels.at(x, y), white);
}

TEST_F(OwnBox, GrowsWithItsLongestLineAndItsLineCount) {
    BoxCall setup;
    setup.text = "short";
    open(setup);
    RECT small;
    GetClientRect(box, &small);
    // The first session must be gone before the second begins. The assignment in open would build
    // the new one while the old still existed.
    session.reset();

    setup.text = "a much longer line than the other one\n\n\nthird";
    open(setup);
    RECT big;
    GetClientRect(box, &big);
    EXPECT_GT(big.right, small.right);
    EXPECT_GE(big.bottom - small.bottom, 3 * lineHeight() - 32);
    expectLinesShown(*session, box, {"a much longer line than the other one", "", "", "third"});
}

TEST_F(OwnBox, VeryLongLinesWrapAtSpacesToStayOnTheScreen) {
    BoxCall setup;
    std::string words;
    // Gives "word0 word1 ... word119 end", which can be broken at spaces, while the run of 400 x's
    // below offers no space to break at.
    for (int i = 0; i < 120; ++i) words += "word" + std::to_string(i) + " ";
    words += "end";
    std::string unbroken(400, 'x');
    setup.text = words + "\n" + unbroken;
    open(setup);
    RECT place;
    GetWindowRect(box, &place);
    platform::Rect screen = platform::backend().screen();
    EXPECT_LE(place.right - place.left, screen.width());
    HWND text = session->findChild(box, menus::boxTextClass);
    RECT area;
    GetClientRect(text, &area);
    int lines = area.bottom / lineHeight();
    // The text has two lines of its own, and each must break at least once, which makes four or
    // more.
    EXPECT_GT(lines, 3);
    EXPECT_LE(area.right, screen.width() / 2);
    // Each shown line starts with a whole word, or goes on with the run that has no space.
    platform::Pixmap pixels = session->clientPixels(text);
    // Compares just the strip as wide as the given start, so whatever follows it on the line does
    // not matter.
    auto startsWith = [&](int top, const std::string& start) {
        int width =
            platform::Font::defaultFont().textWidth(start.data(), static_cast<int>(start.size()));
        platform::Pixmap expected =
            harness::renderText(start, width, lineHeight(), 0, 0, RGB(0, 0, 0), RGB(255, 255, 255));
        return harness::crop(pixels, {0, top, width, top + lineHeight()}).pixels == expected.pixels;
    };
    int wordLines = 0, runLines = 0;
    for (int i = 0; i < lines; ++i) {
        int top = i * lineHeight();
        // A break inside a word, such as "d57", or a space carried over to the new line would
        // match neither start. The last line may begin with "end".
        bool word = startsWith(top, "word") || startsWith(top, "end");
        // Four x's are required, so a leftover piece of the run shorter than that would not be
        // recognised.
        bool run = startsWith(top, "xxxx");
        EXPECT_TRUE(word || run) << "line " << i;
        wordLines += word;
        runLines += run;
    }
    // More than one line of each kind shows that the words and the unbroken run were both wrapped.
    EXPECT_GT(wordLines, 1);
    EXPECT_GT(runLines, 1);
}

TEST_F(OwnBox, StaysOnTheScreenWhenItsOwnerIsAtTheEdge) {
    BoxCall setup;
    // The owner's centre is at (1950, 1100), so a box simply centred on it may cross the right or
    // bottom edge and has to be moved back.
    setup.owner = RECT{1800, 1000, 2100, 1200};
    open(setup);
    RECT place;
    GetWindowRect(box, &place);
    platform::Rect screen = platform::backend().screen();
    EXPECT_LE(place.right, screen.right);
    EXPECT_LE(place.bottom, screen.bottom);
    // Moving the box back from the far edges must not push it out past the top left corner.
    EXPECT_GE(place.left, 0);
    EXPECT_GE(place.top, 0);
}

}  // namespace
