#include "Raster.h"
#include "RasterReference.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// The run starts at row 0 and is contiguous: with a stride wider than rowLength it also
// fades the padding at the end of each row it passes and stops short of the top of the
// block. Only entry 0 of the table is read. The product is taken in 32 bits, so a zero
// row count or row length gives an empty run and nothing is written.

void raster_reference::FadeBmp(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength)
{
    const std::uint32_t n = rowCount * rowLength;
    std::uint8_t* const p = rows[0];
    for (std::uint32_t i = n; i != 0; --i)
        p[i - 1] = FadeValue(p[i - 1]);
}

namespace {

// Every byte is independent, so sixteen at a time: v - 1, cleared where v mod 32 is 0
// (which also keeps 0 at 0 instead of wrapping to 255).
inline __m128i FadeLanes(__m128i v, __m128i low5, __m128i one, __m128i zero)
{
    const __m128i atGroupBottom = _mm_cmpeq_epi8(_mm_and_si128(v, low5), zero);
    return _mm_andnot_si128(atGroupBottom, _mm_sub_epi8(v, one));
}

} // namespace

void FadeBmp(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength)
{
    const std::size_t n = static_cast<std::uint32_t>(rowCount * rowLength);
    std::uint8_t* const p = rows[0];

    const __m128i low5 = _mm_set1_epi8(31);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();

    // Rows of the picture start on 8-byte boundaries at best, so loads are unaligned;
    // on current cores that costs nothing when the address happens to be aligned.
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        auto* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i a = _mm_loadu_si128(q);
        const __m128i b = _mm_loadu_si128(q + 1);
        const __m128i c = _mm_loadu_si128(q + 2);
        const __m128i d = _mm_loadu_si128(q + 3);
        _mm_storeu_si128(q, FadeLanes(a, low5, one, zero));
        _mm_storeu_si128(q + 1, FadeLanes(b, low5, one, zero));
        _mm_storeu_si128(q + 2, FadeLanes(c, low5, one, zero));
        _mm_storeu_si128(q + 3, FadeLanes(d, low5, one, zero));
    }
    for (; i + 16 <= n; i += 16) {
        auto* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, FadeLanes(_mm_loadu_si128(q), low5, one, zero));
    }
    for (; i < n; ++i)
        p[i] = raster_reference::FadeValue(p[i]);
}
