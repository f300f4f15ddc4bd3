// The menu bar and its popup menus: the program's File and Help menus used with the mouse
// and the keyboard, and the menu rules a window relies on, seen from a window of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font.h"
#include "menu_driver.h"

namespace {

using menus::openPopup;

// Positions of the menus in the program's bar, counted from 0 at the left. They are what the menu
// driver and menuBarItemRect take as an index, so they must follow the order of the bar.
constexpr int fileMenu = 0;
constexpr int helpMenu = 1;

// Colours as 0xRRGGBB pixels. The bar draws an item in two different states: barOpen with
// barOpenBorder while its popup is showing, and barHot while it is only hovered or selected from
// the keyboard. The tests tell the states apart by these values alone.
constexpr platform::Pixel popupBackground = 0xF2F2F2;
constexpr platform::Pixel popupBorder = 0xCCCCCC;
constexpr platform::Pixel popupHot = 0x91C9F7;
constexpr platform::Pixel barOpen = 0xCCE8FF;
constexpr platform::Pixel barOpenBorder = 0x99D1FF;
constexpr platform::Pixel barHot = 0xE5F3FF;

// Both the crop of the real popup and the expected picture take their height from here, so the two
// stay the same size whatever the default font measures.
int textHeight() {
    return platform::Font::defaultFont().metrics().height;
}

// The pixels of one popup item's text, as the popup should draw it.
platform::Pixmap expectedItemText(const std::string& text, int width, platform::Pixel fill) {
    // A Pixel keeps red in its high byte and a COLORREF keeps it in the low one, so the channels
    // are taken apart and packed again. Grey 0xF2F2F2 would survive without this, but the hot fill
    // 0x91C9F7 has to become 0xF7C991.
    COLORREF background = RGB((fill >> 16) & 0xFF, (fill >> 8) & 0xFF, fill & 0xFF);
    return harness::renderText(text, width, textHeight(), platform::popupTextLeft, 0, RGB(0, 0, 0),
                               background);
}

// Centres a band one text line high in the item: were the item 22 high and the text 16, the band
// would start 3 below the item's top. It starts at column 0, so its columns match those of
// expectedItemText, and it stops two columns before the popup's right edge to leave the border
// out.
platform::Rect itemTextBand(int popupWidth, int index) {
    platform::Rect item = platform::popupItemRect(popupWidth, index);
    int top = item.top + (platform::popupItemHeight - textHeight()) / 2;
    return {0, top, popupWidth - 2, top + textHeight()};
}

// The part of an item's text band that lies on its fill, away from the popup's border.
platform::Pixmap textOnFill(const platform::Pixmap& pixels, const platform::Rect& band) {
    // The same crop is applied to the popup's picture and to the expected one. Both lose their
    // first two columns, so they stay aligned and equal in size: in a popup 120 wide the band is
    // 118 and each crop 116.
    return harness::crop(pixels, {band.left + 2, band.top, band.right, band.bottom});
}

// Members are initialised in the order they are declared: the session has to exist before its main
// window is looked up, and the main window before its children are. Keep that order when adding
// members.
class ProgramMenus : public ::testing::Test {
  protected:
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");
};

// One item of the File menu: its position in the popup, and its text, which serves both as the
// expected drawing and as the name of the test case.
struct EndingItem {
    int item;
    const char* text;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const EndingItem& c, std::ostream* os) {
    *os << c.text;
}

// ProgramMenus is already a testing::Test, so only the parameter interface is added here.
// TestWithParam would bring in a second Test base.
class EndingCommand : public ProgramMenus, public ::testing::WithParamInterface<EndingItem> {};

TEST_P(EndingCommand, EndsTheProgramWithExitCodeZero) {
    menus::clickBarItem(session, main, fileMenu);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    // The picture is taken before the item is clicked, because the click ends the program and its
    // windows go with it.
    platform::Pixmap pixels = session.clientPixels(popup);
    platform::Rect band = itemTextBand(pixels.width, GetParam().item);
    EXPECT_EQ(textOnFill(pixels, band).pixels,
              textOnFill(expectedItemText(GetParam().text, band.width(), popupBackground),
                         {0, 0, band.width(), band.height()})
                  .pixels);

    menus::clickPopupItem(session, GetParam().item);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(FileMenu, EndingCommand,
                         ::testing::Values(EndingItem{0, "Close"}, EndingItem{1, "Exit"}),
                         [](const ::testing::TestParamInfo<EndingItem>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, and names must be unique within the suite. An item text with
                             // a space or an ellipsis would need converting here.
                             return std::string(info.param.text);
                         });

TEST_F(ProgramMenus, TheHelpMenuOpensUnderItsBarItemWithItsItems) {
    menus::clickBarItem(session, main, helpMenu);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    platform::HeadlessBackend::SurfaceState surface =
        session.display().surface(session.surfaceOf(popup));
    EXPECT_EQ(surface.settings.kind, platform::SurfaceKind::Popup);
    EXPECT_EQ(surface.settings.owner, session.surfaceOf(main));
    // The menu does not take the activation or the focus from the window.
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(session.focus(), edit);

    // Its top-left corner is at the bar item's left edge, just under the bar.
    platform::Rect content = platform::contentRect(platform::findWindow(main));
    // This rectangle is relative to the window's surface, so the content origin is added before
    // comparing it with the popup's screen position. It is in 96-dpi units, and using it directly
    // on surface pixels further down relies on a session at that scale.
    platform::Rect item = platform::menuBarItemRect(main, helpMenu);
    RECT place;
    GetWindowRect(popup, &place);
    EXPECT_EQ(place.left, content.left + item.left);
    EXPECT_EQ(place.top, content.top + platform::menuBarHeight);
    // Two items of full height with the padding once above and once below. A separator is thinner
    // than an item and would change this sum.
    EXPECT_EQ(place.bottom - place.top, 2 * platform::popupPadding + 2 * platform::popupItemHeight);

    platform::Pixmap pixels = session.clientPixels(popup);
    int width = pixels.width;
    EXPECT_TRUE(harness::allPixels(pixels, {0, 0, width, 1}, popupBorder));
    EXPECT_TRUE(harness::allPixels(pixels, {0, 0, 1, pixels.height}, popupBorder));
    EXPECT_TRUE(
        harness::allPixels(pixels, {0, pixels.height - 1, width, pixels.height}, popupBorder));
    // A menu opened by a click has no hot item until the pointer reaches one, unlike a menu opened
    // from the keyboard, which starts with its first item hot.
    EXPECT_EQ(menus::hotPopupItem(session, popup), -1);
    const char* items[] = {"Help", "About"};
    for (int i = 0; i < 2; ++i) {
        platform::Rect band = itemTextBand(width, i);
        EXPECT_EQ(textOnFill(pixels, band).pixels,
                  textOnFill(expectedItemText(items[i], band.width(), popupBackground),
                             {0, 0, band.width(), band.height()})
                      .pixels)
            << items[i];
    }

    // The bar shows Help open, and File as it always is.
    platform::Pixmap bar = session.surfacePixels(session.surfaceOf(main));
    EXPECT_GT(harness::countPixels(bar, item, barOpenBorder), 0);
    EXPECT_GT(harness::countPixels(bar, item, barOpen), 0);
    platform::Rect file = platform::menuBarItemRect(main, fileMenu);
    EXPECT_EQ(harness::countPixels(bar, file, barOpen), 0);
    EXPECT_EQ(harness::countPixels(bar, file, barOpenBorder), 0);

    menus::screenshot("menu-help", session.screenPixels({main, popup}));
}

TEST_F(ProgramMenus, HoveringHighlightsTheItemUnderThePointer) {
    menus::clickBarItem(session, main, helpMenu);
    HWND popup = openPopup(session);
    menus::hoverPopupItem(session, 1);
    EXPECT_EQ(menus::hotPopupItem(session, popup), 1);
    // The hot item's text is drawn on the hot fill.
    platform::Pixmap pixels = session.clientPixels(popup);
    platform::Rect band = itemTextBand(pixels.width, 1);
    EXPECT_EQ(textOnFill(pixels, band).pixels,
              textOnFill(expectedItemText("About", band.width(), popupHot),
                         {0, 0, band.width(), band.height()})
                  .pixels);

    menus::hoverPopupItem(session, 0);
    EXPECT_EQ(menus::hotPopupItem(session, popup), 0);
    // Off the popup nothing is hot.
    session.mouseMove(main, 200, 150);
    EXPECT_EQ(menus::hotPopupItem(session, popup), -1);
}

TEST_F(ProgramMenus, TheBarShowsTheItemUnderThePointerAsHot) {
    const platform::Pixel hotFill = 0xE5F3FF;
    platform::Rect item = platform::menuBarItemRect(main, helpMenu);
    menus::hoverBarItem(session, main, helpMenu);
    platform::Pixmap bar = session.surfacePixels(session.surfaceOf(main));
    // More than half the item's area has to carry the hot colour: the text takes up some of the
    // rest, while a mere outline in that colour would not be enough to pass.
    EXPECT_GT(harness::countPixels(bar, item, hotFill), item.width() * item.height() / 2);
    EXPECT_EQ(openPopup(session), nullptr);

    session.mouseMove(main, 200, 150);
    bar = session.surfacePixels(session.surfaceOf(main));
    EXPECT_EQ(harness::countPixels(bar, item, hotFill), 0);
}

TEST_F(ProgramMenus, MovingAlongTheBarSwitchesPopups) {
    menus::clickBarItem(session, main, helpMenu);
    // No click is made here. With a menu already open, hovering over another bar item is enough to
    // switch to its popup, whereas with no menu open hovering only makes the item hot.
    menus::hoverBarItem(session, main, fileMenu);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    platform::Rect file = platform::menuBarItemRect(main, fileMenu);
    RECT place;
    GetWindowRect(popup, &place);
    EXPECT_EQ(place.left, platform::contentRect(platform::findWindow(main)).left + file.left);
    platform::Pixmap pixels = session.clientPixels(popup);
    platform::Rect band = itemTextBand(pixels.width, 0);
    EXPECT_EQ(textOnFill(pixels, band).pixels,
              textOnFill(expectedItemText("Close", band.width(), popupBackground),
                         {0, 0, band.width(), band.height()})
                  .pixels);
    // One popup at a time.
    int popups = 0;
    // Finding a popup by class yields a single handle, so it cannot show that the earlier one has
    // gone. Counting over all windows would give 2 if Help's popup were still there.
    for (platform::Window* window : platform::allWindows())
        if (window->windowClass->name == menus::popupClass) ++popups;
    EXPECT_EQ(popups, 1);

    // Item 1 of File is Exit, so the program ending shows that the popup now acts for File and not
    // for Help, whose item 1 is About.
    menus::clickPopupItem(session, 1);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

// After the menu has gone, the window takes keys and clicks again, and nothing was chosen.
void expectMenuClosedWithoutCommand(harness::Session& session, HWND main, HWND edit) {
    EXPECT_EQ(openPopup(session), nullptr);
    EXPECT_FALSE(session.finished());
    EXPECT_EQ(session.findTopLevel(menus::boxClass), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    platform::Pixmap bar = session.surfacePixels(session.surfaceOf(main));
    EXPECT_TRUE(harness::allPixels(bar, {0, 0, bar.width, 1}, 0xFFFFFF));
    EXPECT_EQ(harness::countPixels(bar, {0, 0, bar.width, platform::menuBarHeight}, barOpen), 0);
    // The text must come out as exactly 42, so a caller must not have typed anything into the
    // field beforehand.
    session.click(edit, 5, 5);
    session.type("42");
    EXPECT_EQ(menus::textOf(edit), "42");
}

struct EscapeCase {
    const char* name;
    bool byClick;     // Help opened with a click, else with F10, Right and Down
    unsigned reopen;  // the key that opens it again from the bar
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class EscapeFromAMenu : public ProgramMenus, public ::testing::WithParamInterface<EscapeCase> {};

// However the menu was opened, Escape closes it and leaves its bar item selected for the
// keyboard, as on Windows: Down or Return opens it again, and a second Escape leaves.
TEST_P(EscapeFromAMenu, BacksOutToTheBarThenLeaves) {
    if (GetParam().byClick) {
        menus::clickBarItem(session, main, helpMenu);
        // Moves the highlight to item 1, so that finding item 0 hot after reopening shows that the
        // menu starts afresh and does not keep its old highlight.
        menus::hoverPopupItem(session, 1);
    } else {
        // F10 selects File, Right moves the selection to Help and Down opens its popup, which is
        // the same menu that the click opens.
        for (unsigned key : {VK_F10, VK_RIGHT, VK_DOWN}) session.key(key);
    }
    ASSERT_NE(openPopup(session), nullptr);
    session.key(VK_ESCAPE);
    EXPECT_EQ(openPopup(session), nullptr);
    // The window still holds the capture although the popup has gone: the menu is still running,
    // with only the bar selected.
    EXPECT_EQ(GetCapture(), main);
    platform::Pixmap bar = session.surfacePixels(session.surfaceOf(main));
    platform::Rect help = platform::menuBarItemRect(main, helpMenu);
    EXPECT_GT(harness::countPixels(bar, help, barHot), 0);
    EXPECT_EQ(harness::countPixels(bar, help, barOpenBorder), 0);

    session.key(GetParam().reopen);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menus::hotPopupItem(session, popup), 0);
    // The first item's text identifies the menu. File's popup would begin with Close, so this
    // shows that the selection stayed on Help.
    EXPECT_EQ(menus::popupMenuShown(popup)->items.front().text, "Help");
    // The first Escape closes the reopened popup and the second leaves the bar. After only one,
    // the capture would still be held and the check that follows would fail.
    session.key(VK_ESCAPE);
    session.key(VK_ESCAPE);
    expectMenuClosedWithoutCommand(session, main, edit);
}

INSTANTIATE_TEST_SUITE_P(OpenedEitherWay, EscapeFromAMenu,
                         ::testing::Values(EscapeCase{"ClickThenDown", true, VK_DOWN},
                                           EscapeCase{"ClickThenReturn", true, VK_RETURN},
                                           EscapeCase{"KeysThenDown", false, VK_DOWN}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ProgramMenus, AClickElsewhereClosesTheMenuAndGoesNoFurther) {
    menus::clickBarItem(session, main, fileMenu);
    // A click that reached Submit would draw the outcome of the empty entry.
    session.click(submit, 40, 10);
    EXPECT_EQ(openPopup(session), nullptr);
    platform::Pixmap client = session.clientPixels(main);
    // The rows from 95 down, one text line high, are where the program draws its result. They hold
    // nothing but the window's background as long as Submit has not been pressed.
    EXPECT_TRUE(harness::allPixels(client, {0, 95, client.width, 95 + textHeight()}, 0xBDFCFB));
    expectMenuClosedWithoutCommand(session, main, edit);
}

TEST_F(ProgramMenus, ClickingTheOpenBarItemAgainClosesIt) {
    menus::clickBarItem(session, main, fileMenu);
    ASSERT_NE(openPopup(session), nullptr);
    // Unlike Escape, which stops at the bar, a second click on the open item leaves the menu in
    // one step, so the capture is expected to be free straight afterwards.
    menus::clickBarItem(session, main, fileMenu);
    expectMenuClosedWithoutCommand(session, main, edit);
}

TEST_F(ProgramMenus, F10ThenArrowsAndEnterReachTheAboutBox) {
    session.key(VK_F10);
    // F10 selects File without opening it.
    EXPECT_EQ(openPopup(session), nullptr);
    platform::Pixmap bar = session.surfacePixels(session.surfaceOf(main));
    platform::Rect file = platform::menuBarItemRect(main, fileMenu);
    EXPECT_GT(harness::countPixels(bar, file, barHot), 0);

    session.key(VK_RIGHT);
    // Return on a selected bar item opens its popup with item 0 hot. The Down that follows moves
    // to item 1, About, and the next Return chooses it.
    session.key(VK_RETURN);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menus::hotPopupItem(session, popup), 0);
    session.key(VK_DOWN);
    EXPECT_EQ(menus::hotPopupItem(session, popup), 1);
    session.key(VK_RETURN);
    EXPECT_EQ(openPopup(session), nullptr);
    HWND box = session.findTopLevel(menus::boxClass);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(menus::textOf(box), "About");
}

// The two outcomes are separate. A refused letter leaves an open popup open, but on the bar alone
// there is none to leave, so both flags can be false; a chosen item closes its popup.
struct LetterCase {
    const char* name;
    bool fieldMenu;               // the field's shortcut menu, opened with the Menu key
    std::vector<unsigned> opens;  // the keys before the letter, for the bar's menus
    unsigned letter;
    unsigned modifiers;
    bool chosen;     // Select All chosen, else the letter refused with one beep
    bool popupOpen;  // a popup still open after the letter
};

void PrintTo(const LetterCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuLetters : public ProgramMenus, public ::testing::WithParamInterface<LetterCase> {};

// The program's menu texts mark no access key, so on Windows a letter picks nothing in them:
// it goes to the window as WM_MENUCHAR, whose default answer beeps. The field's shortcut menu
// has access keys, which choose with or without Alt.
TEST_P(MenuLetters, ChooseByAccessKeyOrBeep) {
    const LetterCase& given = GetParam();
    // Three characters give Select All something to show: the selection then spans 3, while a
    // refused letter leaves just the caret, a span of 0.
    session.type("123");
    if (given.fieldMenu) session.key(VK_APPS);
    for (unsigned key : given.opens) session.key(key);
    // The count is taken after the menu has been opened, so only beeps from the letter onwards are
    // measured. The same base is used again at the end to show that the Escapes add none.
    int beeps = session.display().beeps();
    session.key(given.letter, given.modifiers);
    EXPECT_EQ(session.display().beeps() - beeps, given.chosen ? 0 : 1);
    EXPECT_EQ(openPopup(session) != nullptr, given.popupOpen);
    EXPECT_EQ(session.findTopLevel(menus::boxClass), nullptr);
    EXPECT_FALSE(session.finished());
    DWORD start = 0, end = 0;
    // The message is sent on the GUI thread and writes into these two locals through pointers, so
    // they have to outlive the call, and they are read only once onGui has returned.
    session.onGui([&] {
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
    });
    EXPECT_EQ(end - start, given.chosen ? 3u : 0u);
    // Escape, twice at most, leaves whatever stayed open.
    session.key(VK_ESCAPE);
    session.key(VK_ESCAPE);
    EXPECT_EQ(openPopup(session), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(session.display().beeps() - beeps, given.chosen ? 0 : 1);
}

// H and E are the first letters of Help and Exit and are still refused: an initial is no access
// key by itself. A is one in the field's menu, and each letter is tried there with and without
// Alt.
INSTANTIATE_TEST_SUITE_P(
    EveryMenu, MenuLetters,
    ::testing::Values(
        LetterCase{"BarLetter", false, {VK_F10}, 'H', 0, false, false},
        LetterCase{"BarMenuLetter", false, {VK_F10, VK_DOWN}, 'E', 0, false, true},
        LetterCase{
            "BarMenuAltLetter", false, {VK_F10, VK_DOWN}, 'E', platform::AltKey, false, true},
        LetterCase{"AltLetterOnTheWindow", false, {}, 'H', platform::AltKey, false, false},
        LetterCase{"FieldMenuAccessKey", true, {}, 'A', 0, true, false},
        LetterCase{"FieldMenuOtherLetter", true, {}, 'Q', 0, false, true},
        LetterCase{"FieldMenuAltAccessKey", true, {}, 'A', platform::AltKey, true, false},
        LetterCase{"FieldMenuAltOtherLetter", true, {}, 'Q', platform::AltKey, false, true}),
    [](const ::testing::TestParamInfo<LetterCase>& info) { return std::string(info.param.name); });

// A window of our own, to see the messages the menu sends and what it does with input.
struct Journal {
    // Messages in the order they arrived, with their parameters. The time and the pointer position
    // are left at zero, so do not test those.
    std::vector<MSG> messages;
    int paints = 0;
    // Has to be noted while WM_COMMAND is being handled: by the time a test looks, the popup would
    // be gone whichever came first.
    bool popupAtCommand = false;
};
Journal journal;

// Looks through all windows itself and needs no Session, so the window procedure can call it in
// the middle of a message.
bool popupExists() {
    for (platform::Window* window : platform::allWindows())
        if (window->windowClass->name == menus::popupClass) return true;
    return false;
}

// Recorded messages still go on to DefWindowProcA, so keeping the journal does not change how the
// window behaves. Only WM_COMMAND and WM_DESTROY are answered here.
LRESULT CALLBACK journalProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ENTERMENULOOP:
        case WM_EXITMENULOOP:
        case WM_INITMENU:
        case WM_INITMENUPOPUP:
        case WM_LBUTTONDOWN:
        case WM_KEYDOWN:
            journal.messages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
            break;
        case WM_COMMAND:
            journal.messages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
            journal.popupAtCommand = popupExists();
            return 0;
        case WM_PAINT:
            // Counts and then leaves the painting to DefWindowProcA, which validates the update
            // region. Returning 0 here instead would leave the region invalid and WM_PAINT would
            // keep coming.
            ++journal.paints;
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The values are distinct across all the menus, so the wParam of a WM_COMMAND is enough to tell
// which item was chosen.
enum Command { alpha = 101, beta = 102, gamma = 103, delta = 201, three = 301 };
HMENU journalBar = nullptr;
HMENU journalOne = nullptr;

// A bar of three items: One (Alpha, Beta, Gamma), Two (Delta) and Three, a plain command.
int journalMain() {
    // The journal is a global and outlives a session, so each run starts by emptying it. Otherwise
    // entries from an earlier test in the same process would be counted.
    journal = Journal{};
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = journalProcedure;
    windowClass.lpszClassName = "MenuJournal";
    windowClass.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
    RegisterClassA(&windowClass);
    journalBar = CreateMenu();
    journalOne = CreatePopupMenu();
    HMENU two = CreatePopupMenu();
    AppendMenuA(journalOne, MF_STRING, alpha, "Alpha");
    AppendMenuA(journalOne, MF_STRING, beta, "Beta");
    AppendMenuA(journalOne, MF_STRING, gamma, "Gamma");
    AppendMenuA(two, MF_STRING, delta, "Delta");
    // With MF_POPUP the third argument is the submenu's handle in place of a command id. Three is
    // added without the flag, so choosing it sends its id directly.
    AppendMenuA(journalBar, MF_POPUP, reinterpret_cast<UINT_PTR>(journalOne), "One");
    AppendMenuA(journalBar, MF_POPUP, reinterpret_cast<UINT_PTR>(two), "Two");
    AppendMenuA(journalBar, MF_STRING, three, "Three");
    HWND window = CreateWindowExA(0, "MenuJournal", "Journal", WS_OVERLAPPEDWINDOW, 200, 200, 400,
                                  300, nullptr, journalBar, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return harness::runMessageLoop();
}

// Gives the wParam of each matching entry: the item's id for a menu's WM_COMMAND, where the high
// word is 0, and the key for WM_KEYDOWN. For other messages the tests use only the number of
// entries.
std::vector<UINT> journalled(UINT message) {
    std::vector<UINT> found;
    for (const MSG& entry : journal.messages)
        if (entry.message == message) found.push_back(static_cast<UINT>(entry.wParam));
    return found;
}

class OwnMenus : public ::testing::Test {
  protected:
    harness::Session session{journalMain};
    HWND window = session.findTopLevel("MenuJournal");

    void clearJournal() {
        // Emptied on the GUI thread, where the window procedure adds its entries, so the two
        // cannot overlap.
        session.onGui([] { journal.messages.clear(); });
    }
    std::vector<UINT> commands() { return journalled(WM_COMMAND); }
};

TEST_F(OwnMenus, AChosenItemArrivesAsACommandOnceTheMenuHasClosed) {
    menus::choose(session, window, 0, 1);
    std::vector<UINT> order;
    for (const MSG& entry : journal.messages) order.push_back(entry.message);
    // The whole list is compared, so it also shows that neither of the two clicks came through as
    // WM_LBUTTONDOWN.
    EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                        WM_EXITMENULOOP, WM_COMMAND}));
    const MSG& init = journal.messages[1];
    EXPECT_EQ(reinterpret_cast<HMENU>(init.wParam), journalBar);
    const MSG& initPopup = journal.messages[2];
    EXPECT_EQ(reinterpret_cast<HMENU>(initPopup.wParam), journalOne);
    // The low word is the popup's position in the bar, here 0 for One, and FALSE in the high word
    // says that it is not the window's system menu.
    EXPECT_EQ(initPopup.lParam, MAKELPARAM(0, FALSE));
    const MSG& command = journal.messages[4];
    EXPECT_EQ(command.wParam, MAKEWPARAM(beta, 0));
    EXPECT_EQ(command.lParam, 0);
    EXPECT_FALSE(journal.popupAtCommand);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(OwnMenus, APlainBarItemIsACommandOfItsOwn) {
    menus::clickBarItem(session, window, 2);
    EXPECT_EQ(openPopup(session), nullptr);
    EXPECT_EQ(commands(), std::vector<UINT>{three});
}

TEST_F(OwnMenus, InputOutsideTheMenuDoesNotReachTheWindowWhileItIsOpen) {
    menus::clickBarItem(session, window, 0);
    // Drops what opening the menu recorded, so the checks below see only what the key and the
    // click cause.
    clearJournal();
    session.key('Q');  // no item's letter
    session.click(window, 100, 100);
    EXPECT_TRUE(journalled(WM_KEYDOWN).empty());
    EXPECT_TRUE(journalled(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(openPopup(session), nullptr);
    // The next click is the window's again.
    session.click(window, 100, 100);
    EXPECT_EQ(journalled(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(OwnMenus, WindowsKeepPaintingWhileTheMenuIsOpen) {
    menus::clickBarItem(session, window, 0);
    int paints = journal.paints;
    session.onGui([this] { InvalidateRect(window, nullptr, TRUE); });
    EXPECT_GT(journal.paints, paints);
    RECT update;
    // GetUpdateRect returns zero when nothing is left to repaint, so the window was not only sent
    // WM_PAINT but also validated while the menu stayed open.
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    EXPECT_NE(openPopup(session), nullptr);
}

TEST_F(OwnMenus, APopupStaysOnTheScreenNearItsCorner) {
    platform::Rect screen = platform::backend().screen();
    session.onGui(
        [&] { MoveWindow(window, screen.right - 60, screen.bottom - 100, 300, 200, TRUE); });
    menus::clickBarItem(session, window, 0);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    RECT place;
    GetWindowRect(popup, &place);
    EXPECT_EQ(place.right, screen.right);
    // No room below the bar: the popup opens above it.
    platform::Rect content = platform::contentRect(platform::findWindow(window));
    EXPECT_EQ(place.bottom, content.top);
    // Clicking the last item of the moved popup shows that clicks are matched to items at the
    // place where the popup really is.
    menus::clickPopupItem(session, 2);
    EXPECT_EQ(commands(), std::vector<UINT>{gamma});
}

TEST_F(OwnMenus, AQuitMessageEndsTheMenuAndReachesTheProgramsLoop) {
    menus::clickBarItem(session, window, 0);
    // The quit message is taken up while the menu is running its own loop, so it has to be passed
    // on for the program's loop to end too. The 7 sets it apart from the 0 posted on WM_DESTROY.
    session.onGui([] { PostQuitMessage(7); });
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 7);
}

TEST_F(OwnMenus, ClosingTheWindowWhileTheMenuIsOpenEndsBoth) {
    menus::clickBarItem(session, window, 0);
    session.requestClose(window);
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_TRUE(commands().empty());
}

// An empty list of commands means that the keys leave the menu without choosing anything.
struct KeyCase {
    const char* name;
    std::vector<unsigned> keys;
    std::vector<UINT> commands;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardMenus : public OwnMenus, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardMenus, ReachTheItemAsOnWindows) {
    for (unsigned key : GetParam().keys) session.key(key);
    EXPECT_EQ(commands(), GetParam().commands);
    // Whatever the keys, the menu has gone by the end of each sequence.
    EXPECT_EQ(openPopup(session), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(platform::findMenu(journalBar)->highlighted, -1);
    // Each time the menu was entered it must also have been left. A sequence that enters more than
    // once still has to balance.
    EXPECT_EQ(journalled(WM_ENTERMENULOOP).size(), journalled(WM_EXITMENULOOP).size());
}

// For example, in DownWrapsToTheFirst F10 selects One, the first Down opens it with Alpha hot, the
// next two reach Beta and Gamma, the fourth wraps to Alpha, and Return sends 101. In
// RightOpensTheNextPopup the popup of Two opens with Delta already hot, so a single Return is
// enough.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyboardMenus,
    ::testing::Values(
        KeyCase{"F10EnterEnter", {VK_F10, VK_RETURN, VK_RETURN}, {alpha}},
        KeyCase{"AltAloneOpensTheBar", {VK_MENU, VK_DOWN, VK_DOWN, VK_RETURN}, {beta}},
        KeyCase{"DownMovesToTheLast", {VK_F10, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {gamma}},
        KeyCase{"DownWrapsToTheFirst",
                {VK_F10, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
                {alpha}},
        KeyCase{"UpOpensAtTheLast", {VK_F10, VK_UP, VK_RETURN}, {gamma}},
        KeyCase{"UpWrapsToTheLast", {VK_F10, VK_DOWN, VK_UP, VK_RETURN}, {gamma}},
        KeyCase{"RightMovesAlongTheBar", {VK_F10, VK_RIGHT, VK_RETURN, VK_RETURN}, {delta}},
        KeyCase{"LeftWrapsToAPlainItem", {VK_F10, VK_LEFT, VK_RETURN}, {three}},
        KeyCase{"RightOpensTheNextPopup", {VK_F10, VK_DOWN, VK_RIGHT, VK_RETURN}, {delta}},
        KeyCase{"EscapeBacksOutToTheBar",
                {VK_F10, VK_DOWN, VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN},
                {delta}},
        KeyCase{"EscapeTwiceLeaves", {VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE}, {}},
        KeyCase{"F10AgainLeaves", {VK_F10, VK_F10}, {}},
        KeyCase{"AltAgainLeaves", {VK_F10, VK_DOWN, VK_MENU}, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(OwnMenus, KeysAfterTheMenuGoToTheWindowAgain) {
    session.key(VK_F10);
    session.key(VK_ESCAPE);
    // Cleared only after Escape has left the menu, so that nothing recorded for the two menu keys
    // can mix with the letter that follows.
    clearJournal();
    session.key('A');
    EXPECT_EQ(journalled(WM_KEYDOWN), std::vector<UINT>{'A'});
}

}  // namespace
