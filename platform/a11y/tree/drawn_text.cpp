// The text runs a window's TextOutA calls left on the screen.
#include "drawn_text.h"

#include <algorithm>
#include <map>

#include "gdi.h"
#include "region.h"

namespace platform {

namespace {

// NUL counts as a blank here, so it is trimmed from the ends of a run like a space.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

// Keeps the characters [first, last) of a run, blanks at either end left out; false when
// nothing but blanks is left.
bool pieceOf(const DrawnRun& run, size_t first, size_t last, DrawnRun& piece) {
    while (first < last && isBlank(run.text[first])) ++first;
    while (last > first && isBlank(run.text[last - 1])) --last;
    if (first == last) return false;
    piece.top = run.top;
    piece.bottom = run.bottom;
    piece.text = run.text.substr(first, last - first);
    // A run of n characters has n + 1 edges, so one more edge than characters is copied. With " ab
    // " and edges 0, 4, 10, 16, 20, the piece is "ab" with edges 4, 10, 16.
    piece.edges.assign(run.edges.begin() + static_cast<std::ptrdiff_t>(first),
                       run.edges.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return true;
}

// Splits a run around the characters `drop` marks; the pieces left go to `out`.
void keepUnmarked(const DrawnRun& run, const std::vector<bool>& drop, std::vector<DrawnRun>& out) {
    size_t start = 0;
    // The loop goes one past the last character so that the end of the text closes the last piece.
    // In "abcde" with only c marked, the pieces are "ab" and "de".
    for (size_t i = 0; i <= run.text.size(); ++i) {
        if (i < run.text.size() && !drop[i]) continue;
        DrawnRun piece;
        if (i > start && pieceOf(run, start, i, piece)) out.push_back(std::move(piece));
        start = i + 1;
    }
}

bool overlapsRows(const DrawnRun& run, const Rect& area) {
    return run.top < area.bottom && area.top < run.bottom;
}

// Runs of one line that touch become one, so that a line redrawn in parts reads whole.
void joinTouching(std::vector<DrawnRun>& runs) {
    // Sorting by top and then by left edge puts runs that may touch next to each other. It reads
    // the first edge, so no run may have an empty edge list.
    std::sort(runs.begin(), runs.end(), [](const DrawnRun& a, const DrawnRun& b) {
        return a.top != b.top ? a.top < b.top : a.edges.front() < b.edges.front();
    });
    std::vector<DrawnRun> joined;
    for (DrawnRun& run : runs) {
        if (!joined.empty()) {
            DrawnRun& last = joined.back();
            if (last.top == run.top && last.bottom == run.bottom &&
                last.edges.back() == run.edges.front()) {
                last.text += run.text;
                // The shared edge is kept once, which preserves the n + 1 rule: "Hel" with 4 edges
                // and "lo" with 3 give "Hello" with 6.
                last.edges.insert(last.edges.end(), run.edges.begin() + 1, run.edges.end());
                continue;
            }
        }
        joined.push_back(std::move(run));
    }
    runs.swap(joined);
}

bool touches(const Region& clip, const Rect& cell) {
    for (const Rect& part : clip.rects())
        if (!cell.intersect(part).empty()) return true;
    return false;
}

}  // namespace

void eraseDrawnText(DrawnText& drawn, const Rect& area) {
    if (area.empty() || drawn.empty()) return;
    std::vector<DrawnRun> kept;
    for (const DrawnRun& run : drawn) {
        if (!overlapsRows(run, area)) {
            kept.push_back(run);
            continue;
        }
        // A character goes if its cell overlaps the area at all, even by one pixel. With edges 0,
        // 8, 16, 24 and an area from 10 to 16, only the middle character is dropped; cells that
        // merely meet the area's side stay.
        std::vector<bool> drop(run.text.size());
        for (size_t i = 0; i < run.text.size(); ++i)
            drop[i] = run.edges[i] < area.right && area.left < run.edges[i + 1];
        keepUnmarked(run, drop, kept);
    }
    drawn.swap(kept);
}

void recordDrawnRun(DrawnText& drawn, const char* text, int length, const TextCells& cells,
                    const Region& clip) {
    // Later code reads edges[i + 1] for each character, so cells that do not match the length are
    // refused here.
    if (length <= 0 || clip.empty() || cells.edges.size() != static_cast<size_t>(length) + 1)
        return;
    DrawnRun run;
    run.top = cells.top;
    run.bottom = cells.bottom;
    run.text.assign(text, static_cast<size_t>(length));
    run.edges = cells.edges;

    // Only what the clip lets through changes on the screen: what lay there is replaced by
    // the characters the clip lets through, wholly or in part.
    Rect whole{run.edges.front(), run.top, run.edges.back(), run.bottom};
    // The old text must be erased before the new pieces are added, or the new run would erase
    // itself.
    for (const Rect& part : clip.rects()) eraseDrawnText(drawn, whole.intersect(part));
    std::vector<bool> hidden(run.text.size());
    for (size_t i = 0; i < run.text.size(); ++i)
        hidden[i] = !touches(clip, Rect{run.edges[i], run.top, run.edges[i + 1], run.bottom});
    keepUnmarked(run, hidden, drawn);
    joinTouching(drawn);
}

std::string DrawnLine::text() const {
    std::string line;
    for (size_t i = 0; i < runs.size(); ++i) {
        // A gap of any width becomes one space. Runs can touch here and still be separate, when
        // their bottoms differ; they are then read without a space.
        if (i > 0 && runs[i - 1]->edges.back() != runs[i]->edges.front()) line += ' ';
        line += runs[i]->text;
    }
    return line;
}

Rect DrawnLine::rect() const {
    // Needs at least one run, which every line made by drawnLines has. Bottoms may differ within a
    // line, so the box is a true union.
    Rect box = runs.front()->rect();
    for (const DrawnRun* run : runs) {
        Rect r = run->rect();
        box = Rect{std::min(box.left, r.left), std::min(box.top, r.top),
                   std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    return box;
}

// The lines point into `drawn`, so they are valid only until it is changed or destroyed.
std::vector<DrawnLine> drawnLines(const DrawnText& drawn) {
    std::map<int, DrawnLine> lines;
    for (const DrawnRun& run : drawn) {
        // Runs belong to one line only if their tops are equal to the pixel. The map keeps its
        // keys sorted, which gives the lines from top to bottom.
        DrawnLine& line = lines[run.top];
        line.top = run.top;
        line.runs.push_back(&run);
    }
    std::vector<DrawnLine> ordered;
    for (auto& entry : lines) {
        std::sort(entry.second.runs.begin(), entry.second.runs.end(),
                  [](const DrawnRun* a, const DrawnRun* b) {
                      return a->edges.front() < b->edges.front();
                  });
        ordered.push_back(std::move(entry.second));
    }
    return ordered;
}

}  // namespace platform
