// GDI over plain pixel buffers: device contexts, solid brushes, rectangles and text.
#include "gdi.h"

#include <map>

#include "device_units.h"
#include "font.h"

namespace platform {

namespace {

// All of the layer's GDI state. Contexts and brushes draw their handles from one counter, so a
// value found in one map is not in the other. The counter starts well above the fixed system and
// stock brush ranges, which keeps created handles clear of them too.
struct GdiState {
    std::map<uintptr_t, DeviceContext> contexts;
    std::map<uintptr_t, COLORREF> brushes;
    uintptr_t nextHandle = 0x20000;
};

// Built on first use, so GDI calls made while other statics are still being constructed find it
// ready.
GdiState& gdi() {
    static GdiState state;
    return state;
}

// Stock and system-colour brushes live in handle ranges of their own and are never deleted.
constexpr uintptr_t systemBrushBase = 0x1000;
// The system brushes end at 0x1000 + 30 = 0x101E, below this base, so the two ranges do not
// overlap.
constexpr uintptr_t stockBrushBase = 0x1100;
constexpr int systemColourCount = 31;

// An index without an entry of its own gets the button-face grey, so there is no failure result to
// test for.
COLORREF systemColour(int index) {
    switch (index) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
        case COLOR_BTNTEXT:
            return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        default:
            return RGB(240, 240, 240);
    }
}

// Where a context draws, or false when its window has gone.
bool targetOf(const DeviceContext* dc, DrawingTarget& target) {
    // Accepts a null context, so callers can pass the result of findDeviceContext straight in. The
    // window is looked up again at each drawing call, and the target is usable only after a true
    // result.
    return dc != nullptr && dc->access != nullptr && dc->access->target(dc->window, target);
}

// Whether a context's drawing changes the text a screen reader reads: the client area of a
// window of the program's own. The layer's controls tell their text themselves.
bool recordsText(const DeviceContext* dc, const DrawingTarget& target) {
    // Reads the context without a null test, so it may be called only once targetOf has succeeded.
    return dc->clientArea && target.recordsText;
}

// Fills a rectangle given in the context's logical coordinates, clipped. Each logical
// pixel is a square of device pixels, so edges stay sharp at any device scale.
void fillLogical(DeviceContext* dc, const RECT& rect, Pixel colour) {
    // The rectangle moves by the origin into the coordinates the clip is kept in, and each clipped
    // part is converted to device pixels just before filling. The dirty area stays in logical
    // coordinates. A window that has gone makes this a silent no-op.
    DrawingTarget target;
    if (!targetOf(dc, target)) return;
    bool recorded = recordsText(dc, target);
    Rect area = Rect{rect.left, rect.top, rect.right, rect.bottom}.offset(dc->originX, dc->originY);
    for (const Rect& clip : dc->clip.rects()) {
        Rect part = area.intersect(clip);
        if (part.empty()) continue;
        target.pixels->fill(toDevice(part, target.scale), colour);
        dc->access->markDirty(target.top, part);
        // The text record works in the context's own coordinates, so the origin is taken off
        // again. With an origin of (10, 20), a fill of (0, 0, 5, 5) is painted at (10, 20, 15, 25)
        // and reported as (0, 0, 5, 5).
        if (recorded) dc->access->areaFilled(dc->window, part.offset(-dc->originX, -dc->originY));
    }
}

std::vector<Rect> deviceRects(const std::vector<Rect>& logical, DeviceScale scale) {
    std::vector<Rect> rects;
    rects.reserve(logical.size());
    for (const Rect& rect : logical) rects.push_back(toDevice(rect, scale));
    return rects;
}

}  // namespace

// Paints with the font made for the device scale but measures with the default font, so the
// rectangle returned is in logical units like x and y. It is not cut to the clip; a caller that
// marks it dirty must intersect it first, as TextOutA does.
Rect drawTextInto(Pixmap& pixels, DeviceScale scale, const std::vector<Rect>& clip, int x, int y,
                  const char* text, int length, Pixel foreground, Pixel background, bool opaque) {
    Font& font = Font::deviceFont(scale);
    font.draw(pixels, deviceRects(clip, scale), x, y, text, length, foreground, background,
              opaque);
    // The text paints its row of cells and nothing outside it.
    Font& logical = Font::defaultFont();
    return Rect{x, y, x + logical.textWidth(text, length), y + logical.metrics().height};
}

