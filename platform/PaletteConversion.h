#pragma once

// Palette-indexed pixels to 32-bit ones: each byte picks one of 256 colours. The plain
// table lookup is the reference; a path that looks up 64 indices per instruction is
// chosen on the first conversion where the processor has one, and gives the same pixels.
// The paths are picked the way raster/FadeKernels.h picks the fade's kernels.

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

// The wide path needs x86-64 and the GCC and Clang extensions that build a function for
// wider instruction sets and ask the processor for them. Anywhere else only the plain
// lookup is built.
#if defined(__x86_64__) && defined(__GNUC__)
#define PALETTE_CONVERSION_X86_KERNELS 1
#endif

// Slowest to fastest.
enum class ConversionPath {
    Plain,
#ifdef PALETTE_CONVERSION_X86_KERNELS
    Avx512Vbmi,
#endif
};

// "Plain", "Avx512Vbmi": usable in test and benchmark names.
const char* ConversionPathName(ConversionPath path);
// The paths this processor runs, slowest to fastest: the plain one first.
const std::vector<ConversionPath>& SupportedConversionPaths();
// The path ConvertRow takes: the last one UseConversionPath was given, or the last of
// SupportedConversionPaths() if it was never called.
ConversionPath ActiveConversionPath();
// Makes ConvertRow take path, for tests and benchmarks. A path this processor cannot run
// is refused with false and changes nothing.
bool UseConversionPath(ConversionPath path);

// Writes the colour of each of width indices to pixels.
void ConvertRow(const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels, int width);
// The same by the path given, which must be one of SupportedConversionPaths(); any other
// throws std::invalid_argument rather than running instructions this processor lacks.
void ConvertRow(ConversionPath path, const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels,
                int width);
