// The default font: the program's layout must fit it, and drawing must respect cells,
// modes and clipping.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "font.h"

namespace {

using platform::Font;
using platform::Pixel;
using platform::Pixmap;
using platform::Rect;

constexpr Pixel kBackground = 0xFBFCBD;
constexpr Pixel kBlack = 0x000000;
constexpr Pixel kRed = 0xFF0000;

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Font::loadDefault(error)) << error;
    }
    Font& font() { return Font::defaultFont(); }
    int width(const std::string& text) {
        return font().textWidth(text.data(), static_cast<int>(text.size()));
    }
    void draw(Pixmap& target, int x, int y, const std::string& text, bool opaque = true,
              Pixel foreground = kBlack) {
        font().draw(target, {target.bounds()}, x, y, text.data(), static_cast<int>(text.size()),
                    foreground, kBackground, opaque);
    }
};

Pixmap canvas(int width, int height, Pixel fill) {
    Pixmap pixmap;
    pixmap.resize(width, height, fill);
    return pixmap;
}

// Compares two pixmaps and names the first pixel that differs.
::testing::AssertionResult samePixels(const Pixmap& a, const Pixmap& b) {
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << a.at(x, y)
                       << " against " << b.at(x, y);
    return ::testing::AssertionSuccess();
}

// The main window's client area, from its 350 x 275 outer size.
constexpr int kClientWidth = 334;
constexpr int kClientHeight = 216;
constexpr int kResultY = 95;

// One submission's drawing on the result line: a blank run, then the line itself.
struct ResultLine {
    const char* name;
    int blankX;
    int blanks;
    int lineX;
    std::string line;
};

const ResultLine kResultLines[] = {
    {"longest found", 70, 50, 80, "Highest Prime Is: 999999937"},
    {"shortest found", 70, 50, 80, "Highest Prime Is: 2"},
    {"too small", 70, 50, 80, "Entry must be 2 or greater."},
    {"not numeric", 75, 40, 85, "Entry Not Numeric                "},
};

TEST_F(FontTest, CellIsTheDefaultFontsSizeAndFitsTheControls) {
    const auto& m = font().metrics();
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GE(m.height, 12);
    // The entry field is 20 high with a 1-pixel border and the button 20 high.
    EXPECT_LE(m.height, 18);
    EXPECT_EQ(m.averageWidth, font().advance('x'));
    EXPECT_GE(m.maxWidth, font().advance('W'));
    // Nine characters fit inside the entry field's border with room for the caret.
    EXPECT_LE(width("999999999"), 150 - 2 - 4);
    EXPECT_LE(width("Submit"), 80 - 8);
}

TEST_F(FontTest, PromptFitsTheClientWidth) {
    const std::string prompt = "Display the highest prime less than or equal to:";
    ASSERT_EQ(prompt.size(), 48u);
    EXPECT_LE(15 + width(prompt), kClientWidth - 4);
}