// Gives length + 1 edges: character i lies between edges i and i + 1. Starting at x = 10 with two
// advances of 7, the edges are 10, 17 and 24. An empty text has the single edge x.
TextCells textCells(Font& font, int x, int y, const char* text, int length) {
    TextCells cells;
    cells.top = y;
    cells.bottom = y + font.metrics().height;
    cells.edges.reserve(static_cast<size_t>(length) + 1);
    int pen = x;
    for (int i = 0; i < length; ++i) {
        cells.edges.push_back(pen);
        // Without the cast, bytes from 0x80 up would be negative wherever char is signed.
        pen += font.advance(static_cast<unsigned char>(text[i]));
    }
    cells.edges.push_back(pen);
    return cells;
}

// A missing font is replaced here, which is why the text functions use the context's font without
// a null test. The handle stays valid until releaseDeviceContext or resetGdi.
HDC addDeviceContext(DeviceContext context) {
    if (context.font == nullptr) context.font = &Font::defaultFont();
    GdiState& state = gdi();
    state.nextHandle += 4;
    state.contexts[state.nextHandle] = std::move(context);
    return reinterpret_cast<HDC>(state.nextHandle);
}

// Ends the life of the context, so pointers to it from findDeviceContext must not be used
// afterwards. An unknown handle is ignored.
void releaseDeviceContext(HDC dc) {
    gdi().contexts.erase(reinterpret_cast<uintptr_t>(dc));
}

// Map entries do not move, so the pointer survives other contexts being added or released, but not
// the release of this one.
DeviceContext* findDeviceContext(HDC dc) {
    auto& contexts = gdi().contexts;
    auto it = contexts.find(reinterpret_cast<uintptr_t>(dc));
    return it == contexts.end() ? nullptr : &it->second;
}

// Tries the fixed ranges first, then the created brushes. A null handle, a deleted brush and
// NULL_BRUSH match nothing and return false with the colour left unset.
bool brushColour(HBRUSH brush, COLORREF& colour) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // Win32 lets a system colour index plus one stand in for a brush handle: COLOR_WINDOW is 5, so
    // the value 6 means the window colour. The added one keeps index 0 apart from a null handle.
    if (value >= 1 && value <= systemColourCount) {
        colour = systemColour(static_cast<int>(value) - 1);
        return true;
    }
    if (value >= systemBrushBase && value < systemBrushBase + systemColourCount) {
        colour = systemColour(static_cast<int>(value - systemBrushBase));
        return true;
    }
    if (value == stockBrushBase + WHITE_BRUSH) {
        colour = RGB(255, 255, 255);
        return true;
    }
    if (value == stockBrushBase + BLACK_BRUSH) {
        colour = RGB(0, 0, 0);
        return true;
    }
    auto it = gdi().brushes.find(value);
    if (it == gdi().brushes.end()) return false;
    colour = it->second;
    return true;
}

// Only the position is scaled. The image's pixels are copied one to one as device pixels, so it
// must already be made for the target's scale. Nothing is reported to the text record.
void drawDeviceImage(HDC handle, int x, int y, const Pixmap& image) {
    DeviceContext* dc = findDeviceContext(handle);
    DrawingTarget target;
    if (!targetOf(dc, target)) return;
    DeviceScale scale = target.scale;
    int left = clampedInt(scale.edge(dc->originX + x));
    int topEdge = clampedInt(scale.edge(dc->originY + y));
    Rect placed{left, topEdge, left + image.width, topEdge + image.height};
    for (const Rect& clip : dc->clip.rects()) {
        // Cutting to the clip, the image and the target's bounds together keeps the row copies
        // inside both buffers. If the image starts at device column 100 and the clip at 104,
        // copying begins at image column 4.
        Rect part = toDevice(clip, scale).intersect(placed).intersect(target.pixels->bounds());
        for (int py = part.top; py < part.bottom; ++py)
            std::copy_n(image.row(py - topEdge) + (part.left - left), part.width(),
                        target.pixels->row(py) + part.left);
        // Dirty areas are logical, so the device part is widened to the logical pixels that cover
        // it.
        if (!part.empty()) dc->access->markDirty(target.top, coveringLogical(part, scale));
    }
}

// Drops every context and created brush and restarts the handle count, so handles and context
// pointers from before must not be used: the same values will be given out again.
void resetGdi() {
    gdi() = GdiState{};
}

}  // namespace platform

using namespace platform;

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    GdiState& state = gdi();
    state.nextHandle += 4;
    // The top byte is cleared so that only the red, green and blue bytes are stored.
    state.brushes[state.nextHandle] = colour & 0x00FFFFFF;
    return reinterpret_cast<HBRUSH>(state.nextHandle);
}

// These handles are computed from the object number and own nothing. NULL_BRUSH gets a handle too,
// although brushColour finds no colour for it.
HGDIOBJ WINAPI GetStockObject(int object) {
    if (object != WHITE_BRUSH && object != BLACK_BRUSH && object != NULL_BRUSH) return nullptr;
    return reinterpret_cast<HGDIOBJ>(stockBrushBase + static_cast<uintptr_t>(object));
}

