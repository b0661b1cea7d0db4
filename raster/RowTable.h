#pragma once

#include <cstdint>

// One pointer per pixel row of an 8-bit pixel block. Entry 0 is the bottom row and
// entry k the k-th row above it, so y grows upwards: pixel (x, y) is byte x of entry y.
// A routine takes the table as a pointer to its first entry, so a plain array of row
// pointers works as well as a bitmap's table.
using PixelRow = std::uint8_t*;
using RowTable = PixelRow*;

// The same for a block of 32-bit counts, one per pixel: entry y is row y, bottom first.
using CountRow = std::uint32_t*;
using CountTable = CountRow*;
