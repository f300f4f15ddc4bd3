// The default font: the system face, or a fallback face where it is missing, rendered by
// FreeType with grayscale antialiasing into a cache of the 256 byte values. The layout
// (advances and cells) is always the system face's, from its built-in measures.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "font_faces.h"
#include "system_face.h"
#include "text_codec.h"

namespace platform {

namespace {

// A length in the system face's design units at its pixel size, in whole pixels.
int roundedPixels(int units) {
    return (units * SystemFace::pixelSize + SystemFace::unitsPerEm / 2) / SystemFace::unitsPerEm;
}

// Rounded up, for the cell: every glyph of the face's design fits it.
int pixelsUp(int units) {
    return (units * SystemFace::pixelSize + SystemFace::unitsPerEm - 1) / SystemFace::unitsPerEm;
}

// One rendered character: its coverage bitmap, placed relative to the pen position on the
// baseline.
struct Glyph {
    bool rendered = false;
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
    FreeTypeFont(FT_Library library, FT_Face face, const FaceFile& file, DeviceScale scale)
        : library_(library), face_(face), file_(file.path), fallback_(file.fallback),
          scale_(scale) {
        for (size_t byte = 0; byte < advances_.size(); ++byte) {
            cells_[byte] = roundedPixels(SystemFace::advances[byte]);
            advances_[byte] = device(cells_[byte]);
        }
        ascent_ = pixelsUp(SystemFace::ascender);
        height_ = ascent_ + pixelsUp(SystemFace::descender);
        metrics_.ascent = device(ascent_);
        metrics_.height = device(height_);
        metrics_.descent = metrics_.height - metrics_.ascent;
        metrics_.averageWidth = advances_['x'];
        metrics_.maxWidth = device(roundedPixels(SystemFace::maxAdvance));
    }

