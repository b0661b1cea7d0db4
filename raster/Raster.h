#pragma once

// Raster primitives: free functions that write 8-bit pixel values straight into a pixel
// block through its row table. They keep no state, clip nothing and test no bounds;
// every caller keeps every pixel a call writes inside the block. Only the low byte of a
// colour, value or amount is used.

#include "RowTable.h"

#include <cstdint>

// Lines are half-open: the start point is drawn, the end point is not. All eight walk
// the same pixels, in the same order, and differ only in what they do to each one.
void DrawLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
              std::uint16_t colour);
void IncLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
void DecLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
void XorLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
             std::uint16_t value);
// The pattern word (bit 0 decides the current pixel) and the phase word are the caller's:
// passing the words one call returns into the next continues the pattern along a chain.
void PatternLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 std::uint16_t colour, std::uint16_t* pattern, std::uint16_t* phase);
void AddSatLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                std::uint16_t amount);
void SubSatLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                std::uint16_t amount);
// Sets the 2 x 2 square whose lower-left pixel is each pixel reached.
void ThickLine(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
               std::uint16_t colour);
// Adds amount to each 32-bit count the line reaches, modulo 2^32: the pixels DrawLine
// would set, through a table of count rows.
void CountLine(CountTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
               std::uint32_t amount);

// Persistence fade over the first rowCount * rowLength bytes from the start of row 0,
// as one run: a byte steps down by one within its group of 32 values, and the bottom of
// a group becomes 0.
void FadeBmp(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength);

// Rectangles are inclusive of both corner columns and rows. The area routines need
// equally spaced rows: they take the stride from entries 0 and 1 of the table.
void FillBox(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
             std::uint16_t colour);
void FillBoxFast(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 std::uint16_t colour);
void DrawFrame(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
               std::uint16_t colour);
void DrawFramedBox(RowTable rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                   std::uint16_t inner, std::uint16_t border);

// A shaded 3 x 3 spot: x is its left column, y its middle row.
void DrawBlob(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour);
// Small square blocks; (x, y) is the lower-left pixel.
void DrawDot2(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour);
void DrawDot3(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour);
void DrawDot4(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour);
void DrawDot3c(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour, std::uint16_t centre);
void DrawDot4c(RowTable rows, std::uint32_t x, std::uint32_t y, std::uint16_t colour, std::uint16_t centre);
