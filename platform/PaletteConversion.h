#pragma once

// Palette-indexed pixels to 32-bit ones: each byte picks one of 256 colours. The plain
// table lookup is the reference; a path that looks up 64 indices per instruction is
// chosen on the first conversion where the processor has one, and gives the same pixels
// (see PathChoice.h).

#include "PathChoice.h"

#include <array>
#include <cstdint>

// 256 opaque colours, 0xFFRRGGBB, kept both as words for the plain lookup and as
// 256-byte planes of blue, green and red for the wide paths. Starts all black.
class ColourTable {
public:
    ColourTable();

    void Set(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    std::uint32_t Colour(int index) const { return colours_[index]; }
    const std::uint32_t* Colours() const { return colours_.data(); }
    // 0 blue, 1 green, 2 red.
    const std::uint8_t* Plane(int channel) const { return planes_[channel].data(); }

private:
    alignas(64) std::array<std::array<std::uint8_t, 256>, 3> planes_{};
    std::array<std::uint32_t, 256> colours_;
};

// Slowest to fastest: "Plain", "Avx512Vbmi".
enum class ConversionPath {
    Plain,
#ifdef PATH_CHOICE_X86
    Avx512Vbmi,
#endif
};

// ConvertRow's signature; every path writes the same pixels.
using RowConverter = void (*)(const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels, int width);

// The conversion's family ("PaletteConversion"): its paths' names, the ones this
// processor runs, the one ConvertRow takes now and the choice of another, for tests and
// benchmarks.
PathChoice<ConversionPath, RowConverter>& ConversionPaths();

// Writes the colour of each of width indices to pixels, by the path ConversionPaths()
// runs now.
void ConvertRow(const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels, int width);