    ~FreeTypeFont() override {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    const FontMetrics& metrics() const override { return metrics_; }
    const std::string& faceFile() const override { return file_; }
    bool fallback() const override { return fallback_; }

    int advance(unsigned char character) override { return advances_[character]; }

    int textWidth(const char* text, int length) override {
        return clampedInt(scale_.edge(cellsWidth(text, length)));
    }

    void draw(Pixmap& target, const std::vector<Rect>& clip, int x, int y, const char* text,
              int length, Pixel foreground, Pixel background, bool opaque) override {
        if (length <= 0) return;
        // The text paints its row of cells and nothing outside it, so that an opaque run
        // drawn later over the same cells wipes it completely.
        // Every cell's edges are its 96-dpi edges by the scale's rule, so the cells of a text
        // are the same device pixels as a rectangle filled over its 96-dpi cells.
        const int64_t left = scale_.edge(x);
        const int64_t right = scale_.edge(static_cast<int64_t>(x) + cellsWidth(text, length));
        const int64_t top = scale_.edge(y);
        const int64_t bottom = scale_.edge(static_cast<int64_t>(y) + height_);
        Rect box = clampedRect(left, top, right, bottom).intersect(target.bounds());
        if (box.empty()) return;

        // Coverage of the whole run first: a glyph reaching into a neighbouring cell then
        // combines with that cell's own glyph instead of being painted over by its fill.
        std::vector<uint8_t> coverage(static_cast<size_t>(box.width()) * box.height(), 0);
        const int64_t baseline = scale_.edge(static_cast<int64_t>(y) + ascent_);
        int64_t pen = x;
        for (int i = 0; i < length; ++i) {
            const int64_t cellLeft = scale_.edge(pen);
            if (cellLeft >= box.right) break;
            const Glyph& g = glyph(static_cast<unsigned char>(text[i]));
            accumulate(g, cellLeft + g.left, baseline - g.top, box, coverage);
            pen += cells_[static_cast<unsigned char>(text[i])];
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
    int device(int logical) const { return clampedInt(scale_.edge(logical)); }

    // The 96-dpi width of the text's cells.
    int64_t cellsWidth(const char* text, int length) const {
        int64_t width = 0;
        for (int i = 0; i < length; ++i) width += cells_[static_cast<unsigned char>(text[i])];
        return width;
    }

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
        const FT_UInt index = FT_Get_Char_Index(face_, text::codePointFromWindows1252(character));
        // The cell's width at this scale: a whole number of pixels at a whole scale, else
        // one pixel more or less by where the cell falls.
        const double cellWidth = cells_[character] * scale_.factor();
        const int cell = static_cast<int>(std::floor(cellWidth));
        if (!render(index, 0x10000)) return g;
        // A fallback glyph wider than the system face's cell is drawn narrower to fit it.
        const int inked = static_cast<int>(face_->glyph->bitmap.width);
        if (fallback_ && inked > cell && cell > 0 && !render(index, FT_DivFix(cell, inked + 1)))
            return g;
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
            return g;
        // Centred in its cell, to the whole pixel below, so that its stems stay crisp: a
        // glyph whose own advance differs from the system face's keeps even gaps on both
        // sides, and one a pixel off stays where the system face's own glyph would be.
        const double spare = cellWidth - slot->advance.x / 64.0;
        g.left = slot->bitmap_left + static_cast<int>(std::floor(spare / 2));
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        // A fallback glyph that fits its cell stays inside it, as the system face's glyphs
        // do, so that a text drawn in pieces gives the pixels of the text drawn whole.
        if (fallback_ && g.width <= cell) g.left = std::clamp(g.left, 0, cell - g.width);
        g.height = static_cast<int>(bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row) {
            const unsigned char* source =
                bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy_n(source, g.width, &g.coverage[static_cast<size_t>(row) * g.width]);
        }
        return g;
    }

    // Loads and renders a glyph into the face's slot, `widthScale` (16.16) times its width.
    bool render(FT_UInt index, FT_Fixed widthScale) {
        FT_Matrix matrix{widthScale, 0, 0, 0x10000};
        FT_Set_Transform(face_, widthScale == 0x10000 ? nullptr : &matrix, nullptr);
        const bool rendered = FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0 &&
                              FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0;
        FT_Set_Transform(face_, nullptr, nullptr);
        return rendered;
    }

    FT_Library library_;
    FT_Face face_;
    std::string file_;
    bool fallback_;
    DeviceScale scale_;
    FontMetrics metrics_;
    int ascent_ = 0;  // in 96-dpi pixels
    int height_ = 0;
    std::array<int, 256> cells_;     // the 96-dpi advances
    std::array<int, 256> advances_;  // in device pixels
    std::array<Glyph, 256> glyphs_;
};

// Stands in when no face could be loaded: measures nothing and draws nothing, so that a
// caller that ignored the failure of loadDefault still runs safely.
class MissingFont : public Font {
  public:
    const FontMetrics& metrics() const override { return metrics_; }
    const std::string& faceFile() const override { return file_; }
    bool fallback() const override { return false; }
    int advance(unsigned char) override { return 0; }
    int textWidth(const char*, int) override { return 0; }
    void draw(Pixmap&, const std::vector<Rect>&, int, int, const char*, int, Pixel, Pixel,
              bool) override {}

  private:
    FontMetrics metrics_;
    std::string file_;
};

// The face file read through a few blocks kept in memory. FreeType asks for a glyph's
// metrics and outline in several small reads next to those of its neighbours, so a block
// read once serves many of them: about one pread for every few glyphs instead of four for
// each. The file is not mapped: the kernel maps the pages around each one touched too, and
// the process would hold most of the file (a few hundred KiB more of resident memory).
class BlockReader {
  public:
    static constexpr size_t blockSize = 8 * 1024;
    static constexpr size_t blocks = 4;

    explicit BlockReader(int descriptor) : descriptor_(descriptor) {}
    ~BlockReader() { close(descriptor_); }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    unsigned long read(unsigned long offset, unsigned char* buffer, unsigned long count) {
        if (count > blockSize) {
            const ssize_t got = pread(descriptor_, buffer, count, static_cast<off_t>(offset));
            return got > 0 ? static_cast<unsigned long>(got) : 0;
        }
        unsigned long done = 0;
        while (done < count) {
            const Block* block = blockAt((offset + done) / blockSize * blockSize);
            if (block == nullptr) break;
            const size_t within = offset + done - block->start;
            if (within >= block->length) break;
            const size_t part = std::min<size_t>(count - done, block->length - within);
            std::copy_n(block->data.get() + within, part, buffer + done);
            done += part;
        }
        return done;
    }

  private:
    struct Block {
        unsigned long start = 0;
        size_t length = 0;
        unsigned long used = 0;  // when it last served a read, for replacing the oldest
        std::unique_ptr<unsigned char[]> data;
    };

    const Block* blockAt(unsigned long start) {
        ++clock_;
        Block* oldest = &blocks_[0];
        for (Block& block : blocks_) {
            if (block.length > 0 && block.start == start) {
                block.used = clock_;
                return &block;
            }
            if (block.used < oldest->used) oldest = &block;
        }
        if (!oldest->data) oldest->data.reset(new unsigned char[blockSize]);
        const ssize_t got =
            pread(descriptor_, oldest->data.get(), blockSize, static_cast<off_t>(start));
        if (got <= 0) return nullptr;
        oldest->start = start;
        oldest->length = static_cast<size_t>(got);
        oldest->used = clock_;
        return oldest;
    }

    int descriptor_;
    unsigned long clock_ = 0;
    std::array<Block, blocks> blocks_;
};

unsigned long readStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                         unsigned long count) {
    if (count == 0) return 0;
    return static_cast<BlockReader*>(stream->descriptor.pointer)->read(offset, buffer, count);
}

void closeStream(FT_Stream stream) {
    delete static_cast<BlockReader*>(stream->descriptor.pointer);
    delete stream;
}

FT_Stream openStream(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    const off_t size = lseek(descriptor, 0, SEEK_END);
    if (size <= 0) {
        close(descriptor);
        return nullptr;
    }
    FT_Stream stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(size);
    stream->descriptor.pointer = new BlockReader(descriptor);
    stream->read = readStream;
    stream->close = closeStream;
    return stream;
}

// How much wider a fallback face must be drawn to cover about as much of each line as the
// system face: its advances over the printable ASCII characters against the system face's,
// within bounds that keep a badly measured face legible.
FT_Fixed fallbackWidening(FT_Face face, DeviceScale scale) {
    FT_Pos own = 0;
    FT_Pos system = 0;
    for (unsigned char character = 0x20; character < 0x7F; ++character) {
        FT_UInt index = FT_Get_Char_Index(face, character);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        own += face->glyph->advance.x;
        system += 64 * scale.units() * roundedPixels(SystemFace::advances[character]) /
                  DeviceScale::unit;
    }
    if (own <= 0) return 0x10000;
    return std::clamp<FT_Fixed>(FT_DivFix(system, own), 0xC000, 0x18000);
}

// Sizes the face at the system size times the scale; a fallback face also stretched or
// narrowed to the system face's widths. At 72 dpi a point is a pixel.
bool sizeFace(FT_Face face, const FaceFile& file, DeviceScale scale) {
    const FT_F26Dot6 height =
        (64 * SystemFace::pixelSize * scale.units() + DeviceScale::unit / 2) / DeviceScale::unit;
    if (FT_Set_Char_Size(face, height, height, 72, 72) != 0) return false;
    if (!file.fallback) return true;
    return FT_Set_Char_Size(face, FT_MulFix(height, fallbackWidening(face, scale)), height, 72,
                            72) == 0;
}

// The face at `scale` device pixels to a 96-dpi pixel: glyphs rendered at the system size
// times the scale, on cells and advances that are the 96-dpi ones times the scale.
std::unique_ptr<Font> openFace(const FaceFile& file, DeviceScale scale, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType could not be initialised";
        return nullptr;
    }
    FT_Face face = nullptr;
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_STREAM;
    arguments.stream = openStream(file.path);
    if (arguments.stream == nullptr || FT_Open_Face(library, &arguments, file.index, &face) != 0) {
        error = "FreeType could not open the font " + file.path;
        FT_Done_FreeType(library);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        !sizeFace(face, file, scale)) {
        error = "the font " + file.path + " is not a scalable Unicode face";
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::make_unique<FreeTypeFont>(library, face, file, scale);
}

std::unique_ptr<Font>& loadedFont() {
    static std::unique_ptr<Font> font;
    return font;
}

// The default font at each device scale it was opened at, by the scale's 120ths.
std::map<int, std::unique_ptr<Font>>& deviceFonts() {
    static std::map<int, std::unique_ptr<Font>> fonts;
    return fonts;
}

// The default font's face, for drawing it at the device scales without searching again.
FaceFile& loadedFace() {
    static FaceFile face;
    return face;
}

// Whether the process is about out of file descriptors: fontconfig then cannot read its
// folders and caches, and finds no font at all. It needs a few at once, so fewer than
// that free counts as out.
bool outOfDescriptors() {
    constexpr int needed = 8;
    int opened[needed];
    int count = 0;
    bool out = false;
    for (; count < needed; ++count) {
        opened[count] = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (opened[count] < 0) {
            out = errno == EMFILE || errno == ENFILE;
            break;
        }
    }
    for (int i = 0; i < count; ++i) close(opened[i]);
    return out;
}

}  // namespace

bool Font::loadDefault(std::string& error) {
    std::unique_ptr<Font>& font = loadedFont();
    if (font == nullptr && findFontFace(loadedFace(), error))
        font = openFace(loadedFace(), 1, error);
    if (font == nullptr && outOfDescriptors()) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        error = "ran out of file descriptors while looking for its font (the limit is " +
                std::to_string(limit.rlim_cur) + "; ulimit -n raises it)";
    }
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

bool Font::prepareDeviceFont(DeviceScale scale) {
    defaultFont();
    if (scale == 1 || loadedFont() == nullptr) return true;
    auto& fonts = deviceFonts();
    auto known = fonts.find(scale.units());
    if (known != fonts.end()) return true;
    std::string error;
    std::unique_ptr<Font> font = openFace(loadedFace(), scale, error);
    if (font == nullptr) return false;
    fonts.emplace(scale.units(), std::move(font));
    return true;
}

Font& Font::deviceFont(DeviceScale scale) {
    Font& base = defaultFont();
    if (scale == 1 || loadedFont() == nullptr) return base;
    // The face opened once at its own size; should it fail now, text draws nothing.
    static MissingFont nothing;
    return prepareDeviceFont(scale) ? *deviceFonts().at(scale.units()) : nothing;
}

}  // namespace platform
