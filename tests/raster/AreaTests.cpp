/*
 * Table-driven tests for rectangle, frame, framed-box, blob and square-block drawing routines that
 * write through a row table. Each case pairs a drawing call with the one extra row it may look up
 * and the inclusive regions it should leave written. RunAreaCase builds a padded canvas of
 * kBackground, turns every other table entry into a decoy, runs the call and checks the result
 * with Holds. The expected values show that only the low byte of a colour lands: 0x1A5 is expected
 * as 0xA5.
 */
#include "PixelCanvas.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// An inclusive rectangle of one value; later regions of a case overwrite earlier ones.
struct Region {
    // Corners are inclusive. Expand counts up from x0 to x1 and from y0 to y1, so a region with x1
    // < x0 or y1 < y0 adds no pixels.
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint32_t x1;
    std::uint32_t y1;
    std::uint8_t value;
};

// One parameter row. Its name becomes the test's name through CaseName, so it must be unique and
// made only of letters, digits and underscores.
struct AreaCase {
    const char* name;
    std::function<void(RowTable)> draw;
    // The one row, besides entries 0 and 1, that the routine may look up.
    std::uint32_t lowestRow;
    // An empty list is the expectation for calls that should write nothing, such as FillBox with
    // corners on one column or one row.
    std::vector<Region> written;
    // 16 pixels wide with a stride of 20 leaves 4 padding bytes after each row, and a write past a
    // row's end lands in that padding. The picture-border case overrides all three with 504, 400
    // and 504.
    std::uint32_t width = 16;
    std::uint32_t height = 12;
    std::uint32_t stride = 20;
};

// No case writes 0x33, so an untouched pixel can be told apart from a written one.
constexpr std::uint8_t kBackground = 0x33;

// Each region adds one pixel per column per row, row by row. For example, {2, 3, 5, 6} gives 4
// columns by 4 rows, 16 pixels.
std::vector<Pixel> Expand(const std::vector<Region>& regions)
{
    std::vector<Pixel> out;
    for (const Region& r : regions)
        for (std::uint32_t y = r.y0; y <= r.y1; ++y)
            for (std::uint32_t x = r.x0; x <= r.x1; ++x)
                out.push_back({x, y, r.value});
    return out;
}

// Rows are equally spaced with padding after each; every table entry the routine has no
// business reading points into a decoy copy of the block.
void RunAreaCase(const AreaCase& c)
{
    PixelCanvas canvas(c.width, c.height, c.stride, kBackground);
    // Entries 0 and 1 and lowestRow stay real. A lookup through any other entry writes to the
    // decoy copy, not to the block being checked.
    canvas.DecoyAllBut({0, 1, c.lowestRow});
    c.draw(canvas.Table());
    // Overlapping regions each add their pixels, so a pixel can appear more than once in the list
    // handed to Holds.
    EXPECT_TRUE(canvas.Holds(Expand(c.written)));
}

// gtest appends this to the instantiation's name, giving names such as Area/Rectangles.FillBox.
std::string CaseName(const ::testing::TestParamInfo<AreaCase>& info)
{
    return info.param.name;
}

// ---------------------------------------------------------------------------------
// Rectangles, frames and framed boxes.