// Only brushes from CreateSolidBrush are in the map, so a stock or system brush, a context handle
// or a second delete returns FALSE and changes nothing.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    return gdi().brushes.erase(reinterpret_cast<uintptr_t>(object)) != 0;
}

DWORD WINAPI GetSysColor(int index) {
    return systemColour(index);
}

// The index is carried in the handle itself: COLOR_BTNFACE, 15, gives 0x100F, and brushColour
// subtracts the base to get 15 back.
HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= systemColourCount) return nullptr;
    return reinterpret_cast<HBRUSH>(systemBrushBase + static_cast<uintptr_t>(index));
}

// Returns the old colour so that the caller can restore it. The failure value has its top byte
// set, which the mask below keeps out of colours stored here.
COLORREF WINAPI SetTextColor(HDC handle, COLORREF colour) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr) return 0xFFFFFFFF;
    COLORREF previous = dc->textColour;
    dc->textColour = colour & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI SetBkColor(HDC handle, COLORREF colour) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr) return 0xFFFFFFFF;
    COLORREF previous = dc->backgroundColour;
    dc->backgroundColour = colour & 0x00FFFFFF;
    return previous;
}

// OPAQUE and TRANSPARENT are both nonzero, so 0 is free to mean a bad handle or mode.
int WINAPI SetBkMode(HDC handle, int mode) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

BOOL WINAPI TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr || text == nullptr || length < 0) return FALSE;
    DrawingTarget target;
    if (!targetOf(dc, target)) return FALSE;
    // Nothing to paint counts as success, unlike a window that has gone, which fails just above.
    if (length == 0 || dc->clip.empty()) return TRUE;
    const std::vector<Rect>& clip = dc->clip.rects();
    Rect drawn = drawTextInto(*target.pixels, target.scale, clip, dc->originX + x, dc->originY + y,
                              text, length, pixelOf(dc->textColour), pixelOf(dc->backgroundColour),
                              dc->backgroundMode == OPAQUE);
    // The text rectangle is marked once per clip rectangle, so areas the clip kept unpainted are
    // not redrawn.
    for (const Rect& area : clip) dc->access->markDirty(target.top, drawn.intersect(area));
    if (recordsText(dc, target)) {
        // A copy is shifted, leaving the context's own clip in place. It then shares client
        // coordinates with the cells, which are built from the caller's x and y without the
        // origin.
        Region clientClip = dc->clip;
        clientClip.offset(-dc->originX, -dc->originY);
        dc->access->textDrawn(dc->window, text, length, textCells(*dc->font, x, y, text, length),
                              clientClip);
    }
    return TRUE;
}

// A null text is accepted with a length of 0, giving zero width and the font's full height.
BOOL WINAPI GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, LPSIZE size) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr || size == nullptr || length < 0) return FALSE;
    if (text == nullptr && length > 0) return FALSE;
    Font& font = *dc->font;
    size->cx = length > 0 ? font.textWidth(text, length) : 0;
    size->cy = font.metrics().height;
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC handle, LPTEXTMETRICA metrics) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr || metrics == nullptr) return FALSE;
    const FontMetrics& font = dc->font->metrics();
    *metrics = TEXTMETRICA{};
    metrics->tmHeight = font.height;
    metrics->tmAscent = font.ascent;
    metrics->tmDescent = font.descent;
    metrics->tmAveCharWidth = font.averageWidth;
    metrics->tmMaxCharWidth = font.maxWidth;
    metrics->tmWeight = 400;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    return TRUE;
}

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = findDeviceContext(handle);
    COLORREF colour;
    // The colour is set only when brushColour succeeds, so that test must come before its use.
    if (dc == nullptr || rect == nullptr || !brushColour(brush, colour)) return 0;
    fillLogical(dc, *rect, pixelOf(colour));
    return 1;
}

int WINAPI FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = findDeviceContext(handle);
    COLORREF colour;
    if (dc == nullptr || rect == nullptr || !brushColour(brush, colour)) return 0;
    // Without this test an empty rectangle would still leave marks: with left and right both 5,
    // the side strips would cover columns 5 and 4.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    Pixel pixel = pixelOf(colour);
    // Four strips one logical pixel thick, all inside the rectangle. For (0, 0, 10, 5) they are
    // row 0, row 4, column 0 and column 9. The corners are filled twice, which is harmless for a
    // plain overwrite.
    fillLogical(dc, RECT{rect->left, rect->top, rect->right, rect->top + 1}, pixel);
    fillLogical(dc, RECT{rect->left, rect->bottom - 1, rect->right, rect->bottom}, pixel);
    fillLogical(dc, RECT{rect->left, rect->top, rect->left + 1, rect->bottom}, pixel);
    fillLogical(dc, RECT{rect->right - 1, rect->top, rect->right, rect->bottom}, pixel);
    return 1;
}

