// The program on a 192-dpi display: the display gets twice the pixels, drawn at that size,
// while the program keeps its 96-dpi coordinates and sizes everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "font.h"
#include "display_choice.h"
#include "harness.h"
#include "scale.h"
#include "window.h"

namespace {

using platform::Pixel;
using platform::Rect;

constexpr int kScale = 2;
const COLORREF background = RGB(189, 252, 251);
constexpr Pixel backgroundPixel = 0xBDFCFB;
constexpr Pixel white = 0xFFFFFF;
constexpr Pixel black = 0x000000;
constexpr Pixel highlight = 0x0078D7;
const char prompt[] = "Display the highest prime less than or equal to:";

// The program's controls in its client area, at 96 dpi.
constexpr Rect entryPlace{85, 65, 235, 85};
constexpr Rect submitPlace{120, 130, 200, 150};
// Where the entry field's text starts: its border, then its margin.
constexpr int entryTextLeft = 85 + 1 + 2;
constexpr int entryTextTop = 65 + 1 + 1;
constexpr int resultY = 95;

int textHeight() {
    return platform::Font::defaultFont().metrics().height;
}

int textWidth(const std::string& text) {
    return platform::Font::defaultFont().textWidth(text.data(), static_cast<int>(text.size()));
}

class ProgramAtScale2 : public ::testing::Test {
  protected:
    harness::Session session{harness::runProgram, "", harness::scaledDisplay(kScale)};
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");

    // A click at a device pixel of the main window's client area, as the display reports it.
    void clickDevicePixel(int x, int y) {
        Rect client = platform::toDevice(session.clientArea(main), kScale);
        session.clickSurface(session.surfaceOf(main), client.left + x, client.top + y);
    }
    std::string entryText() {
        char text[32] = {};
        GetWindowTextA(edit, text, sizeof text);
        return text;
    }
    // The main window's client area as the display shows it, in device pixels.
    platform::Pixmap client() { return session.clientPixels(main); }
    Rect resultBand() {
        return platform::toDevice(Rect{0, resultY, 334, resultY + textHeight()}, kScale);
    }
};

TEST_F(ProgramAtScale2, TheWindowHasTwiceThePixelsAndTheProgramSeesNinetySixDpi) {
    platform::HeadlessBackend::SurfaceState surface =
        session.display().surface(session.surfaceOf(main));
    // The display: 334 x 236 (client and menu bar) at twice the size, where 2 x the
    // program's place puts it.
    EXPECT_EQ(surface.settings.frame, (Rect{1200, 600, 1900, 1150}));
    EXPECT_EQ(surface.settings.content, (Rect{1216, 662, 1216 + 668, 662 + 472}));
    EXPECT_EQ(surface.frame.width, 668);
    EXPECT_EQ(surface.frame.height, 472);
    // The window icon is the file's own full-size image, for the display to size.
    EXPECT_EQ(surface.icon.width, 175);
    EXPECT_EQ(surface.icon.height, 148);

    // The program: its own 96-dpi numbers.
    RECT frame, clientRect, entry;
    GetWindowRect(main, &frame);
    GetClientRect(main, &clientRect);
    GetWindowRect(edit, &entry);
    EXPECT_EQ(frame.left, 600);
    EXPECT_EQ(frame.top, 300);
    EXPECT_EQ(frame.right - frame.left, 350);
    EXPECT_EQ(frame.bottom - frame.top, 275);
    EXPECT_EQ(clientRect.right, 334);
    EXPECT_EQ(clientRect.bottom, 216);
    EXPECT_EQ(entry.right - entry.left, 150);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 20);
    HDC dc = GetDC(main);
    SIZE extent;
    GetTextExtentPoint32A(dc, prompt, 48, &extent);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(main, dc);
    EXPECT_EQ(extent.cx, textWidth(prompt));
    EXPECT_EQ(metrics.tmHeight, textHeight());

    // The prompt, drawn by FreeType at twice the size, where 2 x (15, 40) puts it.
    platform::Pixmap expected =
        harness::renderText(prompt, 334, textHeight(), 15, 0, RGB(0, 0, 0), background, kScale);
    EXPECT_EQ(
        harness::crop(client(), platform::toDevice({0, 40, 334, 40 + textHeight()}, kScale)).pixels,
        expected.pixels);
}

