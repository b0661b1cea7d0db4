#include "SampleRow.h"

#include "PictureLayout.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Truncation of the unrounded value: a sample just short of a level (the response's own
// 0.99999994 peak, for one) must fall on the row below the level, which rounding 80 v +
// 200 to float first would hide.
//
// The row is 80 v + 200 in extended precision, truncated. It is worked out without the
// x87 unit, whose conversion to int switches the rounding mode twice per call, at a cost
// the run loop notices (two rows per segment). 80 v is exact in double (a float's 24 bits
// times 5 * 16), so the truncation of 80 v + 200 is the floor of 80 v plus 200, or its
// ceiling below -200, taken in integers. Only one case rounds differently in extended
// precision: 200 plus a negative 80 v of at most 2^-57 rounds up to 200 itself.
int SampleRow(float v)
{
    const double scaled = RowsPerUnit * static_cast<double>(v);
    if (scaled < 0 && scaled >= -0x1p-57)
        return ZeroLevelRow;
    int whole = static_cast<int>(scaled); // toward zero
    if (scaled >= -ZeroLevelRow) {
        if (scaled < whole)
            --whole; // floor
    } else if (scaled > whole) {
        ++whole; // ceiling
    }
    return whole + ZeroLevelRow;
}

void SampleRows(const float* samples, int count, int* rows)
{
    int k = 0;
#ifdef __SSE2__
    // Two samples at a time, each lane taking the steps of the loop below.
    const __m128d rowsPerUnit = _mm_set1_pd(RowsPerUnit);
    const __m128d lowestFloored = _mm_set1_pd(-ZeroLevelRow);
    const __m128d belowTiny = _mm_set1_pd(-0x1p-57);
    const __m128i zeroRow = _mm_set1_epi32(ZeroLevelRow);
    for (; k + 2 <= count; k += 2) {
        const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + k)));
        const __m128d scaled = _mm_mul_pd(rowsPerUnit, _mm_cvtps_pd(pair));
        const __m128i whole = _mm_cvttpd_epi32(scaled);
        const __m128d down = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(scaled, _mm_cvtepi32_pd(whole)),
                                                   _mm_cmpge_pd(scaled, lowestFloored)),
                                        _mm_cmplt_pd(scaled, belowTiny));
        // The two 64-bit masks, all ones where the row goes down, as two 32-bit -1s.
        const __m128i minusDown = _mm_shuffle_epi32(_mm_castpd_si128(down), _MM_SHUFFLE(2, 0, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + k),
                         _mm_add_epi32(_mm_add_epi32(whole, zeroRow), minusDown));
    }
#endif
    for (; k < count; ++k) {
        const double scaled = RowsPerUnit * static_cast<double>(samples[k]);
        const int whole = static_cast<int>(scaled); // toward zero: the ceiling below 0
        // SampleRow's floor, taken only where truncation falls short of it: below a
        // negative value that is not whole, from -ZeroLevelRow up, and not so tiny that
        // extended precision rounds it to 200 itself.
        const bool down = (scaled < whole) & (scaled >= -ZeroLevelRow) & (scaled < -0x1p-57);
        rows[k] = whole + ZeroLevelRow - static_cast<int>(down);
    }
}
