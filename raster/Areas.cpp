#include "Raster.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// The area routines rely on equally spaced rows: they take the stride from entries 0
// and 1, look up only the lowest row they write and reach the others by adding the
// stride, so a tall rectangle costs one table lookup rather than one per row.

namespace {

std::uint8_t LowByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

std::ptrdiff_t Stride(RowTable rows)
{
    return rows[1] - rows[0];
}

// Calls f on `count` (at least 1) row addresses from `first` upwards. The address is
// advanced only between rows, so it never steps past the top of the block.
template <class F>
void ForRows(std::uint8_t* first, std::ptrdiff_t stride, std::uint32_t count, F&& f)
{
    std::uint8_t* p = first;
    for (;;) {
        f(p);
        if (--count == 0)
            break;
        p += stride;
    }
}

void Store2(std::uint8_t* p, std::uint8_t c)
{
    const std::uint16_t v = static_cast<std::uint16_t>(c * 0x0101U);
    std::memcpy(p, &v, sizeof v);
}

void Store4(std::uint8_t* p, std::uint8_t c)
{
    const std::uint32_t v = c * 0x01010101U;
    std::memcpy(p, &v, sizeof v);
}

} // namespace

void FillBox(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
             std::uint16_t colour)
{
    // A rectangle whose corners share a column or a row is empty by definition here,
    // unlike FillBoxFast, which draws one-column and one-row rectangles.
    if (x0 == x1)
        return;
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 == y1)
        return;
    if (y0 > y1)
        std::swap(y0, y1);

    const std::uint8_t c = LowByte(colour);
    const std::size_t width = x1 - x0 + 1;
    ForRows(rows[y0] + x0, Stride(rows), y1 - y0 + 1, [&](std::uint8_t* p) { std::memset(p, c, width); });
}

void FillBoxFast(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 std::uint16_t colour)
{
    // Callers pass the corners in order; putting them in order anyway costs nothing and
    // keeps every write inside the rectangle the corners span.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);

    // Each row is split at the first and last column that are multiples of four, so the
    // middle run is whole 4-byte words on 4-byte boundaries whenever rows start on one.
    const std::uint32_t width = x1 - x0 + 1;
    std::uint32_t lead = (4 - x0 % 4) % 4;
    std::uint32_t tail = (x1 + 1) % 4;
    // A span that lies strictly inside one aligned group of four columns has no such
    // boundary inside it, and the split would overlap itself; it is written byte by byte.
    if (lead + tail > width) {
        lead = width;
        tail = 0;
    }
    const std::uint32_t words = (width - lead - tail) / 4;

    const std::uint8_t c = LowByte(colour);
    const std::uint32_t word = c * 0x01010101U;
    ForRows(rows[y0] + x0, Stride(rows), y1 - y0 + 1, [&](std::uint8_t* p) {
        for (std::uint32_t i = 0; i < lead; ++i)
            *p++ = c;
        for (std::uint32_t i = 0; i < words; ++i, p += 4)
            std::memcpy(p, &word, sizeof word);
        for (std::uint32_t i = 0; i < tail; ++i)
            *p++ = c;
    });
}

void DrawFrame(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
               std::uint16_t colour)
{
    // Degenerate rectangles are not special: equal columns give a vertical line, equal
    // rows a horizontal one, both a single pixel.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);

    const std::uint8_t c = LowByte(colour);
    const std::ptrdiff_t stride = Stride(rows);
    const std::uint32_t height = y1 - y0 + 1;
    std::uint8_t* const bottom = rows[y0];

    // The left column's walk ends on the top row, which gives its address without a
    // second lookup.
    std::uint8_t* top = bottom;
    ForRows(bottom, stride, height, [&](std::uint8_t* p) {
        p[x0] = c;
        top = p;
    });
    std::memset(top + x0, c, x1 - x0);
    std::memset(bottom + x0, c, x1 - x0);
    ForRows(bottom, stride, height, [&](std::uint8_t* p) { p[x1] = c; });
}

