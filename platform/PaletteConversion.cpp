#include "PaletteConversion.h"

#ifdef PATH_CHOICE_X86
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>

ColourTable::ColourTable()
{
    colours_.fill(0xFF000000u);
}

void ColourTable::Set(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    colours_[index] = 0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
    planes_[0][index] = blue;
    planes_[1][index] = green;
    planes_[2][index] = red;
}

namespace {

void ConvertRowPlain(const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels, int width)
{
    const std::uint32_t* colours = table.Colours();
    for (int i = 0; i < width; ++i)
        pixels[i] = colours[indices[i]];
}

#ifdef PATH_CHOICE_X86

// The byte unpacks below interleave within each 128-bit lane, so their output would hold
// pixels 0-3, 16-19, 32-35 and 48-51 together. Taking the 64 indices in this order first
// makes each of the four results 16 pixels in a row: position 16k + 4m + j takes index
// 16m + 4k + j.
constexpr std::array<std::uint8_t, 64> LaneOrder = [] {
    std::array<std::uint8_t, 64> order{};
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 4; ++m)
            for (int j = 0; j < 4; ++j)
                order[16 * k + 4 * m + j] = static_cast<std::uint8_t>(16 * m + 4 * k + j);
    return order;
}();

#define PALETTE_CONVERSION_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One colour channel of the table, 256 bytes in four registers. Named registers rather
// than arrays, so that the compiler keeps all twelve in registers across the row.
struct Plane {
    __m512i first, second, third, fourth;
};

PALETTE_CONVERSION_VBMI inline Plane LoadPlane(const std::uint8_t* bytes)
{
    return {_mm512_loadu_si512(bytes), _mm512_loadu_si512(bytes + 64), _mm512_loadu_si512(bytes + 128),
            _mm512_loadu_si512(bytes + 192)};
}

// One two-table byte permute looks 64 indices up in 128 entries; the index's top bit then
// picks the lower or the upper half.
PALETTE_CONVERSION_VBMI inline __m512i LookUp(const Plane& plane, __m512i index, __mmask64 upper)
{
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(plane.first, index, plane.second),
                                  _mm512_permutex2var_epi8(plane.third, index, plane.fourth));
}

struct WideLookup {
    Plane blue, green, red;
    __m512i order;
    __m512i opaque;
};

// Converts count indices, 1 to 64; the whole-block form stores four whole registers.
PALETTE_CONVERSION_VBMI inline void ConvertBlock(const WideLookup& lookup, const std::uint8_t* indices,
                                                 std::uint32_t* pixels, int count)
{
    const __mmask64 all = ~__mmask64{0};
    const __mmask64 live = count == 64 ? all : (__mmask64{1} << count) - 1;
    // The zero-masking form, with every lane kept, is the same permute; GCC 12's plain
    // form starts from an undefined register and trips -Wmaybe-uninitialized.
    const __m512i index = _mm512_maskz_permutexvar_epi8(all, lookup.order, _mm512_maskz_loadu_epi8(live, indices));
    const __mmask64 upper = _mm512_movepi8_mask(index);
    const __m512i b = LookUp(lookup.blue, index, upper);
    const __m512i g = LookUp(lookup.green, index, upper);
    const __m512i r = LookUp(lookup.red, index, upper);

    const __m512i blueGreenLow = _mm512_unpacklo_epi8(b, g);
    const __m512i blueGreenHigh = _mm512_unpackhi_epi8(b, g);
    const __m512i redAlphaLow = _mm512_unpacklo_epi8(r, lookup.opaque);
    const __m512i redAlphaHigh = _mm512_unpackhi_epi8(r, lookup.opaque);
    const __m512i pixels0 = _mm512_unpacklo_epi16(blueGreenLow, redAlphaLow);
    const __m512i pixels16 = _mm512_unpackhi_epi16(blueGreenLow, redAlphaLow);
    const __m512i pixels32 = _mm512_unpacklo_epi16(blueGreenHigh, redAlphaHigh);
    const __m512i pixels48 = _mm512_unpackhi_epi16(blueGreenHigh, redAlphaHigh);
    if (count == 64) {
        _mm512_storeu_si512(pixels, pixels0);
        _mm512_storeu_si512(pixels + 16, pixels16);
        _mm512_storeu_si512(pixels + 32, pixels32);
        _mm512_storeu_si512(pixels + 48, pixels48);
    } else {
        _mm512_mask_storeu_epi32(pixels, static_cast<__mmask16>(live), pixels0);
        _mm512_mask_storeu_epi32(pixels + 16, static_cast<__mmask16>(live >> 16), pixels16);
        _mm512_mask_storeu_epi32(pixels + 32, static_cast<__mmask16>(live >> 32), pixels32);
        _mm512_mask_storeu_epi32(pixels + 48, static_cast<__mmask16>(live >> 48), pixels48);
    }
}

PALETTE_CONVERSION_VBMI void ConvertRowAvx512Vbmi(const ColourTable& table, const std::uint8_t* indices,
                                                  std::uint32_t* pixels, int width)
{
    const WideLookup lookup{LoadPlane(table.Plane(0)), LoadPlane(table.Plane(1)), LoadPlane(table.Plane(2)),
                            _mm512_loadu_si512(LaneOrder.data()), _mm512_set1_epi8(static_cast<char>(0xFF))};
    // The pixels up to the first 64-byte boundary go first, so that every whole block
    // after them stores whole cache lines: into a target that is not in the cache, stores
    // across line boundaries cost about twice as much.
    const int head = std::min(width, static_cast<int>((-reinterpret_cast<std::uintptr_t>(pixels) & 63) / 4));
    if (head > 0)
        ConvertBlock(lookup, indices, pixels, head);
    int done = head;
    for (; done + 64 <= width; done += 64)
        ConvertBlock(lookup, indices + done, pixels + done, 64);
    if (done < width)
        ConvertBlock(lookup, indices + done, pixels + done, width - done);
    // Left in use, the upper halves would slow down every baseline instruction after the
    // conversion (see VectorState.h). Compilers clear them here too; this does not count
    // on it.
    _mm256_zeroupper();
}

#endif // PATH_CHOICE_X86

// Indexed by ConversionPath, slowest first. AVX2 without VBMI has no fast 256-entry byte
// lookup: its gathers measured no faster than the plain loop, so the plain loop is what
// such a processor runs.
constexpr Path<ConversionPath, RowConverter> kPaths[] = {
    {ConversionPath::Plain, "Plain", &ConvertRowPlain, ProcessorFeatures::None},
#ifdef PATH_CHOICE_X86
    {ConversionPath::Avx512Vbmi, "Avx512Vbmi", &ConvertRowAvx512Vbmi,
     ProcessorFeatures::Avx512f | ProcessorFeatures::Avx512bw | ProcessorFeatures::Avx512vbmi},
#endif
};

// Of internal linkage, so that the calls below inline it even where the library is built
// as position-independent code, which would otherwise leave room for another definition.
PathChoice<ConversionPath, RowConverter>& Paths()
{
    static PathChoice<ConversionPath, RowConverter> paths("PaletteConversion", kPaths);
    return paths;
}

} // namespace

PathChoice<ConversionPath, RowConverter>& ConversionPaths()
{
    return Paths();
}

void ConvertRow(const ColourTable& table, const std::uint8_t* indices, std::uint32_t* pixels, int width)
{
    Paths().Current().function(table, indices, pixels, width);
}