const std::vector<AreaCase> kRectangleCases = {
    {"FillBox", [](RowTable r) { FillBox(r, 2, 3, 5, 6, 0x1A5); }, 3, {{2, 3, 5, 6, 0xA5}}},
    {"FillBoxReversedCorners", [](RowTable r) { FillBox(r, 5, 6, 2, 3, 0xA5); }, 3, {{2, 3, 5, 6, 0xA5}}},
    {"FillBoxSmallest", [](RowTable r) { FillBox(r, 2, 3, 3, 4, 0xA5); }, 3, {{2, 3, 3, 4, 0xA5}}},
    {"FillBoxSharedColumnIsEmpty", [](RowTable r) { FillBox(r, 2, 3, 2, 6, 0xA5); }, 3, {}},
    {"FillBoxSharedRowIsEmpty", [](RowTable r) { FillBox(r, 2, 3, 5, 3, 0xA5); }, 3, {}},

    {"FillBoxFastLeadWordsTail", [](RowTable r) { FillBoxFast(r, 1, 2, 10, 4, 0x1C4); }, 2, {{1, 2, 10, 4, 0xC4}}},
    {"FillBoxFastTailOnly", [](RowTable r) { FillBoxFast(r, 0, 2, 2, 4, 0xC4); }, 2, {{0, 2, 2, 4, 0xC4}}},
    {"FillBoxFastLeadOnly", [](RowTable r) { FillBoxFast(r, 1, 2, 3, 4, 0xC4); }, 2, {{1, 2, 3, 4, 0xC4}}},
    {"FillBoxFastWordsOnly", [](RowTable r) { FillBoxFast(r, 4, 5, 11, 5, 0xC4); }, 5, {{4, 5, 11, 5, 0xC4}}},
    {"FillBoxFastColumnZero", [](RowTable r) { FillBoxFast(r, 0, 3, 0, 6, 0xC4); }, 3, {{0, 3, 0, 6, 0xC4}}},
    {"FillBoxFastColumnThree", [](RowTable r) { FillBoxFast(r, 3, 3, 3, 6, 0xC4); }, 3, {{3, 3, 3, 6, 0xC4}}},
    {"FillBoxFastWholeRowsFromRowZero", [](RowTable r) { FillBoxFast(r, 0, 0, 15, 11, 0xC4); }, 0,
     {{0, 0, 15, 11, 0xC4}}},
    // Against the preconditions: nothing may land outside the rectangle the corners span.
    {"FillBoxFastReversedCorners", [](RowTable r) { FillBoxFast(r, 10, 4, 1, 2, 0xC4); }, 2, {{1, 2, 10, 4, 0xC4}}},
    {"FillBoxFastInsideGroup1To1", [](RowTable r) { FillBoxFast(r, 1, 2, 1, 3, 0xC4); }, 2, {{1, 2, 1, 3, 0xC4}}},
    {"FillBoxFastInsideGroup1To2", [](RowTable r) { FillBoxFast(r, 1, 2, 2, 3, 0xC4); }, 2, {{1, 2, 2, 3, 0xC4}}},
    {"FillBoxFastInsideGroup2To2", [](RowTable r) { FillBoxFast(r, 2, 2, 2, 3, 0xC4); }, 2, {{2, 2, 2, 3, 0xC4}}},
    {"FillBoxFastInsideGroup5To6", [](RowTable r) { FillBoxFast(r, 5, 2, 6, 3, 0xC4); }, 2, {{5, 2, 6, 3, 0xC4}}},

    {"DrawFrame", [](RowTable r) { DrawFrame(r, 2, 3, 9, 7, 0x10A); }, 3,
     {{2, 3, 9, 3, 0x0A}, {2, 7, 9, 7, 0x0A}, {2, 3, 2, 7, 0x0A}, {9, 3, 9, 7, 0x0A}}},
    {"DrawFrameReversedCorners", [](RowTable r) { DrawFrame(r, 9, 7, 2, 3, 0x0A); }, 3,
     {{2, 3, 9, 3, 0x0A}, {2, 7, 9, 7, 0x0A}, {2, 3, 2, 7, 0x0A}, {9, 3, 9, 7, 0x0A}}},
    {"DrawFrameVerticalLine", [](RowTable r) { DrawFrame(r, 3, 2, 3, 6, 0x0A); }, 2, {{3, 2, 3, 6, 0x0A}}},
    {"DrawFrameHorizontalLine", [](RowTable r) { DrawFrame(r, 2, 4, 8, 4, 0x0A); }, 4, {{2, 4, 8, 4, 0x0A}}},
    {"DrawFrameSinglePixel", [](RowTable r) { DrawFrame(r, 5, 5, 5, 5, 0x0A); }, 5, {{5, 5, 5, 5, 0x0A}}},
    {"DrawFramePictureBorder", [](RowTable r) { DrawFrame(r, 0, 0, 499, 399, 10); }, 0,
     {{0, 0, 499, 0, 10}, {0, 399, 499, 399, 10}, {0, 0, 0, 399, 10}, {499, 0, 499, 399, 10}}, 504, 400, 504},

    {"DrawFramedBox", [](RowTable r) { DrawFramedBox(r, 2, 3, 9, 7, 0x105, 0x208); }, 3,
     {{2, 3, 9, 7, 8}, {3, 4, 8, 6, 5}}},
    {"DrawFramedBoxReversedCorners", [](RowTable r) { DrawFramedBox(r, 9, 7, 2, 3, 5, 8); }, 3,
     {{2, 3, 9, 7, 8}, {3, 4, 8, 6, 5}}},
    {"DrawFramedBoxTwoColumnsAllBorder", [](RowTable r) { DrawFramedBox(r, 4, 2, 5, 6, 5, 8); }, 2,
     {{4, 2, 5, 6, 8}}},
    {"DrawFramedBoxThreeColumns", [](RowTable r) { DrawFramedBox(r, 6, 2, 4, 6, 5, 8); }, 2,
     {{4, 2, 6, 6, 8}, {5, 3, 5, 5, 5}}},
    {"DrawFramedBoxThreeRows", [](RowTable r) { DrawFramedBox(r, 1, 8, 6, 10, 5, 8); }, 8,
     {{1, 8, 6, 10, 8}, {2, 9, 5, 9, 5}}},
    {"DrawFramedBoxTwoRowsIsEmpty", [](RowTable r) { DrawFramedBox(r, 2, 1, 6, 2, 5, 8); }, 1, {}},
    {"DrawFramedBoxSharedColumnIsEmpty", [](RowTable r) { DrawFramedBox(r, 2, 3, 2, 7, 5, 8); }, 3, {}},
    {"DrawFramedBoxSharedRowIsEmpty", [](RowTable r) { DrawFramedBox(r, 2, 3, 9, 3, 5, 8); }, 3, {}},
};

