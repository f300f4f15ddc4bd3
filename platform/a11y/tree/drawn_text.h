// The text the program drew with TextOutA, kept per window so that a screen reader can read
// what a sighted user sees: a run drawn over another replaces what it covers, and a filled
// (erased) area drops the characters under it.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"

namespace platform {

class Region;
struct TextCells;

// One run of characters on one line, in the window's client coordinates. Blank characters
// at either end are not kept, and a run of nothing but blanks is not kept at all.
struct DrawnRun {
    int top = 0;
    int bottom = 0;
    std::string text;
    std::vector<int> edges;  // the left edge of each character, then the right edge of the last

    Rect rect() const { return {edges.front(), top, edges.back(), bottom}; }
};

// One window's runs, in no particular order.
using DrawnText = std::vector<DrawnRun>;

// A run drawn in the cells GDI gives with the given clip (client coordinates): what it covers
// is replaced by the characters of it that the clip lets through.
void recordDrawnRun(DrawnText& drawn, const char* text, int length, const TextCells& cells,
                    const Region& clip);
// An area filled with a brush: the characters under it are gone.
void eraseDrawnText(DrawnText& drawn, const Rect& area);
// The runs on each line, left to right, lines top to bottom, and each line's text: runs that
// do not touch are joined by one space.
struct DrawnLine {
    int top = 0;
    std::vector<const DrawnRun*> runs;
    std::string text() const;
    Rect rect() const;
};
std::vector<DrawnLine> drawnLines(const DrawnText& drawn);

}  // namespace platform