void DrawFramedBox(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                   std::uint16_t inner, std::uint16_t border)
{
    if (x1 == x0)
        return;
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 == y0)
        return;
    if (y1 < y0)
        std::swap(y0, y1);
    // A box two rows high would be all border with nothing inside; it is not drawn.
    if (y1 - y0 == 1)
        return;
    // No box is turned away for its width: past the tests above every box is at least
    // two columns wide, and the rows below draw two- and three-column boxes correctly
    // (a two-column box as two border columns, with no inner pixels).

    const std::uint8_t in = LowByte(inner);
    const std::uint8_t edge = LowByte(border);
    const std::size_t width = x1 - x0 + 1;
    const std::size_t innerWidth = width - 2;
    const std::ptrdiff_t stride = Stride(rows);

    std::uint8_t* p = rows[y0] + x0;
    std::memset(p, edge, width);
    for (std::uint32_t n = y1 - y0 - 1; n != 0; --n) {
        p += stride;
        p[0] = edge;
        std::memset(p + 1, in, innerWidth);
        p[width - 1] = edge;
    }
    p += stride;
    std::memset(p, edge, width);
}

void DrawBlob(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour)
{
    // Sides two and corners three steps darker: on the persistence ramp that is two and
    // three frames' worth of fading, so the spot reads as a soft round dot.
    const std::uint8_t c = LowByte(colour);
    const auto side = static_cast<std::uint8_t>(c - 2);
    const auto corner = static_cast<std::uint8_t>(c - 3);
    const std::ptrdiff_t stride = Stride(rows);

    std::uint8_t* const low = rows[y - 1] + x;
    std::uint8_t* const mid = low + stride;
    std::uint8_t* const high = mid + stride;

    mid[1] = c;
    low[1] = side;
    mid[0] = side;
    mid[2] = side;
    high[1] = side;
    low[0] = corner;
    low[2] = corner;
    high[0] = corner;
    high[2] = corner;
}

namespace {

// The square blocks are written bottom row first with a fixed set of stores per row
// and no loop; the helpers return the address of the block's second row for the centre.

std::uint8_t* Dot3(std::uint8_t* p, std::ptrdiff_t stride, std::uint8_t c)
{
    Store2(p, c);
    p[2] = c;
    std::uint8_t* const second = p + stride;
    Store2(second, c);
    second[2] = c;
    std::uint8_t* const third = second + stride;
    Store2(third, c);
    third[2] = c;
    return second;
}

std::uint8_t* Dot4(std::uint8_t* p, std::ptrdiff_t stride, std::uint8_t c)
{
    Store4(p, c);
    std::uint8_t* const second = p + stride;
    Store4(second, c);
    std::uint8_t* const third = second + stride;
    Store4(third, c);
    Store4(third + stride, c);
    return second;
}

} // namespace

void DrawDot2(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour)
{
    const std::uint8_t c = LowByte(colour);
    std::uint8_t* const p = rows[y] + x;
    Store2(p, c);
    Store2(p + Stride(rows), c);
}

void DrawDot3(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour)
{
    Dot3(rows[y] + x, Stride(rows), LowByte(colour));
}

void DrawDot4(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour)
{
    Dot4(rows[y] + x, Stride(rows), LowByte(colour));
}

void DrawDot3c(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour, std::uint16_t centre)
{
    std::uint8_t* const second = Dot3(rows[y] + x, Stride(rows), LowByte(colour));
    second[1] = LowByte(centre);
}

void DrawDot4c(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour, std::uint16_t centre)
{
    const std::ptrdiff_t stride = Stride(rows);
    std::uint8_t* const second = Dot4(rows[y] + x, stride, LowByte(colour));
    const std::uint8_t c = LowByte(centre);
    Store2(second + 1, c);
    Store2(second + stride + 1, c);
}
