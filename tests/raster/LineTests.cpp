#include "LineWalker.h"
#include "PixelCanvas.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------
// Line cases: the pixels each line reaches, in the order it reaches them.

struct LineCase {
    Point from;
    Point to;
    std::vector<Point> reached;
};

const std::vector<LineCase> kLineCases = {
    {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
    {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
    // An exact half moves the minor coordinate.
    {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
    // The truncated fraction 10922 leaves the half at (3, 0).
    {{0, 0}, {6, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}},
    {{5, 2}, {0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}}},
    {{0, 0}, {10, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}, {9, 3}}},
    {{10, 3}, {0, 0}, {{10, 3}, {9, 3}, {8, 2}, {7, 2}, {6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 0}}},
    {{0, 2}, {5, 0}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
    {{5, 0}, {0, 2}, {{5, 0}, {4, 0}, {3, 1}, {2, 1}, {1, 2}}},
    {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
    {{3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
    {{1, 3}, {4, 3}, {{1, 3}, {2, 3}, {3, 3}}},
    {{4, 3}, {1, 3}, {{4, 3}, {3, 3}, {2, 3}}},
    {{0, 0}, {1, 0}, {{0, 0}}},
    {{2, 2}, {2, 2}, {}},
    // The remaining diagonal and steep directions.
    {{4, 1}, {1, 4}, {{4, 1}, {3, 2}, {2, 3}}},
    {{1, 4}, {4, 1}, {{1, 4}, {2, 3}, {3, 2}}},
    {{3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}}},
    {{2, 5}, {0, 0}, {{2, 5}, {2, 4}, {1, 3}, {1, 2}, {0, 1}}},
    {{0, 5}, {2, 0}, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}}},
};

std::string LineName(const LineCase& c)
{
    return "From" + std::to_string(c.from.x) + "_" + std::to_string(c.from.y) + "To" + std::to_string(c.to.x) +
           "_" + std::to_string(c.to.y);
}

// Stands in for a pixel operation and notes what the shared walker does: the pixels in
// order, how often a row is looked up and, when it asks to be told of them, the pixels
// that a step along both axes leaves (by index). The walker has one loop for operations
// that are told and one for those that are not, so both kinds are checked.
template <bool kTold>
struct Recorder {
    static constexpr bool kNeedsDiagonalSteps = kTold;
    using Table = RowTable;
    using Row = std::size_t;
    std::vector<Point> reached;
    std::vector<std::size_t> diagonalAfter;
    int fetches = 0;
    std::size_t Fetch(RowTable, std::size_t y)
    {
        ++fetches;
        return y;
    }
    void Plot(std::size_t y, std::size_t x)
    {
        reached.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    }
    void DiagonalStep() { diagonalAfter.push_back(reached.size() - 1); }
};

template <bool kTold>
Recorder<kTold> Walk(Point from, Point to)
{
    Recorder<kTold> rec;
    raster_detail::WalkLine(nullptr, from.x, from.y, to.x, to.y, rec);
    return rec;
}

class LineOrder : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineOrder, ReachesPixelsInOrderAndLooksUpHorizontalRowOnce)
{
    const LineCase& c = GetParam();
    const bool horizontal = c.from.y == c.to.y && c.from.x != c.to.x;
    const int fetches = horizontal ? 1 : static_cast<int>(c.reached.size());
    const auto untold = Walk<false>(c.from, c.to);
    EXPECT_EQ(untold.reached, c.reached);
    EXPECT_EQ(untold.fetches, fetches);
    const auto told = Walk<true>(c.from, c.to);
    EXPECT_EQ(told.reached, c.reached);
    EXPECT_EQ(told.fetches, fetches);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineOrder, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return LineName(info.param); });

// ---------------------------------------------------------------------------------
// Pixel operations: what each routine does to a pixel it reaches. High bytes of the
// colour, value or amount are set where it matters to show they are ignored.

struct PixelOp {
    const char* name;
    std::uint8_t before;
    std::uint8_t after;
    bool thickPen;
    void (*draw)(RowTable, Point, Point);
};

