#include "Raster.h"
#include "LineWalker.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

using raster_detail::SingleRowOp;
using raster_detail::WalkLine;

std::uint8_t LowByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

struct SetOp : SingleRowOp {
    std::uint8_t colour;
    void Plot(PixelRow row, std::size_t x) const { row[x] = colour; }
};

struct IncOp : SingleRowOp {
    static void Plot(PixelRow row, std::size_t x) { row[x] = static_cast<std::uint8_t>(row[x] + 1); }
};

struct DecOp : SingleRowOp {
    static void Plot(PixelRow row, std::size_t x) { row[x] = static_cast<std::uint8_t>(row[x] - 1); }
};

struct XorOp : SingleRowOp {
    std::uint8_t value;
    void Plot(PixelRow row, std::size_t x) const { row[x] = static_cast<std::uint8_t>(row[x] ^ value); }
};

struct AddSatOp : SingleRowOp {
    std::uint8_t amount;
    void Plot(PixelRow row, std::size_t x) const
    {
        const unsigned sum = static_cast<unsigned>(row[x]) + amount;
        row[x] = static_cast<std::uint8_t>(sum > 0xFF ? 0xFF : sum);
    }
};

struct SubSatOp : SingleRowOp {
    std::uint8_t amount;
    void Plot(PixelRow row, std::size_t x) const
    {
        const std::uint8_t p = row[x];
        row[x] = static_cast<std::uint8_t>(p > amount ? p - amount : 0);
    }
};

// The pattern advances one bit per pixel reached. A step along both axes is sqrt(2)
// pixels long, so it also advances the phase by sqrt(2) - 1 of a bit; each time that
// fraction passes a whole bit the pattern skips one more bit, which keeps dashes the
// same length on slanted lines as on straight ones.
struct PatternOp : SingleRowOp {
    static constexpr bool kNeedsDiagonalSteps = true;
    static constexpr std::uint32_t kDiagonalExcess = 0x6A0A; // (sqrt(2) - 1) * 65536, rounded

    std::uint8_t colour;
    std::uint16_t pattern;
    std::uint16_t phase;

    void Plot(PixelRow row, std::size_t x)
    {
        if (pattern & 1U)
            row[x] = colour;
        pattern = std::rotr(pattern, 1);
    }

    void DiagonalStep()
    {
        const std::uint32_t sum = static_cast<std::uint32_t>(phase) + kDiagonalExcess;
        phase = static_cast<std::uint16_t>(sum);
        if (sum > 0xFFFF)
            pattern = std::rotr(pattern, 1);
    }
};

// Counts rather than colours: 32 bits a pixel, through a table of count rows.
struct CountOp {
    using Table = CountTable;
    using Row = CountRow;
    std::uint32_t amount;
    static CountRow Fetch(CountTable rows, std::size_t y) { return rows[y]; }
    void Plot(CountRow row, std::size_t x) const { row[x] += amount; }
};

// The pen covers the pixel reached, its right neighbour and the two above them.
struct ThickOp {
    using Table = RowTable;
    struct Row {
        PixelRow lower;
        PixelRow upper;
    };
    std::uint8_t colour;

    static Row Fetch(RowTable rows, std::size_t y) { return Row{rows[y], rows[y + 1]}; }
    void Plot(Row row, std::size_t x) const
    {
        row.lower[x] = colour;
        row.lower[x + 1] = colour;
        row.upper[x] = colour;
        row.upper[x + 1] = colour;
    }
};

} // namespace

void DrawLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
              std::uint16_t colour)
{
    SetOp op{{}, LowByte(colour)};
    WalkLine(rows, x0, y0, x1, y1, op);
}

void IncLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    IncOp op;
    WalkLine(rows, x0, y0, x1, y1, op);
}

void DecLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    DecOp op;
    WalkLine(rows, x0, y0, x1, y1, op);
}

void XorLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
             std::uint16_t value)
{
    XorOp op{{}, LowByte(value)};
    WalkLine(rows, x0, y0, x1, y1, op);
}

void PatternLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 std::uint16_t colour, std::uint16_t* pattern, std::uint16_t* phase)
{
    // Work on copies so the caller's words are read once and written once, even for a
    // line that reaches no pixel.
    PatternOp op{{}, LowByte(colour), *pattern, *phase};
    WalkLine(rows, x0, y0, x1, y1, op);
    *phase = op.phase;
    *pattern = op.pattern;
}

void AddSatLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                std::uint16_t amount)
{
    AddSatOp op{{}, LowByte(amount)};
    WalkLine(rows, x0, y0, x1, y1, op);
}

void SubSatLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                std::uint16_t amount)
{
    SubSatOp op{{}, LowByte(amount)};
    WalkLine(rows, x0, y0, x1, y1, op);
}

void ThickLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
               std::uint16_t colour)
{
    ThickOp op{LowByte(colour)};
    WalkLine(rows, x0, y0, x1, y1, op);
}

void CountLine(CountTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
               std::uint32_t amount)
{
    CountOp op{amount};
    WalkLine(rows, x0, y0, x1, y1, op);
}