// The framed-box cases show the argument order. The last value is the border and the one before it
// is the inside: DrawFramedBox(r, 2, 3, 9, 7, 0x105, 0x208) expects 8 over the whole box and 5 on
// columns 3 to 8 of rows 4 to 6.
class Rectangles : public ::testing::TestWithParam<AreaCase> {};

TEST_P(Rectangles, WriteExactlyTheirPixels)
{
    RunAreaCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Area, Rectangles, ::testing::ValuesIn(kRectangleCases), CaseName);

// ---------------------------------------------------------------------------------
// Blobs and square blocks.

const std::vector<AreaCase> kBlockCases = {
    {"DrawBlobRampColour", [](RowTable r) { DrawBlob(r, 1, 2, 0x17F); }, 1,
     {{1, 1, 3, 3, 124}, {2, 1, 2, 3, 125}, {1, 2, 3, 2, 125}, {2, 2, 2, 2, 127}}},
    {"DrawBlobColourWraps", [](RowTable r) { DrawBlob(r, 1, 2, 1); }, 1,
     {{1, 1, 3, 3, 254}, {2, 1, 2, 3, 255}, {1, 2, 3, 2, 255}, {2, 2, 2, 2, 1}}},
    {"DrawBlobAtBottom", [](RowTable r) { DrawBlob(r, 7, 1, 40); }, 0,
     {{7, 0, 9, 2, 37}, {8, 0, 8, 2, 38}, {7, 1, 9, 1, 38}, {8, 1, 8, 1, 40}}},
    {"DrawDot2", [](RowTable r) { DrawDot2(r, 3, 4, 0x134); }, 4, {{3, 4, 4, 5, 0x34}}},
    {"DrawDot3", [](RowTable r) { DrawDot3(r, 5, 2, 0x134); }, 2, {{5, 2, 7, 4, 0x34}}},
    {"DrawDot4", [](RowTable r) { DrawDot4(r, 2, 7, 0x134); }, 7, {{2, 7, 5, 10, 0x34}}},
    {"DrawDot3c", [](RowTable r) { DrawDot3c(r, 1, 1, 52, 0x178); }, 1, {{1, 1, 3, 3, 52}, {2, 2, 2, 2, 120}}},
    {"DrawDot4c", [](RowTable r) { DrawDot4c(r, 1, 1, 0x134, 0x178); }, 1, {{1, 1, 4, 4, 52}, {2, 2, 3, 3, 120}}},
    {"DrawDot4cTopRight", [](RowTable r) { DrawDot4c(r, 12, 8, 52, 120); }, 8, {{12, 8, 15, 11, 52}, {13, 9, 14, 10, 120}}},
};

// The blob cases show its shape. DrawBlob(r, 1, 2, 0x17F) writes a 3 by 3 block around (2, 2) at
// 0x7F - 3 = 124, a cross through it at 125 and the centre at 127. With colour 1 the same sums
// wrap to 254 and 255. Its top row is y - 1, which is why lowestRow is 1.
class Blocks : public ::testing::TestWithParam<AreaCase> {};

TEST_P(Blocks, WriteExactlyTheirPixels)
{
    RunAreaCase(GetParam());
}

// The Area prefix here matches the one for Rectangles, and the differing suite names keep the
// tests apart.
INSTANTIATE_TEST_SUITE_P(Area, Blocks, ::testing::ValuesIn(kBlockCases), CaseName);

} // namespace