const std::vector<PixelOp> kPixelOps = {
    {"DrawLineSetsLowByte", 0x00, 0xA5, false, [](RowTable r, Point a, Point b) { DrawLine(r, a.x, a.y, b.x, b.y, 0x1A5); }},
    {"IncLineWraps", 0xFF, 0x00, false, [](RowTable r, Point a, Point b) { IncLine(r, a.x, a.y, b.x, b.y); }},
    {"DecLineWraps", 0x00, 0xFF, false, [](RowTable r, Point a, Point b) { DecLine(r, a.x, a.y, b.x, b.y); }},
    {"XorLineLowByte", 0x0F, 0xF0, false, [](RowTable r, Point a, Point b) { XorLine(r, a.x, a.y, b.x, b.y, 0x1FF); }},
    {"PatternLineSolid", 0x00, 0x77, false,
     [](RowTable r, Point a, Point b) {
         std::uint16_t pattern = 0xFFFF;
         std::uint16_t phase = 0;
         PatternLine(r, a.x, a.y, b.x, b.y, 0x177, &pattern, &phase);
     }},
    {"AddSatLineClamps", 0xF0, 0xFF, false, [](RowTable r, Point a, Point b) { AddSatLine(r, a.x, a.y, b.x, b.y, 0x30); }},
    {"AddSatLineLowByte", 0x10, 0x40, false, [](RowTable r, Point a, Point b) { AddSatLine(r, a.x, a.y, b.x, b.y, 0x130); }},
    {"SubSatLineClamps", 0x10, 0x00, false, [](RowTable r, Point a, Point b) { SubSatLine(r, a.x, a.y, b.x, b.y, 0x30); }},
    {"SubSatLineLowByte", 0x50, 0x20, false, [](RowTable r, Point a, Point b) { SubSatLine(r, a.x, a.y, b.x, b.y, 0x130); }},
    {"ThickLineSquares", 0x00, 0x2C, true, [](RowTable r, Point a, Point b) { ThickLine(r, a.x, a.y, b.x, b.y, 0x12C); }},
};

// What an operation should leave: every reached pixel changed once, or for the thick
// pen the 2 x 2 square above and right of it set.
std::vector<Pixel> Expected(const PixelOp& op, const std::vector<Point>& reached)
{
    std::vector<Pixel> out;
    for (const Point& p : reached) {
        out.push_back({p.x, p.y, op.after});
        if (op.thickPen) {
            out.push_back({p.x + 1, p.y, op.after});
            out.push_back({p.x, p.y + 1, op.after});
            out.push_back({p.x + 1, p.y + 1, op.after});
        }
    }
    return out;
}

// Rows in scattered order: any use of a row stride instead of the table shows up.
PixelCanvas LineCanvas(std::uint8_t fill)
{
    return PixelCanvas(16, 8, 20, fill, PixelCanvas::Layout::Scattered);
}

class LineRoutines : public ::testing::TestWithParam<std::tuple<LineCase, PixelOp>> {};

TEST_P(LineRoutines, ChangeExactlyThePixelsReached)
{
    const auto& [line, op] = GetParam();
    PixelCanvas canvas = LineCanvas(op.before);
    op.draw(canvas.Table(), line.from, line.to);
    EXPECT_TRUE(canvas.Holds(Expected(op, line.reached)));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineRoutines, ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::ValuesIn(kPixelOps)),
                         [](const auto& info) {
                             return LineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------
// PatternLine: the pixels it sets and the words it hands back.

struct PatternCase {
    const char* name;
    Point from;
    Point to;
    std::uint16_t pattern;
    std::uint16_t phase;
    std::vector<Point> set;
    std::uint16_t patternOut;
    std::uint16_t phaseOut;
};

const std::vector<PatternCase> kPatternCases = {
    {"StraightSkipsClearBits", {0, 0}, {6, 0}, 0x0005, 0, {{0, 0}, {2, 0}}, 0x1400, 0},
    {"DiagonalPhaseCarryRotatesTwice", {0, 0}, {4, 4}, 0x5555, 0, {{0, 0}, {2, 2}, {3, 3}}, 0xAAAA, 0xA828},
    {"DiagonalCarriedPhaseStartsEarly", {0, 0}, {4, 4}, 0x5555, 0xC000, {{0, 0}, {1, 1}, {3, 3}}, 0x5555, 0x6828},
    {"ShallowAddsPhaseOnMinorSteps", {0, 0}, {8, 2}, 0x3333, 0, {{0, 0}, {1, 0}, {4, 1}, {5, 1}}, 0x3333, 0xD414},
    {"StraightKeepsPhase", {0, 0}, {16, 0}, 0x00FF, 0x1234,
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, 0x00FF, 0x1234},
    {"EmptyLineReturnsWordsUnchanged", {2, 2}, {2, 2}, 0xBEEF, 0x4321, {}, 0xBEEF, 0x4321},
    {"ClearPatternStillAdvancesPhase", {0, 0}, {4, 4}, 0x0000, 0, {}, 0x0000, 0xA828},
};

class PatternLineWords : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternLineWords, SetsSelectedPixelsAndReturnsWords)
{
    const PatternCase& c = GetParam();
    PixelCanvas canvas(20, 8, 24, 0, PixelCanvas::Layout::Scattered);
    std::uint16_t pattern = c.pattern;
    std::uint16_t phase = c.phase;
    PatternLine(canvas.Table(), c.from.x, c.from.y, c.to.x, c.to.y, 0x2E9, &pattern, &phase);
    EXPECT_TRUE(canvas.Holds(Painted(c.set, 0xE9)));
    EXPECT_EQ(pattern, c.patternOut);
    EXPECT_EQ(phase, c.phaseOut);
}

