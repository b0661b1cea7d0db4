#pragma once

// The one stepping scheme behind every line routine. A line is walked by a 16-bit
// fixed-point DDA; the case (vertical, horizontal, diagonal, shallow, steep) and the
// direction along each axis are settled before any pixel is touched, and each
// combination gets its own loop by instantiating the loop templates below, so no pixel
// loop tests a case or a direction.
//
// A pixel operation Op provides:
//   typename Op::Table            the row table it draws through;
//   typename Op::Row              what a row lookup yields;
//   Row  Fetch(Table, y)          the row lookup (once per pixel, once per horizontal line);
//   void Plot(Row, x)             the work on one pixel reached.
// An operation that has to know where the line steps along both axes at once also
// declares `static constexpr bool kNeedsDiagonalSteps = true` and provides
//   void DiagonalStep()           told after each pixel that such a step leaves;
// the others go without, which spares their shallow and steep loops a branch per pixel.
// Rows are only ever found through the table, never by a stride, so any table works.
// Coordinates reach Fetch and Plot as std::size_t, the width the walks count in, so
// neither the table lookup nor the pixel address needs widening inside a loop.

#include "RowTable.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace raster_detail {

template <class Op>
concept NeedsDiagonalSteps = requires { requires Op::kNeedsDiagonalSteps; };

template <int Dir>
constexpr std::size_t Step(std::size_t v)
{
    if constexpr (Dir > 0)
        return v + 1;
    else
        return v - 1;
}

// The accumulator is a 16-bit fraction kept in a wider register; the carry out of bit
// 15 is what moves the minor coordinate.
inline constexpr std::uint32_t kHalf = 0x8000;
inline constexpr std::uint32_t kFractionMask = 0xFFFF;

// The minor coordinate of a shallow or steep line as a fixed-point position with 16
// fraction bits, moved by the fraction at every pixel; the position shifted down by 16
// is the coordinate of the pixel. At pixel i the carry walk has moved the coordinate
// floor((0x8000 + i * fraction) / 65536) from the start. Going up, the position starts at
// start * 65536 + 0x8000 and grows, which gives exactly that. Going down it starts at
// start * 65536 + 0x7FFF and shrinks: writing 0x8000 + i * fraction as 65536 q + r with
// r < 65536, the position is 65536 (start - q) + (0xFFFF - r), which shifted down is
// start - q. At 64 bits any 32-bit start fits, and nothing wraps while the position
// still names a pixel.
template <int Dir>
class MinorAxis {
public:
    MinorAxis(std::size_t start, std::uint32_t fraction)
        : position_((static_cast<std::uint64_t>(start) << 16) + (Dir > 0 ? kHalf : kHalf - 1)), fraction_(fraction)
    {
    }
    std::size_t Pixel() const { return static_cast<std::size_t>(position_ >> 16); }
    void Advance()
    {
        if constexpr (Dir > 0)
            position_ += fraction_;
        else
            position_ -= fraction_;
    }

private:
    std::uint64_t position_;
    std::uint64_t fraction_;
};

template <int SY, class Op>
void WalkVertical(typename Op::Table rows, std::size_t x, std::size_t y, std::uint32_t count, Op& op)
{
    for (; count != 0; --count) {
        op.Plot(op.Fetch(rows, y), x);
        y = Step<SY>(y);
    }
}

template <int SX, class Op>
void WalkHorizontal(typename Op::Table rows, std::size_t x, std::size_t y, std::uint32_t count, Op& op)
{
    const auto row = op.Fetch(rows, y);
    for (; count != 0; --count) {
        op.Plot(row, x);
        x = Step<SX>(x);
    }
}

template <int SX, int SY, class Op>
void WalkDiagonal(typename Op::Table rows, std::size_t x, std::size_t y, std::uint32_t count, Op& op)
{
    for (; count != 0; --count) {
        op.Plot(op.Fetch(rows, y), x);
        if constexpr (NeedsDiagonalSteps<Op>)
            op.DiagonalStep();
        x = Step<SX>(x);
        y = Step<SY>(y);
    }
}

// The shallow and steep walks have two forms. An operation that is told of diagonal
// steps gets the carry walk, with its branch on the carry. For the others nothing but
// the minor coordinate depends on the carry, so it is read off a MinorAxis instead: no
// branch in the loop, whose outcome the slope of a line makes hard to predict, and no
// dependence of one pixel's address on the last one's carry, which, together with
// unrolling, lets the loop run several pixels at a time.

