// The menus and the information boxes on a 192-dpi display: opened by clicks at device
// pixels, shown at twice their size and drawn at that size.
#include <gtest/gtest.h>

#include <string>

#include "font.h"
#include "menu_driver.h"
#include "scale.h"

extern const char* about;

namespace {

using platform::Pixel;
using platform::Rect;

constexpr int kScale = 2;
constexpr int helpMenu = 1;
constexpr int aboutItem = 1;
constexpr Pixel popupBackground = 0xF2F2F2;
constexpr Pixel barOpen = 0xCCE8FF;
constexpr Pixel barOpenBorder = 0x99D1FF;
constexpr Pixel white = 0xFFFFFF;

int textHeight() {
    return platform::Font::defaultFont().metrics().height;
}

// How many 2 x 2 blocks of device pixels are not one colour: none when a 96-dpi picture
// was merely doubled.
int unevenBlocks(const platform::Pixmap& image, const Rect& area) {
    int uneven = 0;
    for (int y = area.top; y + 1 < area.bottom; y += 2)
        for (int x = area.left; x + 1 < area.right; x += 2) {
            Pixel p = image.at(x, y);
            uneven +=
                image.at(x + 1, y) != p || image.at(x, y + 1) != p || image.at(x + 1, y + 1) != p;
        }
    return uneven;
}

class MenusAtScale2 : public ::testing::Test {
  protected:
    harness::Session session{harness::runProgram, "", harness::scaledDisplay(kScale)};
    HWND main = session.mainWindow();

    // A click at the device pixel of a top-level window's surface under a 96-dpi point.
    void clickAt(HWND window, int x, int y) {
        session.clickSurface(session.surfaceOf(window), x * kScale, y * kScale);
    }
    // The surface's place on the screen must be twice the window's content rectangle.
    void expectTwiceTheSize(HWND window) {
        platform::Window* top = platform::findWindow(window);
        Rect content = platform::contentRect(top);
        platform::HeadlessBackend::SurfaceState surface =
            session.display().surface(session.surfaceOf(window));
        EXPECT_EQ(surface.settings.content, platform::toDevice(content, kScale));
        EXPECT_EQ(surface.frame.width, content.width() * kScale);
        EXPECT_EQ(surface.frame.height, content.height() * kScale);
    }
    HWND openAbout() {
        Rect item = platform::menuBarItemRect(main, helpMenu);
        clickAt(main, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        HWND popup = menus::openPopup(session);
        if (popup == nullptr) return nullptr;
        RECT popupClient;
        GetClientRect(popup, &popupClient);
        Rect about = platform::popupItemRect(popupClient.right, aboutItem);
        clickAt(popup, (about.left + about.right) / 2, (about.top + about.bottom) / 2);
        return session.findTopLevel(menus::boxClass);
    }
};

TEST_F(MenusAtScale2, ThePopupOpensUnderItsBarItemAtTwiceTheSize) {
    Rect item = platform::menuBarItemRect(main, helpMenu);
    clickAt(main, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    HWND popup = menus::openPopup(session);
    ASSERT_NE(popup, nullptr);
    expectTwiceTheSize(popup);
    RECT place;
    GetWindowRect(popup, &place);
    Rect content = platform::contentRect(platform::findWindow(main));
    EXPECT_EQ(place.left, content.left + item.left);
    EXPECT_EQ(place.top, content.top + platform::menuBarHeight);

    // The bar item shows open, its border two device pixels wide.
    platform::Pixmap bar = session.surfacePixels(session.surfaceOf(main));
    Rect open = platform::toDevice(item, kScale);
    EXPECT_EQ(bar.at(open.left, open.top + 8), barOpenBorder);
    EXPECT_EQ(bar.at(open.left + 1, open.top + 8), barOpenBorder);
    EXPECT_EQ(bar.at(open.left + 2, open.top + 8), barOpen);

    // Each item's text drawn at twice the size, at twice its place.
    platform::Pixmap pixels = session.clientPixels(popup);
    RECT client;
    GetClientRect(popup, &client);
    const char* items[] = {"Help", "About"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(items[i]);
        Rect itemRect = platform::popupItemRect(client.right, i);
        int top = itemRect.top + (platform::popupItemHeight - textHeight()) / 2;
        // From the text's left, clear of the border.
        Rect band{platform::popupTextLeft, top, client.right - 2, top + textHeight()};
        platform::Pixmap expected =
            harness::renderText(items[i], band.width(), textHeight(), 0, 0, RGB(0, 0, 0),
                                RGB(0xF2, 0xF2, 0xF2), kScale);
        EXPECT_EQ(harness::crop(pixels, platform::toDevice(band, kScale)).pixels, expected.pixels);
    }
    EXPECT_EQ(pixels.at(2 * kScale, 2 * kScale), popupBackground);
}

TEST_F(MenusAtScale2, TheAboutBoxIsTwiceTheSizeWithItsIconDrawnAtThatSize) {
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    expectTwiceTheSize(box);

    // The text, line by line, drawn at twice the size.
    HWND text = session.findChild(box, menus::boxTextClass);
    ASSERT_NE(text, nullptr);
    platform::Pixmap lines = session.clientPixels(text);
    RECT textClient;
    GetClientRect(text, &textClient);
    const std::string message = about;
    size_t start = 0;
    for (int line = 0; start <= message.size(); ++line) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string shown = message.substr(start, end - start);
        SCOPED_TRACE(shown);
        Rect band{0, line * textHeight(), textClient.right, (line + 1) * textHeight()};
        platform::Pixmap expected = harness::renderText(shown, textClient.right, textHeight(), 0, 0,
                                                        RGB(0, 0, 0), RGB(255, 255, 255), kScale);
        EXPECT_EQ(harness::crop(lines, platform::toDevice(band, kScale)).pixels, expected.pixels);
        start = end + 1;
    }

    // The icon at twice its place and size: the white dot and stem of its "i" with the
    // blue between, and edges finer than a doubled 96-dpi pixel.
    platform::Pixmap pixels = session.clientPixels(box);
    EXPECT_EQ(pixels.at(40 * kScale, 46 * kScale), white);
    EXPECT_EQ(pixels.at(40 * kScale, 33 * kScale), white);
    EXPECT_NE(pixels.at(40 * kScale, 36 * kScale), white);
    EXPECT_EQ(pixels.at(24 * kScale + 1, 24 * kScale + 1), white);  // outside the disc
    EXPECT_GT(unevenBlocks(pixels, platform::toDevice({24, 24, 56, 56}, kScale)), 60);

    // OK at its scaled place closes the box.
    HWND ok = session.findChild(box, "BUTTON");
    ASSERT_NE(ok, nullptr);
    Rect button = session.clientArea(ok);
    clickAt(box, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(IsWindowEnabled(main));
}

}  // namespace
