#pragma once

// The one stepping scheme behind every line routine. A line is walked by a 16-bit
// fixed-point DDA; the case (vertical, horizontal, diagonal, shallow, steep) and the
// direction along each axis are settled before any pixel is touched, and each
// combination gets its own loop by instantiating the loop templates below, so no pixel
// loop tests a case or a direction.
//
// A pixel operation Op provides:
//   typename Op::Row              what a row lookup yields;
//   Row  Fetch(RowTable, y)       the row lookup (once per pixel, once per horizontal line);
//   void Plot(Row, x)             the work on one pixel reached;
//   void DiagonalStep()           told whenever a step moves along both axes at once.
// Rows are only ever found through the table, never by a stride, so any table works.

#include "RowTable.h"

#include <cstdint>
#include <type_traits>

namespace raster_detail {

template <int Dir>
constexpr std::uint32_t Step(std::uint32_t v)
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

template <int SY, class Op>
void WalkVertical(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint32_t count, Op& op)
{
    for (; count != 0; --count) {
        op.Plot(op.Fetch(rows, y), x);
        y = Step<SY>(y);
    }
}

template <int SX, class Op>
void WalkHorizontal(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint32_t count, Op& op)
{
    const auto row = op.Fetch(rows, y);
    for (; count != 0; --count) {
        op.Plot(row, x);
        x = Step<SX>(x);
    }
}

template <int SX, int SY, class Op>
void WalkDiagonal(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint32_t count, Op& op)
{
    for (; count != 0; --count) {
        op.Plot(op.Fetch(rows, y), x);
        op.DiagonalStep();
        x = Step<SX>(x);
        y = Step<SY>(y);
    }
}

// x is the major axis.
template <int SX, int SY, class Op>
void WalkShallow(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint32_t count, std::uint32_t fraction,
                 Op& op)
{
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
}

// y is the major axis.
template <int SX, int SY, class Op>
void WalkSteep(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint32_t count, std::uint32_t fraction,
               Op& op)
{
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
template <class Op>
void WalkLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Op& op)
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

// Base for operations that work on a single row and ignore diagonal steps.
struct SingleRowOp {
    using Row = PixelRow;
    static PixelRow Fetch(RowTable rows, std::uint32_t y) { return rows[y]; }
    static void DiagonalStep() {}
};

} // namespace raster_detail
