#pragma once

// A palette's colours as the platform hands them out, for tests to compare.

#include "Gdi.h"

#include <array>

struct PaletteEntries {
    unsigned count = 0;
    std::array<PALETTEENTRY, 256> entries{};
};

inline PaletteEntries EntriesOf(HPALETTE palette)
{
    PaletteEntries result;
    result.count = GetPaletteEntries(palette, 0, 256, result.entries.data());
    return result;
}
