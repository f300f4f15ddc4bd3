// The text interfaces: reading labels and the entry field, and editing the entry field
// through the program, which types into the control.
#include <algorithm>
#include <cstring>

#include "objects.h"

namespace platform {
namespace a11y {

namespace {

// ATK passes the text object itself as the interface pointer, so the cast leads back to the object
// and from there to its node. The result is 0 once the node is gone, and callers must test for
// that before they ask the tree.
NodeId nodeOfText(gpointer text) {
    return nodeOf(ATK_OBJECT(text));
}

// Gives the text in 8-bit characters, one byte each, so sizes and indexes into it are ATK's
// character offsets. A node that is gone reads as empty text.
std::string textOf(gpointer object) {
    NodeId node = nodeOfText(object);
    return node != 0 ? tree().text(node) : std::string();
}

int clampOffset(int offset, int length) {
    return offset < 0 ? 0 : offset > length ? length : offset;
}

// Cuts by 8-bit offsets first and converts to UTF-8 after, since one character may become several
// bytes. A negative or too large end means the end of the text: "hello" from 3 to -1 gives "lo".
// The copy belongs to the caller, who frees it with g_free.
gchar* copyOut(const std::string& text, int start, int end) {
    int length = static_cast<int>(text.size());
    if (end < 0 || end > length) end = length;
    start = clampOffset(start, length);
    // A reversed range becomes an empty one; without this, end - start would turn into a huge
    // unsigned count and substr would run to the end of the text.
    if (end < start) end = start;
    return g_strdup(
        toUtf8(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))).c_str());
}

gchar* getText(AtkText* text, gint start, gint end) {
    return copyOut(textOf(text), start, end);
}

gint getCharacterCount(AtkText* text) {
    return static_cast<gint>(textOf(text).size());
}

// Converts the single byte to UTF-8 and decodes it again, which gives its Unicode value: the byte
// 0x80, the euro sign in Windows-1252, comes back as U+20AC. An offset outside the text gives 0.
gunichar getCharacterAt(AtkText* text, gint offset) {
    std::string content = textOf(text);
    if (offset < 0 || offset >= static_cast<gint>(content.size())) return 0;
    return g_utf8_get_char(toUtf8(content.substr(static_cast<size_t>(offset), 1)).c_str());
}

gint getCaretOffset(AtkText* text) {
    NodeId node = nodeOfText(text);
    return node != 0 ? tree().caret(node) : -1;
}

gboolean setCaretOffset(AtkText* text, gint offset) {
    NodeId node = nodeOfText(text);
    return node != 0 && tree().setCaret(node, offset);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// The span of the unit of text around an offset: a character, a word with the blanks after
// it, or a line (lines end at line feeds); sentences and paragraphs are read as lines.
void spanAt(const std::string& content, int offset, AtkTextGranularity granularity, int& start,
            int& end) {
    // Spans are half open, [start, end). In "one two", offsets 1 and 3 both give the word span [0,
    // 4), because a blank just after a word belongs to that word. At the end of the text a
    // character span is empty.
    int length = static_cast<int>(content.size());
    offset = clampOffset(offset, length);
    start = end = offset;
    switch (granularity) {
        case ATK_TEXT_GRANULARITY_CHAR:
            end = offset < length ? offset + 1 : offset;
            return;
        case ATK_TEXT_GRANULARITY_WORD:
            while (start > 0 && !isSpace(content[static_cast<size_t>(start - 1)])) --start;
            while (end < length && !isSpace(content[static_cast<size_t>(end)])) ++end;
            while (end < length && isSpace(content[static_cast<size_t>(end)])) ++end;
            return;
        default:
            while (start > 0 && content[static_cast<size_t>(start - 1)] != '\n') --start;
            while (end < length && content[static_cast<size_t>(end)] != '\n') ++end;
            // The line feed belongs to the line it ends: in "ab\ncd" offset 2 gives [0, 3) and
            // offset 3 gives [3, 5). The last line may have none to take in.
            if (end < length) ++end;
            return;
    }
}

gchar* getStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
    // The text is read once, so that the offsets reported and the string returned come from the
    // same content.
    std::string content = textOf(text);
    int from = 0, to = 0;
    spanAt(content, offset, granularity, from, to);
    if (start) *start = from;
    if (end) *end = to;
    return copyOut(content, from, to);
}

// Maps the boundary kinds onto spans. Word start and word end give the same span, from the start
// of the word through the blanks after it; sentence and line kinds are all read as lines.
AtkTextGranularity granularityOf(AtkTextBoundary boundary) {
    switch (boundary) {
        case ATK_TEXT_BOUNDARY_CHAR:
            return ATK_TEXT_GRANULARITY_CHAR;
        case ATK_TEXT_BOUNDARY_WORD_START:
        case ATK_TEXT_BOUNDARY_WORD_END:
            return ATK_TEXT_GRANULARITY_WORD;
        default:
            return ATK_TEXT_GRANULARITY_LINE;
    }
}

gchar* getTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
    return getStringAtOffset(text, offset, granularityOf(boundary), start, end);
}