struct ControlLook {
    const char* name;
    Rect place;
    Pixel border;
    Pixel inside;
};

// The outline of each control is two device pixels wide, on twice its 96-dpi rectangle.
TEST_F(ProgramAtScale2, ControlsSitOnTwiceTheirPlaces) {
    const ControlLook controls[] = {
        {"entry field", entryPlace, 0x7A7A7A, white},
        {"Submit", submitPlace, 0xADADAD, 0xE1E1E1},
    };
    platform::Pixmap pixels = client();
    for (const ControlLook& control : controls) {
        SCOPED_TRACE(control.name);
        Rect r = platform::toDevice(control.place, kScale);
        int middleY = r.top + 4;  // clear of the caption
        int middleX = r.left + 4;
        struct Probe {
            int x, y;
            Pixel colour;
        } probes[] = {
            {r.left - 1, middleY, backgroundPixel},  {r.left, middleY, control.border},
            {r.left + 1, middleY, control.border},   {r.left + 2, middleY, control.inside},
            {r.right - 2, middleY, control.border},  {r.right - 3, middleY, control.inside},
            {r.right, middleY, backgroundPixel},     {middleX, r.top - 1, backgroundPixel},
            {middleX, r.top + 1, control.border},    {middleX, r.top + 2, control.inside},
            {middleX, r.bottom - 2, control.border}, {middleX, r.bottom, backgroundPixel},
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(pixels.at(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
    }
}

struct DeviceClick {
    const char* name;
    int x, y;  // a device pixel of the client area
    bool submits;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const DeviceClick& c, std::ostream* os) {
    *os << c.name;
}

class ClickAtScale2 : public ProgramAtScale2, public ::testing::WithParamInterface<DeviceClick> {};

// Only the device pixels that make up the button's 96-dpi rectangle reach it.
TEST_P(ClickAtScale2, ReachesTheControlUnderIt) {
    session.type("100");
    clickDevicePixel(GetParam().x, GetParam().y);
    platform::Pixmap band = harness::crop(client(), resultBand());
    EXPECT_EQ(!harness::allPixels(band, band.bounds(), backgroundPixel), GetParam().submits);
    EXPECT_EQ(entryText(), "100");
}

INSTANTIATE_TEST_SUITE_P(
    Points, ClickAtScale2,
    ::testing::Values(DeviceClick{"TopLeftPixelOfSubmit", 240, 260, true},
                      DeviceClick{"BottomRightPixelOfSubmit", 399, 299, true},
                      DeviceClick{"JustLeftOfSubmit", 239, 280, false},
                      DeviceClick{"JustBelowSubmit", 300, 300, false},
                      DeviceClick{"WhereSubmitIsAtNinetySixDpi", 150, 140, false}),
    [](const ::testing::TestParamInfo<DeviceClick>& info) { return std::string(info.param.name); });

TEST_F(ProgramAtScale2, TheEntryFieldPlacesTheCaretWhereTheDeviceClickFalls) {
    session.type("100");
    // Right of the first digit, in device pixels: the field hears it as 96-dpi units.
    int afterFirst = entryTextLeft + textWidth("1");
    clickDevicePixel(afterFirst * kScale + 1, (entryTextTop + 5) * kScale);
    session.type("5");
    EXPECT_EQ(entryText(), "1500");

    // The caret: two device pixels wide, as tall as twice the text, after "15".
    platform::Pixmap pixels = client();
    int caret = (entryTextLeft + textWidth("15")) * kScale;
    Rect rows = platform::toDevice({0, entryTextTop, 1, entryTextTop + textHeight()}, kScale);
    EXPECT_TRUE(harness::allPixels(pixels, {caret, rows.top, caret + 2, rows.bottom}, black));
    EXPECT_FALSE(harness::allPixels(pixels, {caret - 1, rows.top, caret, rows.bottom}, black));
    EXPECT_FALSE(harness::allPixels(pixels, {caret + 2, rows.top, caret + 3, rows.bottom}, black));
}

TEST_F(ProgramAtScale2, TheSelectionCoversTwiceTheCellsOfItsText) {
    session.type("100");
    session.key(VK_HOME, platform::ShiftKey);
    platform::Pixmap pixels = client();
    Rect cells = platform::toDevice({entryTextLeft, entryTextTop, entryTextLeft + textWidth("100"),
                                     entryTextTop + textHeight()},
                                    kScale);
    // Right of the caret, which sits at the start of the selection.
    EXPECT_EQ(pixels.at(cells.left + 2, cells.top), highlight);
    EXPECT_EQ(pixels.at(cells.left - 1, cells.top), white);
    EXPECT_EQ(pixels.at(cells.right - 1, cells.bottom - 1), highlight);
    int inside = harness::countPixels(pixels, cells, highlight);
    EXPECT_GT(inside, cells.width() * cells.height() / 2);
    EXPECT_EQ(harness::countPixels(pixels, platform::toDevice(entryPlace, kScale), highlight),
              inside);
}

TEST_F(ProgramAtScale2, ResizingByTheDisplayIsSeenInNinetySixDpi) {
    // The display makes the drawn area an odd number of device pixels: the window covers it.
    platform::SurfaceId surface = session.surfaceOf(main);
    Rect content = session.display().surface(surface).settings.content;
    platform::Event event;
    event.type = platform::Event::Type::Configured;
    event.surface = surface;
    event.content = {content.left, content.top, content.left + 749, content.top + 533};
    session.display().push(event);
    session.idle();
    RECT clientRect;
    GetClientRect(main, &clientRect);
    EXPECT_EQ(clientRect.right, 375);
    EXPECT_EQ(clientRect.bottom, 267 - 20);
    platform::Pixmap pixels = session.surfacePixels(surface);
    EXPECT_EQ(pixels.width, 750);
    EXPECT_EQ(pixels.height, 534);
    // The new strips are painted, up to the last device pixel the display shows.
    EXPECT_TRUE(harness::allPixels(pixels, {668, 40, 749, 533}, backgroundPixel));
    EXPECT_TRUE(harness::allPixels(pixels, {0, 472, 749, 533}, backgroundPixel));
}

TEST_F(ProgramAtScale2, AnExposedAreaIsDrawnAgainToItsLastDevicePixel) {
    // Pixels the display lost, at device pixels that split the 96-dpi ones.
    Rect lost = platform::toDevice(session.clientArea(main), kScale).offset(31, 81);
    lost = {lost.left, lost.top, lost.left + 2, lost.top + 2};
    session.onGui([&] {
        platform::Window* window = platform::findWindow(main);
        window->pixels.fill(lost, 0xFF0000);
        window->dirty.add(lost);
    });
    ASSERT_EQ(session.surfacePixels(session.surfaceOf(main)).at(lost.left + 1, lost.top + 1),
              0xFF0000u);
    platform::Event event;
    event.type = platform::Event::Type::Exposed;
    event.surface = session.surfaceOf(main);
    event.area = lost;
    session.display().push(event);
    session.idle();

    platform::Pixmap expected =
        harness::renderText(prompt, 334, textHeight(), 15, 0, RGB(0, 0, 0), background, kScale);
    platform::Pixmap shown =
        harness::crop(client(), platform::toDevice({0, 40, 334, 40 + textHeight()}, kScale));
    EXPECT_EQ(shown.pixels, expected.pixels);
}

TEST(HeadlessDisplay, TakesItsScaleFromLoquarnScale) {
    setenv("LOQUARN_BACKEND", "headless", 1);
    setenv("LOQUARN_SCALE", "2", 1);
    std::string error;
    std::unique_ptr<platform::Backend> display = platform::openDisplay(error);
    unsetenv("LOQUARN_SCALE");
    unsetenv("LOQUARN_BACKEND");
    ASSERT_TRUE(display) << error;
    EXPECT_EQ(display->deviceScale(), 2);
    // As big a screen in 96-dpi units as at scale 1.
    EXPECT_EQ(display->screen(), (Rect{0, 0, 3840, 2160}));
}

}  // namespace
