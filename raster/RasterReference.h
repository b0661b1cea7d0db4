#pragma once

// Plain per-pixel versions of the primitives that have a vectorised fast path. They
// define what the fast paths must produce and exist to check them against.

#include "RowTable.h"

#include <cstdint>

namespace raster_reference {

// One step of the persistence fade: down by one within the group of 32 values, and the
// bottom of a group to 0.
constexpr std::uint8_t FadeValue(std::uint8_t v)
{
    return (v % 32 != 0) ? static_cast<std::uint8_t>(v - 1) : std::uint8_t{0};
}

// Byte by byte, last byte first, over the same run as ::FadeBmp.
void FadeBmp(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength);

} // namespace raster_reference