// Where the character boxes and points of a text count from: the window, else the screen.
Origin originOf(AtkCoordType coords) {
    return coords == ATK_XY_WINDOW ? Origin::Window : Origin::Screen;
}

void getCharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
    NodeId node = nodeOfText(text);
    Rect box;
    if (node != 0) box = tree().characterExtents(node, offset, originOf(coords));
    // An empty box covers both a node that is gone and a character without a place; all four
    // values are then -1.
    bool known = !box.empty();
    if (x) *x = known ? box.left : -1;
    if (y) *y = known ? box.top : -1;
    if (width) *width = known ? box.width() : -1;
    if (height) *height = known ? box.height() : -1;
}

// The box around the characters from `start` to `end` (-1: the end), each end clamped to
// the text, so that a range of any size costs at most one box per character there is.
void getRangeExtents(AtkText* text, gint start, gint end, AtkCoordType coords,
                     AtkTextRectangle* rect) {
    // The count is 0 for a node that is gone, so both ends clamp to 0 and the loop does not run.
    const int length = getCharacterCount(text);
    if (end < 0 || end > length) end = length;
    start = clampOffset(start, length);
    Rect bounds;
    NodeId node = nodeOfText(text);
    for (int offset = start; node != 0 && offset < end; ++offset) {
        Rect box = tree().characterExtents(node, offset, originOf(coords));
        // A character without a box must not widen the result. The first box found is taken as it
        // stands, because an empty bounds has no edges worth joining.
        if (box.empty()) continue;
        bounds = bounds.empty() ? box
                                : Rect{std::min(bounds.left, box.left), std::min(bounds.top, box.top),
                                       std::max(bounds.right, box.right),
                                       std::max(bounds.bottom, box.bottom)};
    }
    if (rect == nullptr) return;
    rect->x = bounds.empty() ? -1 : bounds.left;
    rect->y = bounds.empty() ? -1 : bounds.top;
    rect->width = bounds.empty() ? -1 : bounds.width();
    rect->height = bounds.empty() ? -1 : bounds.height();
}

// The characters inside a rectangle, as one range: the texts are single lines. Every
// character is looked at once, whatever rectangle is asked about.
AtkTextRange** getBoundedRanges(AtkText* text, AtkTextRectangle* rect, AtkCoordType coords,
                                AtkTextClipType, AtkTextClipType) {
    // The array has room for one range and the null that ends it; zeroed, it is already a valid
    // empty list for the early returns.
    auto** ranges = g_new0(AtkTextRange*, 2);
    NodeId node = nodeOfText(text);
    if (node == 0 || rect == nullptr) return ranges;
    // A client's width and height may run past the integers' end.
    auto end = [](gint from, gint size) {
        // The sum is made in 64 bits and capped at G_MAXINT, so 2147483000 + 1000 gives 2147483647
        // instead of overflowing. A negative size counts as 0.
        return static_cast<int>(std::min<long long>(
            static_cast<long long>(from) + std::max(size, 0), G_MAXINT));
    };
    const Rect area{rect->x, rect->y, end(rect->x, rect->width), end(rect->y, rect->height)};
    const std::string content = tree().text(node);
    int first = -1, last = -1;
    Rect bounds;
    for (int offset = 0; offset < static_cast<int>(content.size()); ++offset) {
        Rect box = tree().characterExtents(node, offset, originOf(coords));
        // Any overlap with the rectangle counts, so a character only partly inside is included.
        if (box.intersect(area).empty()) continue;
        if (first < 0) {
            first = offset;
            bounds = box;
        }
        // The range runs from the first match to the last. Left and top stay those of the first
        // character, while right and bottom grow with each match.
        last = offset;
        bounds.right = std::max(bounds.right, box.right);
        bounds.bottom = std::max(bounds.bottom, box.bottom);
    }
    if (first < 0) return ranges;
    auto* range = g_new0(AtkTextRange, 1);
    range->start_offset = first;
    range->end_offset = last + 1;
    // The array, the range and this string are separate GLib allocations, and all pass to the
    // caller.
    range->content = copyOut(content, first, last + 1);
    range->bounds = AtkTextRectangle{bounds.left, bounds.top, bounds.width(), bounds.height()};
    ranges[0] = range;
    return ranges;
}

gint getOffsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coords) {
    NodeId node = nodeOfText(text);
    return node != 0 ? tree().offsetAt(node, x, y, originOf(coords)) : -1;
}

// An entry field has at most one selection, so the count is 0 or 1 and the only valid index in the
// calls below is 0.
gint getSelectionCount(AtkText* text) {
    int start = 0, end = 0;
    NodeId node = nodeOfText(text);
    return node != 0 && tree().selection(node, start, end) ? 1 : 0;
}

