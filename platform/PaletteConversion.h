#pragma once

// Palette-indexed pixels to 32-bit ones: each byte picks one of 256 colours. The plain
// table lookup is the reference; a path that looks up 64 indices per instruction is
// chosen once at start-up where the processor has one, and gives the same pixels.

#include <array>
#include <cstdint>
#include <vector>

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

enum class ConversionPath { Plain, Avx512Vbmi };

const char* ConversionPathName(ConversionPath path);
// The paths this processor runs, the plain one first.
const std::vector<ConversionPath>& SupportedConversionPaths();
// The path ConvertRow takes: the fastest supported one unless another was chosen.
ConversionPath ActiveConversionPath();
// Makes ConvertRow take path, for tests and benchmarks; an unsupported path is refused
// with false and changes nothing.
bool UseConversionPath(ConversionPath path);

// Writes the colour of each of width indices to pixels.
void ConvertRow(const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels, int width);
// The same by the path given; an unsupported one falls back to the plain lookup.
void ConvertRow(ConversionPath path, const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels,
                int width);
