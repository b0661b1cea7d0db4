#include "FadePaths.h"
#include "Raster.h"
#include "RasterReference.h"

#ifdef PATH_CHOICE_X86
#include <immintrin.h>
#endif

#include <algorithm>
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

#ifdef PATH_CHOICE_X86

// Every byte is independent, so the vector paths take a lane per byte: v - 1, cleared
// where v mod 32 is 0 (which also keeps 0 at 0 instead of wrapping to 255).
//
// The paths are built for baseline x86-64 and switched per function to the wider
// instruction sets, so that only a processor that has them runs them. The wider paths are
// faster on their own, and there is a second reason not to stop at SSE2: in the run
// loop the fade follows the blit of the 32-bit picture, after which the legacy-encoded
// SSE2 loop has been measured several times slower than alone, while VEX and EVEX
// encoded code is not held back that way.
//
// Rows of the picture start on 8-byte boundaries at best. A vector that straddles two
// cache lines costs markedly more than one that does not, which the wide paths feel,
// so they fade a short head first and run their main loop on aligned addresses.

void FadeBytes(std::uint8_t* p, std::size_t from, std::size_t n)
{
    for (std::size_t i = from; i < n; ++i)
        p[i] = raster_reference::FadeValue(p[i]);
}

// Bytes from p to the next multiple of `alignment`, at most n.
std::size_t HeadLength(const std::uint8_t* p, std::size_t alignment, std::size_t n)
{
    return std::min(n, (alignment - reinterpret_cast<std::uintptr_t>(p) % alignment) % alignment);
}

inline __m128i FadeLanes(__m128i v, __m128i low5, __m128i one, __m128i zero)
{
    const __m128i atGroupBottom = _mm_cmpeq_epi8(_mm_and_si128(v, low5), zero);
    return _mm_andnot_si128(atGroupBottom, _mm_sub_epi8(v, one));
}

void FadeSse2(std::uint8_t* p, std::size_t n)
{
    const __m128i low5 = _mm_set1_epi8(31);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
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
    FadeBytes(p, i, n);
}

__attribute__((target("avx2"))) inline __m256i FadeLanes(__m256i v, __m256i low5, __m256i one, __m256i zero)
{
    const __m256i atGroupBottom = _mm256_cmpeq_epi8(_mm256_and_si256(v, low5), zero);
    return _mm256_andnot_si256(atGroupBottom, _mm256_sub_epi8(v, one));
}

__attribute__((target("avx2"))) void FadeAvx2(std::uint8_t* p, std::size_t n)
{
    const __m256i low5 = _mm256_set1_epi8(31);
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = HeadLength(p, 32, n);
    FadeBytes(p, 0, i);
    for (; i + 32 <= n; i += 32) {
        auto* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_store_si256(q, FadeLanes(_mm256_load_si256(q), low5, one, zero));
    }
    // Left in use, the upper halves would slow down every baseline instruction after
    // the fade (see VectorState.h). Compilers clear them here too; this does not count
    // on it.
    _mm256_zeroupper();
    FadeBytes(p, i, n);
}

// AVX-512BW has byte masks: the test gives the lanes off a group bottom, and a zeroing
// subtract takes one from those and clears the rest. Masks also let the head and the
// tail be loaded and stored in place without touching a byte outside the run.
__attribute__((target("avx512f,avx512bw"))) inline __m512i FadeLanes(__m512i v, __m512i low5, __m512i one)
{
    return _mm512_maskz_sub_epi8(_mm512_test_epi8_mask(v, low5), v, one);
}

// The first `count` bytes from p, fewer than 64.
__attribute__((target("avx512f,avx512bw"))) void FadeMasked(std::uint8_t* p, std::size_t count, __m512i low5,
                                                            __m512i one)
{
    if (count == 0)
        return;
    const __mmask64 lanes = ~std::uint64_t{0} >> (64 - count);
    _mm512_mask_storeu_epi8(p, lanes, FadeLanes(_mm512_maskz_loadu_epi8(lanes, p), low5, one));
}

__attribute__((target("avx512f,avx512bw"))) void FadeAvx512bw(std::uint8_t* p, std::size_t n)
{
    const __m512i low5 = _mm512_set1_epi8(31);
    const __m512i one = _mm512_set1_epi8(1);
    std::size_t i = HeadLength(p, 64, n);
    FadeMasked(p, i, low5, one);
    for (; i + 64 <= n; i += 64)
        _mm512_store_si512(p + i, FadeLanes(_mm512_load_si512(p + i), low5, one));
    FadeMasked(p + i, n - i, low5, one);
    _mm256_zeroupper(); // as in FadeAvx2
}

// The run as FadeBmp defines it, handed to a path that works on bytes.
template <void (*Bytes)(std::uint8_t*, std::size_t)>
void FadeRun(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength)
{
    Bytes(rows[0], static_cast<std::uint32_t>(rowCount * rowLength));
}

#endif // PATH_CHOICE_X86

// Indexed by FadePath, slowest first.
constexpr Path<FadePath, FadeFunction> kPaths[] = {
    {FadePath::Plain, "Plain", &raster_reference::FadeBmp, ProcessorFeatures::None},
#ifdef PATH_CHOICE_X86
    {FadePath::Sse2, "Sse2", &FadeRun<FadeSse2>, ProcessorFeatures::None},
    {FadePath::Avx2, "Avx2", &FadeRun<FadeAvx2>, ProcessorFeatures::Avx2},
    {FadePath::Avx512bw, "Avx512bw", &FadeRun<FadeAvx512bw>, ProcessorFeatures::Avx512f | ProcessorFeatures::Avx512bw},
#endif
};

// Of internal linkage, so that the calls below inline it even where the library is built
// as position-independent code, which would otherwise leave room for another definition.
PathChoice<FadePath, FadeFunction>& Paths()
{
    static PathChoice<FadePath, FadeFunction> paths("Fade", kPaths);
    return paths;
}

} // namespace

PathChoice<FadePath, FadeFunction>& FadePaths()
{
    return Paths();
}

void FadeBmp(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength)
{
    Paths().Current().function(rows, rowCount, rowLength);
}
