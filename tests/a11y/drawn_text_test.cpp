// The drawn text a screen reader reads: what runs of TextOutA leave on the screen after
// others are drawn over them, areas are filled and clips cut them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawn_text.h"
#include "font.h"
#include "gdi.h"
#include "region.h"

namespace {

struct Step {
    enum Kind { Draw, Fill } kind;
    int x, y;
    std::string text;     // for Draw
    platform::Rect area;  // for Fill, and the clip of Draw (empty: no clip)
};

Step draw(int x, int y, const std::string& text, platform::Rect clip = {}) {
    return Step{Step::Draw, x, y, text, clip};
}
Step fill(platform::Rect area) {
    return Step{Step::Fill, 0, 0, "", area};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> lines;  // what each line reads, top to bottom
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DrawnText : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(platform::Font::loadDefault(error)) << error;
    }
    static int width(const std::string& text) {
        return platform::Font::defaultFont().textWidth(text.data(), static_cast<int>(text.size()));
    }
};

const platform::Rect everything{-1000, -1000, 1000, 1000};

// A run as TextOutA hands it over: in the cells the default font lays it out in at (x, y).
void drawRun(platform::DrawnText& drawn, int x, int y, const std::string& text,
             const platform::Region& clip) {
    const int length = static_cast<int>(text.size());
    platform::recordDrawnRun(
        drawn, text.data(), length,
        platform::textCells(platform::Font::defaultFont(), x, y, text.data(), length), clip);
}

// Widths of the default face, for areas that must meet character cells exactly.
int widthOf(const std::string& text) {
    std::string error;
    platform::Font::loadDefault(error);
    return platform::Font::defaultFont().textWidth(text.data(), static_cast<int>(text.size()));
}

std::vector<Case> cases() {
    const int high = widthOf("Highest ");
    return {
        {"KeptWithoutItsBlanks",
         {draw(80, 95, "  Highest Prime Is: 97   ")},
         {"Highest Prime Is: 97"}},
        {"BlankRunIsNoText", {draw(70, 95, std::string(50, ' '))}, {}},
        // The program's own Submit: a blank run wipes the old line, the new one goes on.
        {"BlankRunWipesTheOldLine",
         {draw(80, 95, "Highest Prime Is: 97"), draw(70, 95, std::string(50, ' ')),
          draw(80, 95, "Entry must be 2 or greater.")},
         {"Entry must be 2 or greater."}},
        {"OverdrawReplacesOnlyWhatItCovers",
         {draw(0, 0, "Highest Prime Is: 97"), draw(0, 0, "Lowest")},
         {"Lowest Prime Is: 97"}},
        {"OtherLinesStay",
         {draw(15, 40, "Prompt"), draw(80, 95, "Result"), draw(70, 95, std::string(50, ' '))},
         {"Prompt"}},
        {"FillDropsWhatLiesUnder",
         {draw(15, 40, "Prompt"), draw(80, 95, "Highest Prime Is: 97"), fill({0, 90, 400, 120})},
         {"Prompt"}},
        {"FillSplitsARun",
         {draw(0, 0, "Highest Prime Is: 97"), fill({0, 0, high, 15})},
         {"Prime Is: 97"}},
        {"FillBesideALineLeavesIt", {draw(0, 20, "Text"), fill({0, 0, 400, 20})}, {"Text"}},
        // A repaint of part of a line draws it again inside the clip: it still reads whole.
        {"RepaintInPartsReadsWhole",
         {draw(15, 40, "Display the highest prime"), fill({0, 40, 60, 55}),
          draw(15, 40, "Display the highest prime", {0, 40, 60, 55})},
         {"Display the highest prime"}},
        {"ClipKeepsWhatItLetsThrough",
         {draw(0, 0, "Highest Prime", {0, 0, high, 15})},
         {"Highest"}},
        {"ApartRunsReadWithASpace",
         {draw(0, 0, "Highest"), draw(200, 0, "Prime")},
         {"Highest Prime"}},
    };
}

TEST_P(DrawnText, ReadsAsOnTheScreen) {
    platform::DrawnText drawn;
    for (const Step& step : GetParam().steps) {
        if (step.kind == Step::Fill) {
            platform::eraseDrawnText(drawn, step.area);
            continue;
        }
        platform::Region clip(step.area.empty() ? everything : step.area);
        drawRun(drawn, step.x, step.y, step.text, clip);
    }
    std::vector<std::string> lines;
    for (const platform::DrawnLine& line : platform::drawnLines(drawn))
        lines.push_back(line.text());
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Runs, DrawnText, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DrawnText, RunsKeepTheirCells) {
    platform::DrawnText drawn;
    const std::string line = "  Highest Prime Is: 97";
    drawRun(drawn, 80, 95, line, platform::Region(everything));
    ASSERT_EQ(drawn.size(), 1u);
    const platform::DrawnRun& run = drawn.front();
    const int left = 80 + width("  ");
    EXPECT_EQ(run.rect(), (platform::Rect{left, 95, 80 + width(line),
                                          95 + platform::Font::defaultFont().metrics().height}));
    EXPECT_EQ(run.edges[1] - run.edges[0], width("H"));
}

}  // namespace