gchar* getSelection(AtkText* text, gint index, gint* start, gint* end) {
    int from = 0, to = 0;
    NodeId node = nodeOfText(text);
    // The selection is asked for last, only when there is a node to ask about; on failure both
    // offsets are still set, to 0.
    if (index != 0 || node == 0 || !tree().selection(node, from, to)) {
        if (start) *start = 0;
        if (end) *end = 0;
        return nullptr;
    }
    if (start) *start = from;
    if (end) *end = to;
    return copyOut(tree().text(node), from, to);
}

gboolean setSelection(AtkText* text, gint index, gint start, gint end) {
    NodeId node = nodeOfText(text);
    return index == 0 && node != 0 && tree().setSelection(node, start, end);
}

// Refuses when something is selected already, since setting a second range would replace the first
// one.
gboolean addSelection(AtkText* text, gint start, gint end) {
    return getSelectionCount(text) == 0 && setSelection(text, 0, start, end);
}

// Placing the caret where it already stands collapses the selection onto it: the live tree sets a
// caret as a selection that starts and ends at the same offset.
gboolean removeSelection(AtkText* text, gint index) {
    NodeId node = nodeOfText(text);
    return index == 0 && node != 0 && getSelectionCount(text) == 1 &&
           tree().setCaret(node, tree().caret(node));
}

// The whole text is one run without attributes, from 0 to its length whatever the offset. A null
// AtkAttributeSet is an empty list.
AtkAttributeSet* getRunAttributes(AtkText* text, gint offset, gint* start, gint* end) {
    int length = getCharacterCount(text);
    (void)offset;
    if (start) *start = 0;
    if (end) *end = length;
    return nullptr;
}

AtkAttributeSet* getDefaultAttributes(AtkText*) {
    return nullptr;
}

// AtkEditableText: lengths come in bytes of UTF-8.

void setTextContents(AtkEditableText* text, const gchar* contents) {
    NodeId node = nodeOfText(text);
    // A length of -1 makes the conversion read up to the NUL. The ATK slot returns nothing, so a
    // refusal by the tree is not reported.
    if (node != 0) tree().setText(node, fromUtf8(contents, -1));
}

void insertText(AtkEditableText* text, const gchar* inserted, gint length, gint* position) {
    NodeId node = nodeOfText(text);
    if (node == 0 || position == nullptr) return;
    int at = *position;
    // The tree moves `at` to the caret after typing, which counts only characters the field took.
    // The caller's position changes only when the tree accepts the edit.
    if (tree().insertText(node, at, fromUtf8(inserted, length))) *position = at;
}

void deleteText(AtkEditableText* text, gint start, gint end) {
    NodeId node = nodeOfText(text);
    if (node != 0) tree().deleteText(node, start, end);
}

// The live tree selects the range in the control before copying, so this moves the user's
// selection too. Unlike cutting and pasting, it does not need a field that accepts input.
void copyText(AtkEditableText* text, gint start, gint end) {
    NodeId node = nodeOfText(text);
    if (node != 0) tree().copyText(node, start, end);
}

void cutText(AtkEditableText* text, gint start, gint end) {
    NodeId node = nodeOfText(text);
    if (node != 0) tree().cutText(node, start, end);
}

void pasteText(AtkEditableText* text, gint position) {
    NodeId node = nodeOfText(text);
    if (node != 0) tree().pasteText(node, position);
}

}  // namespace

// ATK reaches the functions above through these slots, so each signature must match its slot's
// type exactly.
void initText(AtkTextIface* iface) {
    iface->get_text = getText;
    iface->get_text_at_offset = getTextAtOffset;
    iface->get_string_at_offset = getStringAtOffset;
    iface->get_character_at_offset = getCharacterAt;
    iface->get_caret_offset = getCaretOffset;
    iface->set_caret_offset = setCaretOffset;
    iface->get_character_count = getCharacterCount;
    iface->get_character_extents = getCharacterExtents;
    iface->get_offset_at_point = getOffsetAtPoint;
    iface->get_range_extents = getRangeExtents;
    iface->get_bounded_ranges = getBoundedRanges;
    iface->get_n_selections = getSelectionCount;
    iface->get_selection = getSelection;
    iface->add_selection = addSelection;
    iface->remove_selection = removeSelection;
    iface->set_selection = setSelection;
    iface->get_run_attributes = getRunAttributes;
    iface->get_default_attributes = getDefaultAttributes;
}

// Only objects whose type carries AtkEditableText use this table; reading the same object still
// goes through the AtkText one.
void initEditableText(AtkEditableTextIface* iface) {
    iface->set_text_contents = setTextContents;
    iface->insert_text = insertText;
    iface->delete_text = deleteText;
    iface->copy_text = copyText;
    iface->cut_text = cutText;
    iface->paste_text = pasteText;
}

}  // namespace a11y
}  // namespace platform
