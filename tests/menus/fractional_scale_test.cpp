// The program at the fractional scales desktops offer, 125, 150 and 175 %: the window is its
// 96-dpi size times the scale, its text as wide, and a click on the outermost pixel drawn
// for Submit, a menu bar item, a menu item or a box's OK lands on it, while the pixel just
// beyond belongs to what lies there.
#include <gtest/gtest.h>

#include <string>

#include "font.h"
#include "menu_driver.h"
#include "scale.h"

namespace {

using platform::DeviceScale;
using platform::Pixel;
using platform::Rect;

constexpr Pixel backgroundPixel = 0xBDFCFB;
constexpr int resultY = 95;
constexpr int helpMenu = 1;
constexpr int aboutItem = 1;
const char prompt[] = "Display the highest prime less than or equal to:";

// A device pixel of a surface: a side of a drawn rectangle, or the pixel beyond it.
enum class Side { Left, Right, Top, Bottom };
const Side sides[] = {Side::Left, Side::Right, Side::Top, Side::Bottom};

const char* nameOf(Side side) {
    switch (side) {
        case Side::Left:
            return "left";
        case Side::Right:
            return "right";
        case Side::Top:
            return "top";
        default:
            return "bottom";
    }
}

// The outermost device pixel of `drawn` on that side, halfway along it; or, `beyond`, its
// neighbour outside.
POINT edgePixel(const Rect& drawn, Side side, bool beyond = false) {
    const int midX = (drawn.left + drawn.right) / 2;
    const int midY = (drawn.top + drawn.bottom) / 2;
    const int out = beyond ? 1 : 0;
    switch (side) {
        case Side::Left:
            return {drawn.left - out, midY};
        case Side::Right:
            return {drawn.right - 1 + out, midY};
        case Side::Top:
            return {midX, drawn.top - out};
        default:
            return {midX, drawn.bottom - 1 + out};
    }
}

class FractionalScale : public ::testing::TestWithParam<int> {
  protected:
    DeviceScale scale = harness::scaleOf(GetParam());
    harness::Session session{harness::runProgram, "", harness::scaledDisplay(scale)};
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");

    // The device pixels a window covers on its top-level surface.
    Rect drawnOf(HWND window) {
        RECT place;
        GetWindowRect(window, &place);
        HWND top = GetAncestor(window, GA_ROOT);
        Rect content = platform::contentRect(platform::findWindow(top));
        return platform::toDevice(Rect{place.left - content.left, place.top - content.top,
                                       place.right - content.left, place.bottom - content.top},
                                  scale);
    }
    void clickAt(HWND top, POINT device) {
        session.clickSurface(session.surfaceOf(top), device.x, device.y);
    }
    platform::Pixmap resultBand() {
        Rect client = session.clientArea(main);
        int height = platform::Font::defaultFont().metrics().height;
        return harness::crop(session.surfacePixels(session.surfaceOf(main)),
                             platform::toDevice(Rect{client.left, client.top + resultY,
                                                     client.right, client.top + resultY + height},
                                                scale));
    }
    // Whether a Submit click came through since the last look: the result line is drawn.
    bool submitted() {
        bool drawn = !harness::allPixels(resultBand(), resultBand().bounds(), backgroundPixel);
        session.onGui([&] {
            InvalidateRect(main, nullptr, TRUE);
            UpdateWindow(main);
        });
        return drawn;
    }
};

TEST_P(FractionalScale, TheWindowIsItsNinetySixDpiSizeTimesTheScale) {
    platform::HeadlessBackend::SurfaceState surface =
        session.display().surface(session.surfaceOf(main));
    const int width = static_cast<int>(scale.edge(334));
    const int height = static_cast<int>(scale.edge(236));
    EXPECT_EQ(surface.frame.width, width);
    EXPECT_EQ(surface.frame.height, height);
    EXPECT_EQ(surface.settings.content.width(), width);
    EXPECT_EQ(surface.settings.content.height(), height);
    EXPECT_EQ(surface.settings.content.left, scale.edge(600 + 8));
    EXPECT_EQ(surface.settings.content.top, scale.edge(300 + 31));
    // The program keeps its own numbers.
    RECT frame, client;
    GetWindowRect(main, &frame);
    GetClientRect(main, &client);
    EXPECT_EQ(frame.right - frame.left, 350);
    EXPECT_EQ(frame.bottom - frame.top, 275);
    EXPECT_EQ(client.right, 334);
    EXPECT_EQ(client.bottom, 216);
}

// The prompt's ink spans the scale times its 96-dpi span, within a pixel at each end.
TEST_P(FractionalScale, TextIsItsNinetySixDpiWidthTimesTheScale) {
    const int height = platform::Font::defaultFont().metrics().height;
    auto inkColumns = [&](const platform::Pixmap& row, int& first, int& last) {
        first = row.width;
        last = -1;
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x)
                if (row.at(x, y) != backgroundPixel) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
    };
    int first = 0, last = 0, first96 = 0, last96 = 0;
    Rect client = session.clientArea(main);
    inkColumns(harness::crop(session.surfacePixels(session.surfaceOf(main)),
                             platform::toDevice(Rect{client.left, client.top + 40, client.right,
                                                     client.top + 40 + height},
                                                scale)),
               first, last);
    // The prompt as the program draws it at 96 dpi.
    inkColumns(harness::renderText(prompt, 334, height, 15, 0, RGB(0, 0, 0),
                                   RGB(189, 252, 251)),
               first96, last96);
    ASSERT_GT(last96, first96);
    EXPECT_NEAR(first, first96 * scale.factor(), 1.0);
    EXPECT_NEAR(last + 1, (last96 + 1) * scale.factor(), 1.0);
    // And the font lays it out on the same cells as at 96 dpi.
    const int cells = platform::Font::defaultFont().textWidth(prompt, sizeof prompt - 1);
    EXPECT_EQ(platform::Font::deviceFont(scale).textWidth(prompt, sizeof prompt - 1),
              scale.edge(cells));
}