// The wipes hold at every device scale: the device font covers the same cells, scaled.
class ScaledFontTest : public FontTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScaledFontTest, EveryResultLineWipesEveryEarlierOne) {
    const int scale = GetParam();
    Font& device = Font::deviceFont(scale);
    const int space = font().advance(' ');
    auto drawAt = [&](Pixmap& target, int x, const std::string& text) {
        device.draw(target, {target.bounds()}, x * scale, kResultY * scale, text.data(),
                    static_cast<int>(text.size()), kBlack, kBackground, true);
    };
    for (const ResultLine& earlier : kResultLines) {
        for (const ResultLine& later : kResultLines) {
            SCOPED_TRACE(std::string(earlier.name) + " then " + later.name);
            // What the later pair covers must reach past everything the earlier line drew.
            int coveredRight =
                std::max(later.blankX + later.blanks * space, later.lineX + width(later.line));
            int coveredLeft = std::min(later.blankX, later.lineX);
            EXPECT_GE(coveredRight, earlier.lineX + width(earlier.line));
            EXPECT_LE(coveredLeft, earlier.lineX);

            auto drawPair = [&](Pixmap& target, const ResultLine& r) {
                drawAt(target, r.blankX, std::string(r.blanks, ' '));
                drawAt(target, r.lineX, r.line);
            };
            Pixmap both = canvas(kClientWidth * scale, kClientHeight * scale, kBackground);
            drawPair(both, earlier);
            drawPair(both, later);
            Pixmap alone = canvas(kClientWidth * scale, kClientHeight * scale, kBackground);
            drawPair(alone, later);
            EXPECT_TRUE(samePixels(both, alone));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFontTest, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Scale" + std::to_string(info.param);
                         });

// The ink's bounding box in a picture: the pixels that differ from the background.
Rect inkOf(const Pixmap& image) {
    Rect ink{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != kBackground)
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
    return ink;
}

TEST_F(FontTest, TheDeviceFontMeasuresTheScaleTimesTheDefaultOne) {
    for (int scale : {2, 3}) {
        SCOPED_TRACE(scale);
        Font& device = Font::deviceFont(scale);
        const auto& base = font().metrics();
        const auto& scaled = device.metrics();
        EXPECT_EQ(scaled.height, base.height * scale);
        EXPECT_EQ(scaled.ascent, base.ascent * scale);
        EXPECT_EQ(scaled.descent, base.descent * scale);
        EXPECT_EQ(scaled.averageWidth, base.averageWidth * scale);
        for (int byte = 0; byte < 256; ++byte)
            ASSERT_EQ(device.advance(static_cast<unsigned char>(byte)),
                      font().advance(static_cast<unsigned char>(byte)) * scale)
                << "byte " << byte;
    }
}

TEST_F(FontTest, TheDeviceFontRendersItsGlyphsAtItsOwnSize) {
    const std::string text = "Highest Prime Is: 97";
    const int length = static_cast<int>(text.size());
    Pixmap small = canvas(200, 30, kBackground);
    font().draw(small, {small.bounds()}, 0, 0, text.data(), length, kBlack, kBackground, true);
    Pixmap large = canvas(400, 60, kBackground);
    Font::deviceFont(2).draw(large, {large.bounds()}, 0, 0, text.data(), length, kBlack,
                             kBackground, true);
    // About twice as tall (hinting rounds each size its own way), inside the doubled cells...
    Rect smallInk = inkOf(small);
    Rect largeInk = inkOf(large);
    EXPECT_GT(largeInk.height(), 3 * smallInk.height() / 2);
    EXPECT_LE(largeInk.bottom, 2 * font().metrics().height);
    EXPECT_LE(largeInk.right, 2 * width(text) + 2);
    // ...with detail finer than a doubled pixel: not the small text stretched.
    int uneven = 0;
    for (int y = 0; y + 1 < large.height; y += 2)
        for (int x = 0; x + 1 < large.width; x += 2) {
            Pixel p = large.at(x, y);
            uneven +=
                large.at(x + 1, y) != p || large.at(x, y + 1) != p || large.at(x + 1, y + 1) != p;
        }
    EXPECT_GT(uneven, 100);
}

TEST_F(FontTest, TheFaceIsTheSystemFaceWhereverItIsInstalled) {
    // The runs under other faces name the one face their configuration holds.
    const char* expected = std::getenv("LOQUARN_EXPECTED_FACE");
    const std::string file = expected != nullptr ? expected : LOQUARN_SYSTEM_FACE_FILE;
    ASSERT_TRUE(std::ifstream(file).good()) << file << " is missing; scripts/install-deps installs "
                                            << (std::getenv("LOQUARN_EXPECTED_FACE_PACKAGE")
                                                    ? std::getenv("LOQUARN_EXPECTED_FACE_PACKAGE")
                                                    : "fonts-dejavu-core");
    EXPECT_EQ(font().faceFile(), file);
    EXPECT_EQ(font().fallback(), file != LOQUARN_SYSTEM_FACE_FILE);
}

TEST_F(FontTest, TheLayoutIsTheSystemFacesWhicheverFaceDraws) {
    // The system face's own file, read by FreeType as the layer reads it, whether or not
    // fontconfig may see it in this run.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, LOQUARN_SYSTEM_FACE_FILE, 0, &face), 0);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 12), 0);
    const FT_Long scale = face->size->metrics.y_scale;
    EXPECT_EQ(font().metrics().ascent, (FT_MulFix(face->ascender, scale) + 63) >> 6);
    EXPECT_EQ(font().metrics().descent, (FT_MulFix(-face->descender, scale) + 63) >> 6);
    // The printable ASCII characters, then bytes Windows-1252 maps elsewhere or leaves
    // undefined.
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        SCOPED_TRACE(byte);
        FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(byte));
        ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_DEFAULT), 0);
        EXPECT_EQ(font().advance(static_cast<unsigned char>(byte)),
                  (face->glyph->advance.x + 32) >> 6);
    }
    const struct {
        unsigned char byte;
        FT_ULong character;
    } mapped[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x85, 0x2026}, {0x8A, 0x160}, {0x97, 0x2014},
                  {0x9F, 0x178},  {0xA0, 0xA0}, {0xC9, 0xC9},   {0xFF, 0xFF}};
    for (const auto& m : mapped) {
        SCOPED_TRACE(static_cast<int>(m.byte));
        ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, m.character), FT_LOAD_DEFAULT), 0);
        EXPECT_EQ(font().advance(m.byte), (face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(FontTest, OpaqueTextFillsExactlyItsCells) {
    const int height = font().metrics().height;
    for (const std::string text : {"   ", "Hi j", "\xC9t\xE9"}) {
        SCOPED_TRACE(text);
        Pixmap target = canvas(80, 40, kRed);
        draw(target, 10, 12, text);
        Rect cells{10, 12, 10 + width(text), 12 + height};
        bool inked = false;
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                Pixel p = target.at(x, y);
                if (!cells.contains(x, y)) {
                    ASSERT_EQ(p, kRed) << "outside the cells at " << x << ", " << y;
                    continue;
                }
                // Blends of black over the background never contain the red of before.
                ASSERT_LE(p >> 16, kBackground >> 16) << "red left at " << x << ", " << y;
                ASSERT_LE(p & 0xFF, kBackground & 0xFF);
                inked = inked || p != kBackground;
            }
        }
        EXPECT_EQ(inked, text.find_first_not_of(' ') != std::string::npos);
    }
}