INSTANTIATE_TEST_SUITE_P(Lines, PatternLineWords, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// ThickLine: the 2 x 2 pen, written out pixel by pixel.

struct ThickCase {
    const char* name;
    Point from;
    Point to;
    std::vector<Point> set;
};

const std::vector<ThickCase> kThickCases = {
    {"Shallow", {0, 0}, {3, 1}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}}},
    {"Up", {0, 0}, {0, 3}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}},
    {"Down", {0, 3}, {0, 0}, {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {0, 4}, {1, 4}}},
};

class ThickLinePen : public ::testing::TestWithParam<ThickCase> {};

TEST_P(ThickLinePen, SetsSquaresOfReachedPixels)
{
    const ThickCase& c = GetParam();
    PixelCanvas canvas = LineCanvas(0);
    ThickLine(canvas.Table(), c.from.x, c.from.y, c.to.x, c.to.y, 0x317);
    EXPECT_TRUE(canvas.Holds(Painted(c.set, 0x17)));
}

INSTANTIATE_TEST_SUITE_P(Lines, ThickLinePen, ::testing::ValuesIn(kThickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// Random lines against the closed form of the stepping: pixel i lies i steps along the
// major axis and m(i) = floor((32768 + i * f) / 65536) along the minor axis, f being
// floor(minor * 65536 / major), and the step that leaves pixel i moves along both axes
// when m(i + 1) differs from m(i), the last pixel's step included. With f = 65536 for
// diagonals and 0 for straight lines the same formula covers every case.

struct Stepping {
    std::vector<Point> reached;
    std::vector<std::size_t> diagonalAfter;
};

Stepping ClosedForm(Point a, Point b)
{
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    const std::int64_t ax = dx < 0 ? -dx : dx;
    const std::int64_t ay = dy < 0 ? -dy : dy;
    const std::int64_t sx = dx < 0 ? -1 : 1;
    const std::int64_t sy = dy < 0 ? -1 : 1;
    const std::int64_t major = std::max(ax, ay);
    const std::int64_t minor = std::min(ax, ay);
    Stepping out;
    if (major == 0)
        return out;
    const std::int64_t f = minor * 65536 / major;
    const auto m = [f](std::int64_t i) { return (32768 + i * f) / 65536; };
    for (std::int64_t i = 0; i < major; ++i) {
        const std::int64_t ox = ax >= ay ? i : m(i);
        const std::int64_t oy = ax >= ay ? m(i) : i;
        out.reached.push_back({static_cast<std::uint32_t>(a.x + sx * ox), static_cast<std::uint32_t>(a.y + sy * oy)});
        if (m(i + 1) != m(i))
            out.diagonalAfter.push_back(static_cast<std::size_t>(i));
    }
    return out;
}

// Long lines anywhere in the coordinate range: the minor coordinate is right however far
// it has moved and wherever the line starts. First the largest fraction at the largest
// extent in both directions, at both ends of the range, then random lines.
TEST(LineProperties, LongLinesFollowClosedFormAnywhere)
{
    constexpr std::uint32_t kTop = 0xFFFFFFFFU;
    std::vector<std::pair<Point, Point>> lines = {
        {{0, 0}, {65535, 65534}},
        {{65534, 65535}, {0, 0}},
        {{kTop, kTop - 1}, {kTop - 65535, kTop - 65535}},
        {{kTop - 65534, kTop - 65535}, {kTop, kTop}},
    };
    std::mt19937 rng(5150);
    for (int n = 0; n < 12; ++n) {
        const std::uint32_t cornerX = static_cast<std::uint32_t>(rng()) % (kTop - 65535);
        const std::uint32_t cornerY = static_cast<std::uint32_t>(rng()) % (kTop - 65535);
        const auto along = [&rng] { return static_cast<std::uint32_t>(rng() % 65536); };
        const std::uint32_t ax = along(), ay = along(), bx = along(), by = along();
        lines.push_back({{cornerX + ax, cornerY + ay}, {cornerX + bx, cornerY + by}});
    }
    for (const auto& [a, b] : lines) {
        SCOPED_TRACE(::testing::Message() << a << " to " << b);
        const Stepping expected = ClosedForm(a, b);
        const auto untold = Walk<false>(a, b);
        EXPECT_EQ(untold.reached, expected.reached);
        const auto told = Walk<true>(a, b);
        EXPECT_EQ(told.reached, expected.reached);
        EXPECT_EQ(told.diagonalAfter, expected.diagonalAfter);
    }
}

TEST(LineProperties, RandomLinesFollowClosedFormAndReverseByPointReflection)
{
    constexpr std::uint32_t kSide = 23; // room for the thick pen's extra column and row
    std::mt19937 rng(20240611);
    const auto coordinate = [&rng] { return static_cast<std::uint32_t>(rng() % kSide); };
    for (int n = 0; n < 600; ++n) {
        const Point a{coordinate(), coordinate()};
        const Point b{coordinate(), coordinate()};
        const PixelOp& op = kPixelOps[static_cast<std::size_t>(n) % kPixelOps.size()];
        SCOPED_TRACE(::testing::Message() << op.name << " " << a << " to " << b);

        const Stepping closedForm = ClosedForm(a, b);
        const std::vector<Point>& forward = closedForm.reached;
        std::vector<Point> reflected;
        for (const Point& p : forward)
            reflected.push_back({a.x + b.x - p.x, a.y + b.y - p.y});

        const auto untold = Walk<false>(a, b);
        EXPECT_EQ(untold.reached.size(), std::max(a.x > b.x ? a.x - b.x : b.x - a.x, a.y > b.y ? a.y - b.y : b.y - a.y));
        EXPECT_EQ(untold.reached, forward);
        const auto told = Walk<true>(a, b);
        EXPECT_EQ(told.reached, forward);
        EXPECT_EQ(told.diagonalAfter, closedForm.diagonalAfter);

        PixelCanvas there(kSide + 1, kSide + 1, kSide + 5, op.before, PixelCanvas::Layout::Scattered);
        op.draw(there.Table(), a, b);
        EXPECT_TRUE(there.Holds(Expected(op, forward)));

        PixelCanvas back(kSide + 1, kSide + 1, kSide + 5, op.before, PixelCanvas::Layout::Scattered);
        op.draw(back.Table(), b, a);
        EXPECT_TRUE(back.Holds(Expected(op, reflected)));
    }
}

} // namespace

// Counts under many overlapping lines are the number of lines whose closed-form pixels
// cover each count, times the amount, and no count off those lines, nor any guard word
// around the block, changes.
TEST(CountLines, EachCountGainsTheAmountForEveryLineThatReachesIt)
{
    constexpr std::uint32_t kWidth = 40, kHeight = 30, kStride = 44, kGuard = 16;
    constexpr std::uint32_t kFill = 0xA5A5A5A5U, kAmount = 256;
    std::vector<std::uint32_t> block(kGuard + std::size_t{kStride} * kHeight + kGuard, kFill);
    std::vector<CountRow> table(kHeight);
    // Rows in reverse order in memory: counts are found through the table only.
    for (std::uint32_t y = 0; y < kHeight; ++y)
        table[y] = block.data() + kGuard + std::size_t{kHeight - 1 - y} * kStride;
    std::vector<std::uint32_t> expected = block;
    const auto at = [&](std::vector<std::uint32_t>& words, Point p) -> std::uint32_t& {
        return words[kGuard + std::size_t{kHeight - 1 - p.y} * kStride + p.x];
    };

    std::mt19937 rng(1701);
    for (int n = 0; n < 300; ++n) {
        const Point a{static_cast<std::uint32_t>(rng() % kWidth), static_cast<std::uint32_t>(rng() % kHeight)};
        const Point b{static_cast<std::uint32_t>(rng() % kWidth), static_cast<std::uint32_t>(rng() % kHeight)};
        CountLine(table.data(), a.x, a.y, b.x, b.y, kAmount);
        for (const Point& p : ClosedForm(a, b).reached)
            at(expected, p) += kAmount;
    }
    EXPECT_EQ(block, expected);

    // Counts wrap at 2^32 like any unsigned word.
    const Point origin{0, 0};
    at(block, origin) = 0;
    CountLine(table.data(), 0, 0, 1, 0, 0x80000000U);
    CountLine(table.data(), 0, 0, 0, 1, 0x80000001U);
    EXPECT_EQ(at(block, origin), 1U);
}