BOOL WINAPI DrawFocusRect(HDC handle, const RECT* rect) {
    DeviceContext* dc = findDeviceContext(handle);
    DrawingTarget target;
    if (!targetOf(dc, target) || rect == nullptr) return FALSE;
    // Every other pixel of the outline is inverted, so drawing it twice removes it.
    DeviceScale scale = target.scale;
    // Inverts one logical pixel, given in context coordinates, as its whole block of device
    // pixels. The clip is tested first, so pixels are touched only for dots inside it.
    auto invert = [&](int x, int y) {
        int sx = dc->originX + x;
        int sy = dc->originY + y;
        if (!dc->clip.contains(sx, sy)) return;
        Rect dot = toDevice(Rect{sx, sy, sx + 1, sy + 1}, scale);
        for (int py = dot.top; py < dot.bottom; ++py)
            for (int px = dot.left; px < dot.right; ++px) target.pixels->at(px, py) ^= 0xFFFFFF;
        dc->access->markDirty(target.top, Rect{sx, sy, sx + 1, sy + 1});
    };
    for (int x = rect->left; x < rect->right; x += 2) {
        invert(x, rect->top);
        invert(x, rect->bottom - 1);
    }
    // Starts two below the top to carry on the pattern from the corner already inverted, and stops
    // before the bottom row, because a second inversion would erase a dot. For (0, 0, 7, 5), the
    // rows get x = 0, 2, 4, 6 and the sides get y = 2.
    for (int y = rect->top + 2; y < rect->bottom - 1; y += 2) {
        invert(rect->left, y);
        invert(rect->right - 1, y);
    }
    return TRUE;
}

// A point outside the clip gives the same failure value as a window that has gone.
COLORREF WINAPI GetPixel(HDC handle, int x, int y) {
    DeviceContext* dc = findDeviceContext(handle);
    DrawingTarget target;
    if (!targetOf(dc, target)) return 0xFFFFFFFF;
    int sx = dc->originX + x;
    int sy = dc->originY + y;
    if (!dc->clip.contains(sx, sy)) return 0xFFFFFFFF;
    // The top-left device pixel of the logical one.
    Pixel pixel = target.pixels->at(clampedInt(target.scale.edge(sx)),
                                    clampedInt(target.scale.edge(sy)));
    // Pixels keep red in the high byte and COLORREF keeps it in the low one, so the channels are
    // taken apart and rebuilt: 0x0078D7 becomes RGB(0, 120, 215).
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

int WINAPI GetClipBox(HDC handle, LPRECT rect) {
    DeviceContext* dc = findDeviceContext(handle);
    if (dc == nullptr || rect == nullptr) return 0;
    // Back from the clip's coordinates to the caller's: with an origin of (10, 20), bounds of (10,
    // 20, 110, 70) are returned as (0, 0, 100, 50).
    Rect box = dc->clip.bounds().offset(-dc->originX, -dc->originY);
    // An empty clip gives an all-zero box rather than one shifted by the origin.
    if (dc->clip.empty()) box = Rect{};
    *rect = RECT{box.left, box.top, box.right, box.bottom};
    if (dc->clip.empty()) return 1;               // NULLREGION
    return dc->clip.rects().size() == 1 ? 2 : 3;  // SIMPLEREGION, COMPLEXREGION
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

// The right and bottom edges are outside: a rectangle from 0 to 10 contains 0 and 9 but not 10.
BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    return rect != nullptr && point.x >= rect->left && point.x < rect->right &&
           point.y >= rect->top && point.y < rect->bottom;
}

BOOL WINAPI IntersectRect(LPRECT result, const RECT* a, const RECT* b) {
    if (result == nullptr || a == nullptr || b == nullptr) return FALSE;
    // Worked out in full before the result is written, so the result may be the same rectangle as
    // either input.
    Rect r = Rect{a->left, a->top, a->right, a->bottom}.intersect(
        Rect{b->left, b->top, b->right, b->bottom});
    *result = RECT{r.left, r.top, r.right, r.bottom};
    return !r.empty();
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Negative amounts shrink the rectangle and can turn it inside out: 0 to 10 with dx = -6 becomes 6
// to 4, which IsRectEmpty reports as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// A null pointer counts as empty, and so does a rectangle whose edges are reversed.
BOOL WINAPI IsRectEmpty(const RECT* rect) {
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}