TEST_F(FontTest, TransparentTextKeepsWhatIsUnderItsCells) {
    Pixmap target = canvas(60, 30, kRed);
    draw(target, 5, 5, "Hi", false, 0x0000FF);
    int red = 0;
    int blue = 0;
    for (Pixel p : target.pixels) {
        EXPECT_NE(p, kBackground);
        red += p == kRed;
        // Inked mostly in the text colour: thin faces cover no pixel completely.
        blue += (p & 0xFF) > (p >> 16);
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(red, 60 * 30 / 2);
}

TEST_F(FontTest, ClipLimitsThePixelsTouched) {
    const std::string text = "Clipped text";
    Pixmap unclipped = canvas(120, 30, kRed);
    draw(unclipped, 4, 6, text);

    struct Case {
        const char* name;
        std::vector<Rect> clip;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"left half", {{0, 0, 40, 30}}},
        {"a band through the glyphs", {{0, 10, 120, 14}}},
        {"two pieces", {{10, 0, 20, 30}, {50, 8, 70, 16}}},
        {"overlapping pieces", {{0, 0, 60, 30}, {30, 0, 90, 30}}},
        {"beyond the target", {{-50, -50, 500, 500}}},
        {"wholly outside", {{200, 0, 300, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool opaque : {true, false}) {
            Pixmap reference = canvas(120, 30, kRed);
            draw(reference, 4, 6, text, opaque);
            Pixmap clipped = canvas(120, 30, kRed);
            font().draw(clipped, c.clip, 4, 6, text.data(), static_cast<int>(text.size()), kBlack,
                        kBackground, opaque);
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 120; ++x) {
                    bool inside = false;
                    for (const Rect& r : c.clip) inside = inside || r.contains(x, y);
                    ASSERT_EQ(clipped.at(x, y), inside ? reference.at(x, y) : kRed)
                        << "at " << x << ", " << y << (opaque ? " opaque" : " transparent");
                }
            }
        }
    }
}

TEST_F(FontTest, TextPartlyOutsideTheTargetIsCutCleanly) {
    // The same text drawn into a large target and into a small one that shows only a part
    // of it: the small one must equal the matching window of the large one.
    const std::string text = "Wjq\xC9g";
    const int textWidth = width(text);
    const int height = font().metrics().height;
    Pixmap large = canvas(200, 100, kRed);
    draw(large, 100, 50, text);
    const struct {
        int left;
        int top;
    } windows[] = {{100 + textWidth / 2, 50 + height / 2},
                   {95, 40},
                   {100 - 10 + 3, 50 + height - 4},
                   {100 + textWidth - 1, 50},
                   {100 - 10, 50 - 10 + 2}};
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.left) + ", " + std::to_string(w.top));
        Pixmap small = canvas(10, 10, kRed);
        draw(small, 100 - w.left, 50 - w.top, text);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(small.at(x, y), large.at(w.left + x, w.top + y)) << x << ", " << y;
    }
    // Far away, even at the ends of the coordinate range, nothing is drawn.
    for (int x : {-100000, 100000, INT32_MIN, INT32_MAX - 5}) {
        Pixmap small = canvas(10, 10, kRed);
        draw(small, x, 0, text);
        draw(small, 0, x, text);
        for (Pixel p : small.pixels) ASSERT_EQ(p, kRed);
    }
}

