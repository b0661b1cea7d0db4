#include "StatisticsPaths.h"

#ifdef PATH_CHOICE_X86
#include <immintrin.h>
#endif

namespace {

void CountPlain(int level, const float* around, std::int64_t* errorsAt)
{
    for (int p = 0; p < SlicerPhases; ++p)
        errorsAt[p] += SlicerLevel(around[p]) != level;
}

#ifdef PATH_CHOICE_X86

static_assert(SlicerPhases == 11, "the AVX2 path counts 11 phases: 8, then the last 3 of the 8 ending the run");

// The slicer's level is how many of +0.5 and +1.5 the sample reaches, less how many of
// -0.5 and -1.5 it reaches from above: exactly Decide's rounding half away from zero,
// clamped to +-2. A true comparison is all ones, -1 as an integer.
__attribute__((target("avx2"), always_inline)) inline __m256i WrongAt(__m256 samples, __m256i level)
{
    const __m256i up = _mm256_add_epi32(_mm256_castps_si256(_mm256_cmp_ps(samples, _mm256_set1_ps(0.5f), _CMP_GE_OQ)),
                                        _mm256_castps_si256(_mm256_cmp_ps(samples, _mm256_set1_ps(1.5f), _CMP_GE_OQ)));
    const __m256i down =
        _mm256_add_epi32(_mm256_castps_si256(_mm256_cmp_ps(samples, _mm256_set1_ps(-0.5f), _CMP_LE_OQ)),
                         _mm256_castps_si256(_mm256_cmp_ps(samples, _mm256_set1_ps(-1.5f), _CMP_LE_OQ)));
    const __m256i decided = _mm256_sub_epi32(down, up);
    // All ones where the decision is wrong.
    return _mm256_xor_si256(_mm256_cmpeq_epi32(decided, level), _mm256_set1_epi32(-1));
}

// Adds one to each of the four counters at whose lane wrong is all ones.
__attribute__((target("avx2"), always_inline)) inline void Count(std::int64_t* at, __m128i wrong)
{
    __m256i* counts = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(counts, _mm256_sub_epi64(_mm256_loadu_si256(counts), _mm256_cvtepi32_epi64(wrong)));
}

__attribute__((target("avx2"))) void CountAvx2(int level, const float* around, std::int64_t* errorsAt)
{
    const __m256i written = _mm256_set1_epi32(level);
    const __m256i first = WrongAt(_mm256_loadu_ps(around), written);
    // Phases 3 to 10; of these only 8 to 10 are new.
    const __m256i last = WrongAt(_mm256_loadu_ps(around + SlicerPhases - 8), written);
    Count(errorsAt, _mm256_castsi256_si128(first));
    Count(errorsAt + 4, _mm256_extracti128_si256(first, 1));
    // Phases 8 and 9 two at a time and phase 10 alone, each counter read as it was last
    // written, so that the next instant's reads take the values straight from the writes.
    const __m128i tail = _mm_srli_si128(_mm256_extracti128_si256(last, 1), 4);
    __m128i* pair = reinterpret_cast<__m128i*>(errorsAt + 8);
    _mm_storeu_si128(pair, _mm_sub_epi64(_mm_loadu_si128(pair), _mm_cvtepi32_epi64(tail)));
    errorsAt[10] -= _mm_extract_epi32(tail, 2);
}

#endif // PATH_CHOICE_X86

constexpr Path<TStatisticsPath, TCountSlicerErrors> kPaths[] = {
    {TStatisticsPath::Plain, "Plain", &CountPlain, ProcessorFeatures::None},
#ifdef PATH_CHOICE_X86
    {TStatisticsPath::Avx2, "Avx2", &CountAvx2, ProcessorFeatures::Avx | ProcessorFeatures::Avx2},
#endif
};

PathChoice<TStatisticsPath, TCountSlicerErrors>& Paths()
{
    static PathChoice<TStatisticsPath, TCountSlicerErrors> paths("Statistics", kPaths);
    return paths;
}

} // namespace

PathChoice<TStatisticsPath, TCountSlicerErrors>& StatisticsPaths()
{
    return Paths();
}

void CountSlicerErrors(int level, const float* around, std::int64_t* errorsAt)
{
    Paths().Current().function(level, around, errorsAt);
}