TEST_P(FractionalScale, SubmitTakesAClickOnItsOutermostPixels) {
    session.click(edit, 5, 5);
    session.type("100");
    const Rect drawn = drawnOf(submit);
    const platform::Pixmap surface = session.surfacePixels(session.surfaceOf(main));
    for (Side side : sides) {
        SCOPED_TRACE(nameOf(side));
        POINT on = edgePixel(drawn, side);
        POINT beyond = edgePixel(drawn, side, true);
        // The button draws its outermost pixel; the one beyond is the window's background.
        EXPECT_NE(surface.at(on.x, on.y), backgroundPixel);
        EXPECT_EQ(surface.at(beyond.x, beyond.y), backgroundPixel);
        clickAt(main, on);
        EXPECT_TRUE(submitted());
        clickAt(main, beyond);
        EXPECT_FALSE(submitted());
    }
}

TEST_P(FractionalScale, EachMenuBarItemTakesAClickOnItsOutermostColumns) {
    platform::Window* window = platform::findWindow(main);
    const Rect file = platform::toDevice(platform::menuBarItemRect(main, 0), scale);
    const Rect help = platform::toDevice(platform::menuBarItemRect(main, helpMenu), scale);
    struct Case {
        const char* name;
        POINT pixel;
        int opens;  // the bar item whose menu opens
    };
    const Case cases[] = {
        {"File's left column", edgePixel(file, Side::Left), 0},
        {"File's right column", edgePixel(file, Side::Right), 0},
        {"File's top row", edgePixel(file, Side::Top), 0},
        {"File's bottom row", edgePixel(file, Side::Bottom), 0},
        {"Help's left column", edgePixel(help, Side::Left), helpMenu},
        {"Help's right column", edgePixel(help, Side::Right), helpMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickAt(main, c.pixel);
        HWND popup = menus::openPopup(session);
        ASSERT_NE(popup, nullptr);
        RECT place;
        GetWindowRect(popup, &place);
        Rect content = platform::contentRect(window);
        EXPECT_EQ(place.left, content.left + platform::menuBarItemRect(main, c.opens).left);
        session.key(VK_ESCAPE);
        session.key(VK_ESCAPE);
        ASSERT_EQ(menus::openPopup(session), nullptr);
    }
    // Past Help's right column the bar is empty: nothing opens.
    clickAt(main, edgePixel(help, Side::Right, true));
    EXPECT_EQ(menus::openPopup(session), nullptr);
}

TEST_P(FractionalScale, AMenuItemAndTheBoxButtonTakeAClickOnTheirOutermostPixels) {
    for (Side side : sides) {
        SCOPED_TRACE(nameOf(side));
        menus::clickBarItem(session, main, helpMenu);
        HWND popup = menus::openPopup(session);
        ASSERT_NE(popup, nullptr);
        Rect popupClient = session.clientArea(popup);
        const Rect about = platform::toDevice(
            menus::popupItemBand(popup, aboutItem).offset(popupClient.left, popupClient.top),
            scale);
        clickAt(popup, edgePixel(about, side));
        HWND box = session.findTopLevel(menus::boxClass);
        ASSERT_NE(box, nullptr);

        HWND ok = session.findChild(box, "BUTTON");
        ASSERT_NE(ok, nullptr);
        const Rect button = drawnOf(ok);
        clickAt(box, edgePixel(button, side, true));
        EXPECT_TRUE(IsWindow(box)) << "the pixel beyond OK closed the box";
        clickAt(box, edgePixel(button, side));
        EXPECT_FALSE(IsWindow(box));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FractionalScale, ::testing::Values(125, 150, 175),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Percent" + std::to_string(info.param);
                         });

}  // namespace