TEST_F(FontTest, WidthIsTheSumOfWholePixelAdvances) {
    // Win32 text does not kern: pairs a kerning font tightens keep their plain advances.
    for (const std::string pair : {"AV", "To", "Wa", "LT", "r."}) {
        SCOPED_TRACE(pair);
        EXPECT_EQ(width(pair), font().advance(pair[0]) + font().advance(pair[1]));
    }
    const std::string prompt = "Display the highest prime less than or equal to:";
    int sum = 0;
    for (char c : prompt) sum += font().advance(static_cast<unsigned char>(c));
    EXPECT_EQ(width(prompt), sum);
    EXPECT_EQ(width(""), 0);
    EXPECT_GT(font().advance(' '), 0);
}

TEST_F(FontTest, DrawingAdvancesByTheMeasuredWidths) {
    // Drawing a text in two pieces at the measured offset gives the same pixels as drawing
    // it whole, so the measure and the drawing agree.
    const std::string head = "Highest ";
    const std::string tail = "Prime Is: 97";
    Pixmap whole = canvas(200, 30, kBackground);
    draw(whole, 3, 4, head + tail, false);
    Pixmap pieces = canvas(200, 30, kBackground);
    draw(pieces, 3, 4, head, false);
    draw(pieces, 3 + width(head), 4, tail, false);
    EXPECT_TRUE(samePixels(whole, pieces));
}

Pixmap rendering(Font& font, unsigned char byte) {
    Pixmap target = canvas(30, 30, kBackground);
    const char text[1] = {static_cast<char>(byte)};
    font.draw(target, {target.bounds()}, 5, 5, text, 1, kBlack, kBackground, true);
    return target;
}

TEST_F(FontTest, Windows1252BytesRenderTheirCharacters) {
    // 0x81 is undefined in Windows-1252 and has no glyph: the face's missing-glyph shape.
    const Pixmap missing = rendering(font(), 0x81);
    const unsigned char bytes[] = {0x80, 0x85, 0x8A, 0x8C, 0x93, 0x96, 0x99,
                                   0x9A, 0x9F, 0xA9, 0xC4, 0xE9, 0xFF};
    for (unsigned char byte : bytes) {
        SCOPED_TRACE(static_cast<int>(byte));
        Pixmap drawn = rendering(font(), byte);
        EXPECT_GT(font().advance(byte), 0);
        EXPECT_FALSE(samePixels(drawn, missing));
        EXPECT_FALSE(samePixels(drawn, canvas(30, 30, kBackground)));
    }
    // Š and š are distinct characters, not one shape for two bytes.
    EXPECT_FALSE(samePixels(rendering(font(), 0x8A), rendering(font(), 0x9A)));
}

TEST(FontLoading, DesktopFontSettingsDoNotChangeIt) {
    // A fresh process whose user asks fontconfig for another sans-serif face, as desktop
    // settings do: the layer still draws with the system face.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string home = testing::TempDir() + "font-settings-home";
            const std::string settings = home + "/.config/fontconfig";
            std::filesystem::create_directories(settings);
            std::ofstream(settings + "/fonts.conf")
                << "<?xml version=\"1.0\"?>\n<fontconfig><alias binding=\"strong\">"
                   "<family>sans-serif</family><prefer><family>Liberation Sans</family>"
                   "</prefer></alias></fontconfig>\n";
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            unsetenv("FONTCONFIG_FILE");
            unsetenv("FONTCONFIG_PATH");
            std::string error;
            bool loaded = Font::loadDefault(error);
            fprintf(stderr, "%s%s\n", error.c_str(), Font::defaultFont().faceFile().c_str());
            std::exit(loaded && !Font::defaultFont().fallback() &&
                              Font::defaultFont().faceFile() == LOQUARN_SYSTEM_FACE_FILE
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "DejaVuSans");
}

TEST(FontLoading, NoFaceIsReportedClearly) {
    // A fresh process with a fontconfig setup that knows no fonts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string directory = testing::TempDir() + "no-fonts";
            std::string config = directory + ".conf";
            std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << directory
                                  << "</cachedir></fontconfig>\n";
            setenv("FONTCONFIG_FILE", config.c_str(), 1);
            std::string error;
            bool loaded = Font::loadDefault(error);
            fprintf(stderr, "%s\n", error.c_str());
            // The stand-in still measures and draws safely.
            Font& font = Font::defaultFont();
            Pixmap target = canvas(10, 10, kRed);
            font.draw(target, {target.bounds()}, 0, 0, "abc", 3, kBlack, kBackground, true);
            std::exit(!loaded && !error.empty() && font.textWidth("abc", 3) == 0 &&
                              target.pixels[0] == kRed
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "sans-serif");
}

}  // namespace
