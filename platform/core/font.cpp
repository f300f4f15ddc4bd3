// The default font: the system's sans face through fontconfig, rendered by FreeType with
// grayscale antialiasing into a cache of the 256 byte values.
#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace platform {

namespace {

// The pixel size of the face. At 12 px DejaVu Sans gives a 15-pixel cell and keeps the
// program's prompt and result lines inside their places, as the layout tests check.
constexpr int kPixelSize = 12;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five bytes the code page leaves
// undefined keep their Latin-1 (C1 control) meaning, as Windows maps them.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t codePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

// One rendered character: its whole-pixel advance and its coverage bitmap, placed relative
// to the pen position on the baseline.
struct Glyph {
    bool rendered = false;
    int advance = 0;
    int left = 0;  // from the pen to the bitmap's first column
    int top = 0;   // from the baseline up to the bitmap's first row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

Pixel blendChannel(Pixel under, Pixel over, unsigned alpha, int shift) {
    unsigned u = (under >> shift) & 0xFF;
    unsigned o = (over >> shift) & 0xFF;
    return static_cast<Pixel>((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
}

// Written out per channel, with the two ends apart: most pixels of a text are either
// untouched by its glyphs or fully covered.
Pixel blend(Pixel under, Pixel over, unsigned alpha) {
    if (alpha == 0) return under;
    if (alpha == 255) return over;
    return blendChannel(under, over, alpha, 0) | blendChannel(under, over, alpha, 8) |
           blendChannel(under, over, alpha, 16);
}

class FreeTypeFont : public Font {
  public:
    // With a `layout` font, the glyphs are placed on `scale` times its advances and cells.
    FreeTypeFont(FT_Library library, FT_Face face, Font* layout = nullptr, int layoutScale = 1)
        : library_(library), face_(face), layout_(layout), layoutScale_(layoutScale) {
        if (layout_ != nullptr) {
            const FontMetrics& base = layout_->metrics();
            metrics_ = {base.height * layoutScale, base.ascent * layoutScale,
                        base.descent * layoutScale, base.averageWidth * layoutScale,
                        base.maxWidth * layoutScale};
            return;
        }
        // Ascent and descent from the face's own line metrics, rounded outwards so that
        // every glyph of the face's design fits the cell.
        FT_Long scale = face_->size->metrics.y_scale;
        metrics_.ascent = static_cast<int>((FT_MulFix(face_->ascender, scale) + 63) >> 6);
        metrics_.descent = static_cast<int>((FT_MulFix(-face_->descender, scale) + 63) >> 6);
        metrics_.height = metrics_.ascent + metrics_.descent;
        metrics_.averageWidth = advance('x');
        metrics_.maxWidth = static_cast<int>((face_->size->metrics.max_advance + 63) >> 6);
    }

    ~FreeTypeFont() override {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    const FontMetrics& metrics() const override { return metrics_; }

    int advance(unsigned char character) override { return glyph(character).advance; }

    int textWidth(const char* text, int length) override {
        int width = 0;
        for (int i = 0; i < length; ++i) width += advance(static_cast<unsigned char>(text[i]));
        return width;
    }

    void draw(Pixmap& target, const std::vector<Rect>& clip, int x, int y, const char* text,
              int length, Pixel foreground, Pixel background, bool opaque) override {
        if (length <= 0) return;
        // The text paints its row of cells and nothing outside it, so that an opaque run
        // drawn later over the same cells wipes it completely.
        const int64_t right = static_cast<int64_t>(x) + textWidth(text, length);
        const int64_t bottom = static_cast<int64_t>(y) + metrics_.height;
        Rect box = clampedRect(x, y, right, bottom).intersect(target.bounds());
        if (box.empty()) return;

        // Coverage of the whole run first: a glyph reaching into a neighbouring cell then
        // combines with that cell's own glyph instead of being painted over by its fill.
        std::vector<uint8_t> coverage(static_cast<size_t>(box.width()) * box.height(), 0);
        const int64_t baseline = static_cast<int64_t>(y) + metrics_.ascent;
        int64_t pen = x;
        for (int i = 0; i < length && pen < box.right; ++i) {
            const Glyph& g = glyph(static_cast<unsigned char>(text[i]));
            accumulate(g, pen + g.left, baseline - g.top, box, coverage);
            pen += g.advance;
        }

        for (size_t index = 0; index < clip.size(); ++index) {
            Rect area = clip[index].intersect(box);
            for (int py = area.top; py < area.bottom; ++py) {
                const uint8_t* alphas =
                    &coverage[static_cast<size_t>(py - box.top) * box.width()] - box.left;
                Pixel* row = target.row(py);
                for (int px = area.left; px < area.right; ++px) {
                    if (index > 0 && coveredEarlier(clip, index, px, py)) continue;
                    row[px] = blend(opaque ? background : row[px], foreground, alphas[px]);
                }
            }
        }
    }

    void dropGlyphs() override { glyphs_ = {}; }

  private:
    static Rect clampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        auto clamp = [](int64_t v) {
            return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        return {clamp(left), clamp(top), clamp(right), clamp(bottom)};
    }

    // Overlapping clip rectangles must not paint a pixel twice: a second blend in
    // transparent mode would darken it.
    static bool coveredEarlier(const std::vector<Rect>& clip, size_t index, int x, int y) {
        for (size_t earlier = 0; earlier < index; ++earlier)
            if (clip[earlier].contains(x, y)) return true;
        return false;
    }

    static void accumulate(const Glyph& g, int64_t left, int64_t top, const Rect& box,
                           std::vector<uint8_t>& coverage) {
        Rect placed = clampedRect(left, top, left + g.width, top + g.height).intersect(box);
        for (int py = placed.top; py < placed.bottom; ++py) {
            for (int px = placed.left; px < placed.right; ++px) {
                uint8_t value = g.coverage[static_cast<size_t>(py - top) * g.width + (px - left)];
                uint8_t& cell =
                    coverage[static_cast<size_t>(py - box.top) * box.width() + px - box.left];
                cell = std::max(cell, value);
            }
        }
    }

    const Glyph& glyph(unsigned char character) {
        Glyph& g = glyphs_[character];
        if (g.rendered) return g;
        g.rendered = true;
        FT_UInt index = FT_Get_Char_Index(face_, codePointOf(character));
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_GlyphSlot slot = face_->glyph;
        g.advance = layout_ != nullptr ? layout_->advance(character) * layoutScale_
                                       : static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
            return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row) {
            const unsigned char* source =
                bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy_n(source, g.width, &g.coverage[static_cast<size_t>(row) * g.width]);
        }
        return g;
    }

    FT_Library library_;
    FT_Face face_;
    Font* layout_;
    int layoutScale_;
    FontMetrics metrics_;
    std::array<Glyph, 256> glyphs_;
};

// Stands in when no face could be loaded: measures nothing and draws nothing, so that a
// caller that ignored the failure of loadDefault still runs safely.
class MissingFont : public Font {
  public:
    const FontMetrics& metrics() const override { return metrics_; }
    int advance(unsigned char) override { return 0; }
    int textWidth(const char*, int) override { return 0; }
    void draw(Pixmap&, const std::vector<Rect>&, int, int, const char*, int, Pixel, Pixel,
              bool) override {}

  private:
    FontMetrics metrics_;
};

// Asks fontconfig for the file of the sans-serif face. A private configuration, destroyed
// once the file is known, leaves fontconfig's process-wide state alone and holds nothing.
bool findSansFace(std::string& file, int& faceIndex, std::string& error) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        error = "fontconfig could not load its configuration to find a sans-serif font";
        return false;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern == nullptr) {
        FcConfigDestroy(config);
        error = "fontconfig could not build a pattern for sans-serif";
        return false;
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* path = nullptr;
    bool found = match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        int index = 0;
        faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    } else {
        error = "fontconfig found no font for sans-serif (install fonts-dejavu-core)";
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcConfigDestroy(config);
    return found;
}

// The file and face of the default font, for drawing it at other sizes.
struct FaceSource {
    std::string file;
    int index = 0;
    int pixelSize = 0;
};

FaceSource& defaultSource() {
    static FaceSource source;
    return source;
}

std::unique_ptr<Font> openFace(const std::string& file, int faceIndex, int pixelSize, Font* layout,
                               int scale, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType could not be initialised";
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) != 0) {
        error = "FreeType could not open the sans-serif font " + file;
        FT_Done_FreeType(library);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error = "the sans-serif font " + file + " is not a scalable Unicode face";
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::make_unique<FreeTypeFont>(library, face, layout, scale);
}

std::unique_ptr<Font> openDefaultFont(std::string& error) {
    std::string file;
    int faceIndex = 0;
    if (!findSansFace(file, faceIndex, error)) return nullptr;
    std::unique_ptr<Font> font = openFace(file, faceIndex, kPixelSize, nullptr, 1, error);
    if (font != nullptr) defaultSource() = FaceSource{file, faceIndex, kPixelSize};
    return font;
}

std::unique_ptr<Font>& loadedFont() {
    static std::unique_ptr<Font> font;
    return font;
}

}  // namespace

bool Font::loadDefault(std::string& error) {
    std::unique_ptr<Font>& font = loadedFont();
    if (font == nullptr) font = openDefaultFont(error);
    return font != nullptr;
}

Font& Font::defaultFont() {
    // A failed search is not repeated on every text drawn.
    static MissingFont missing;
    static bool searched = false;
    if (loadedFont() == nullptr && !searched) {
        searched = true;
        std::string error;
        loadDefault(error);
    }
    return loadedFont() != nullptr ? *loadedFont() : missing;
}

Font& Font::deviceFont(int scale) {
    Font& base = defaultFont();
    if (scale <= 1 || loadedFont() == nullptr) return base;
    static std::map<int, std::unique_ptr<Font>> scaled;
    std::unique_ptr<Font>& font = scaled[scale];
    if (font == nullptr) {
        const FaceSource& source = defaultSource();
        std::string error;
        font = openFace(source.file, source.index, source.pixelSize * scale, &base, scale, error);
        // The face opened once at its own size; should it fail now, text draws nothing.
        if (font == nullptr) font = std::make_unique<MissingFont>();
    }
    return *font;
}

}  // namespace platform