// x is the major axis.
template <int SX, int SY, class Op>
void WalkShallow(typename Op::Table rows, std::size_t x, std::size_t y, std::uint32_t count, std::uint32_t fraction, Op& op)
{
    if constexpr (NeedsDiagonalSteps<Op>) {
        std::uint32_t acc = kHalf;
        for (; count != 0; --count) {
            op.Plot(op.Fetch(rows, y), x);
            x = Step<SX>(x);
            acc += fraction;
            if (acc > kFractionMask) {
                acc &= kFractionMask;
                y = Step<SY>(y);
                op.DiagonalStep();
            }
        }
    } else {
        MinorAxis<SY> minor(y, fraction);
#pragma GCC unroll 4
        for (; count != 0; --count) {
            op.Plot(op.Fetch(rows, minor.Pixel()), x);
            x = Step<SX>(x);
            minor.Advance();
        }
    }
}

// y is the major axis.
template <int SX, int SY, class Op>
void WalkSteep(typename Op::Table rows, std::size_t x, std::size_t y, std::uint32_t count, std::uint32_t fraction, Op& op)
{
    if constexpr (NeedsDiagonalSteps<Op>) {
        std::uint32_t acc = kHalf;
        for (; count != 0; --count) {
            op.Plot(op.Fetch(rows, y), x);
            y = Step<SY>(y);
            acc += fraction;
            if (acc > kFractionMask) {
                acc &= kFractionMask;
                x = Step<SX>(x);
                op.DiagonalStep();
            }
        }
    } else {
        MinorAxis<SX> minor(x, fraction);
#pragma GCC unroll 4
        for (; count != 0; --count) {
            op.Plot(op.Fetch(rows, y), minor.Pixel());
            y = Step<SY>(y);
            minor.Advance();
        }
    }
}

// Calls f with the two directions as compile-time constants, so that the choice is
// made here, once, rather than in the pixel loop.
template <class F>
void WithDirections(bool right, bool up, F&& f)
{
    using Pos = std::integral_constant<int, 1>;
    using Neg = std::integral_constant<int, -1>;
    if (right) {
        if (up)
            f(Pos{}, Pos{});
        else
            f(Pos{}, Neg{});
    } else {
        if (up)
            f(Neg{}, Pos{});
        else
            f(Neg{}, Neg{});
    }
}

// Walks from (x0, y0) towards (x1, y1), reaching max(|dx|, |dy|) pixels: the start
// point first, the end point never. Drawing B to A reaches the point reflections of A to
// B, because both directions round the same way (a half moves towards the end point).
// The extent along each axis must be below 65536.
template <class Op>
void WalkLine(typename Op::Table rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Op& op)
{
    const bool right = x1 >= x0;
    const bool up = y1 >= y0;
    const std::uint32_t ax = right ? x1 - x0 : x0 - x1;
    const std::uint32_t ay = up ? y1 - y0 : y0 - y1;

    if (ax == 0) {
        if (up)
            WalkVertical<1>(rows, x0, y0, ay, op);
        else
            WalkVertical<-1>(rows, x0, y0, ay, op);
        return;
    }
    if (ay == 0) {
        if (right)
            WalkHorizontal<1>(rows, x0, y0, ax, op);
        else
            WalkHorizontal<-1>(rows, x0, y0, ax, op);
        return;
    }
    if (ay < ax) {
        // minor < major < 65536, so minor << 16 fits and the quotient is below 65536.
        const std::uint32_t fraction = (ay << 16) / ax;
        WithDirections(right, up, [&](auto sx, auto sy) {
            WalkShallow<decltype(sx)::value, decltype(sy)::value>(rows, x0, y0, ax, fraction, op);
        });
    } else if (ay == ax) {
        WithDirections(right, up, [&](auto sx, auto sy) {
            WalkDiagonal<decltype(sx)::value, decltype(sy)::value>(rows, x0, y0, ax, op);
        });
    } else {
        const std::uint32_t fraction = (ax << 16) / ay;
        WithDirections(right, up, [&](auto sx, auto sy) {
            WalkSteep<decltype(sx)::value, decltype(sy)::value>(rows, x0, y0, ay, fraction, op);
        });
    }
}

// Base for operations that work on a single row.
struct SingleRowOp {
    using Table = RowTable;
    using Row = PixelRow;
    static PixelRow Fetch(RowTable rows, std::size_t y) { return rows[y]; }
};

} // namespace raster_detail
