/*
 * Turns a row of 32-bit counts into palette bytes by searching 31 ascending thresholds, and
 * returns the row's largest count. StepIndexOf defines the answer as five halvings. IndexPlain
 * applies it count by count. The AVX2 and AVX-512 paths run the same halvings on 8 or 16 lanes at
 * once and hand any leftover counts to the plain loop. kPaths lists the paths for the PathChoice
 * family that Paths() holds, and IndexByThresholds calls whichever path that family has current.
 */
#include "StepIndexPaths.h"

#ifdef PATH_CHOICE_X86
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>

// Example with at[s] = 10 * s and count 35: 160, 80 and 40 are not reached; at[2] = 20 is, so step
// = 2; at[3] = 30 is, so step = 3, giving rampFirst + 3.
int StepIndexOf(std::uint32_t count, const StepThresholds& steps)
{
    if (count == 0)
        return steps.background;
    // Invariant: at[step] is reached (or step is 0). The largest index probed is 16 + 8 + 4 + 2 +
    // 1 = 31, so the search stays inside the 32 entries.
    int step = 0;
    for (int half = 16; half > 0; half /= 2)
        if (count >= steps.at[static_cast<std::size_t>(step + half)])
            step += half;
    // A nonzero count below at[1] ends with step 0 but is still shown at rampFirst + 1.
    return steps.rampFirst + std::max(1, step);
}

namespace {

// Works for any n: with n = 0 it writes nothing and returns 0, which lets the vector paths pass it
// an empty tail.
std::uint32_t IndexPlain(const std::uint32_t* counts, std::uint8_t* indices, std::uint32_t n,
                         const StepThresholds& steps)
{
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        indices[i] = static_cast<std::uint8_t>(StepIndexOf(counts[i], steps));
        largest = std::max(largest, counts[i]);
    }
    return largest;
}

#ifdef PATH_CHOICE_X86

// AVX2 compares signed lanes only: counts and thresholds both have their top bit flipped,
// which keeps their order as unsigned numbers. At the halving of width h the candidates
// are entries h, 3h, 5h, ... of which lane's step so far picks one: at most eight down to
// h = 2, a permute of one register; sixteen at h = 1, two permutes and a blend.
struct Avx2Tables {
    // The halvings by 16, 8 and 24 use broadcasts. quarters is indexed by step / 8, eighths by
    // step / 4, and oddLow or oddHigh by step / 2.
    __m256i at16, at8, at24, quarters, eighths, oddLow, oddHigh;
};

__attribute__((target("avx2"))) Avx2Tables TablesOf(const StepThresholds& steps)
{
    // XOR with the top bit maps 0 to INT_MIN and 0xFFFFFFFF to INT_MAX, so a signed compare orders
    // the values as unsigned.
    auto biased = [&](int s) { return static_cast<int>(steps.at[static_cast<std::size_t>(s)] ^ 0x80000000u); };
    Avx2Tables t;
    t.at16 = _mm256_set1_epi32(biased(16));
    t.at8 = _mm256_set1_epi32(biased(8));
    t.at24 = _mm256_set1_epi32(biased(24));
    // The upper four lanes are never picked, because step / 8 is at most 3 here.
    t.quarters = _mm256_setr_epi32(biased(4), biased(12), biased(20), biased(28), 0, 0, 0, 0);
    t.eighths = _mm256_setr_epi32(biased(2), biased(6), biased(10), biased(14), biased(18), biased(22), biased(26),
                                  biased(30));
    t.oddLow = _mm256_setr_epi32(biased(1), biased(3), biased(5), biased(7), biased(9), biased(11), biased(13),
                                 biased(15));
    t.oddHigh = _mm256_setr_epi32(biased(17), biased(19), biased(21), biased(23), biased(25), biased(27),
                                  biased(29), biased(31));
    return t;
}

// Lanes where count >= threshold, both biased.
__attribute__((target("avx2"))) inline __m256i Reaches(__m256i count, __m256i threshold)
{
    // cmpgt(threshold, count) marks count < threshold; inverting it gives count >= threshold.
    return _mm256_xor_si256(_mm256_cmpgt_epi32(threshold, count), _mm256_set1_epi32(-1));
}

__attribute__((target("avx2"))) inline __m256i Steps8(__m256i raw, const Avx2Tables& t, __m256i rampFirst,
                                                    __m256i background)
{
    // Counts get the same bias as the thresholds, so both sides of each compare agree.
    const __m256i count = _mm256_xor_si256(raw, _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    const __m256i upper = Reaches(count, t.at16);
    __m256i step = _mm256_and_si256(upper, _mm256_set1_epi32(16));
    // Lanes that reached at[16] compare next against at[24]; the rest compare against at[8].
    const __m256i at8or24 = _mm256_blendv_epi8(t.at8, t.at24, upper);
    step = _mm256_add_epi32(step, _mm256_and_si256(Reaches(count, at8or24), _mm256_set1_epi32(8)));
    // step is now 0, 8, 16 or 24, so shifting right by 3 gives lane 0 to 3, which is entry step +
    // 4.
    const __m256i at4 = _mm256_permutevar8x32_epi32(t.quarters, _mm256_srli_epi32(step, 3));
    step = _mm256_add_epi32(step, _mm256_and_si256(Reaches(count, at4), _mm256_set1_epi32(4)));
    // step is a multiple of 4 up to 28, so step / 4 picks entry step + 2 from eighths.
    const __m256i at2 = _mm256_permutevar8x32_epi32(t.eighths, _mm256_srli_epi32(step, 2));
    step = _mm256_add_epi32(step, _mm256_and_si256(Reaches(count, at2), _mm256_set1_epi32(2)));
    // The permute reads only the low three bits. For lanes with step of 16 or more, an oddIndex of
    // 8 to 15 wraps onto oddHigh, and the blend by upper chooses that register, giving entry step
    // + 1 in every case.
    const __m256i oddIndex = _mm256_srli_epi32(step, 1);
    const __m256i at1 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(t.oddLow, oddIndex),
                                           _mm256_permutevar8x32_epi32(t.oddHigh, oddIndex), upper);
    step = _mm256_add_epi32(step, _mm256_and_si256(Reaches(count, at1), _mm256_set1_epi32(1)));
    const __m256i index = _mm256_add_epi32(_mm256_max_epi32(step, _mm256_set1_epi32(1)), rampFirst);
    // The zero test uses the unbiased count, since a biased zero is INT_MIN rather than 0.
    return _mm256_blendv_epi8(index, background, _mm256_cmpeq_epi32(raw, _mm256_setzero_si256()));
}

__attribute__((target("avx2"))) std::uint32_t IndexAvx2(const std::uint32_t* counts, std::uint8_t* indices,
                                                         std::uint32_t n, const StepThresholds& steps)
{
    const Avx2Tables t = TablesOf(steps);
    const __m256i rampFirst = _mm256_set1_epi32(steps.rampFirst);
    const __m256i background = _mm256_set1_epi32(steps.background);
    // Four vectors of eight indices, packed to 32 bytes; the packs interleave the
    // 128-bit halves, which the final permute puts back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i largest = _mm256_setzero_si256();
    std::uint32_t i = 0;
    // Each pass handles 32 counts; fewer than 32 remaining go to IndexPlain after the loop.
    for (; i + 32 <= n; i += 32) {
        const auto* c = reinterpret_cast<const __m256i*>(counts + i);
        const __m256i c0 = _mm256_loadu_si256(c), c1 = _mm256_loadu_si256(c + 1);
        const __m256i c2 = _mm256_loadu_si256(c + 2), c3 = _mm256_loadu_si256(c + 3);
        // The unsigned max works on the raw, unbiased counts.
        largest = _mm256_max_epu32(largest, _mm256_max_epu32(_mm256_max_epu32(c0, c1), _mm256_max_epu32(c2, c3)));
        const __m256i a = Steps8(c0, t, rampFirst, background);
        const __m256i b = Steps8(c1, t, rampFirst, background);
        const __m256i d = Steps8(c2, t, rampFirst, background);
        const __m256i e = Steps8(c3, t, rampFirst, background);
        // The packs work within each 128-bit half, so the 32 bytes come out grouped by half rather
        // than by input vector.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(d, e));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices + i), _mm256_permutevar8x32_epi32(bytes, order));
    }
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), largest);
    _mm256_zeroupper(); // see VectorState.h
    // The tail's maximum joins the vector maximum; an empty tail adds 0.
    return std::max(*std::max_element(lanes, lanes + 8), IndexPlain(counts + i, indices + i, n - i, steps));
}

// AVX-512 holds all 32 thresholds in two registers, and one two-register permute picks
// each lane's candidate at every halving; masks take the unsigned compares and the tail.
__attribute__((target("avx512f"))) inline __m512i Steps16(__m512i count, __m512i low, __m512i high,
                                                           __m512i rampFirst, __m512i background)
{
    __m512i step = _mm512_setzero_si512();
    // Each halving moves a lane to step + half where the count reaches at[step + half]. The
    // candidate is at most 31, so the five-bit index of the two-register permute covers all 32
    // entries.
    for (int half = 16; half > 0; half /= 2) {
        const __m512i candidate = _mm512_add_epi32(step, _mm512_set1_epi32(half));
        const __m512i threshold = _mm512_permutex2var_epi32(low, candidate, high);
        step = _mm512_mask_mov_epi32(step, _mm512_cmpge_epu32_mask(count, threshold), candidate);
    }
    // The zeroing forms, whose inactive lanes are zero rather than undefined: GCC warns of
    // the plain forms' undefined source.
    const __m512i index = _mm512_add_epi32(_mm512_maskz_max_epi32(0xFFFF, step, _mm512_set1_epi32(1)), rampFirst);
    // Lanes with a count of 0 take background, as in StepIndexOf.
    const __mmask16 empty = _mm512_cmpeq_epi32_mask(count, _mm512_setzero_si512());
    return _mm512_mask_mov_epi32(index, empty, background);
}

__attribute__((target("avx512f"))) std::uint32_t IndexAvx512f(const std::uint32_t* counts, std::uint8_t* indices,
                                                               std::uint32_t n, const StepThresholds& steps)
{
    const __m512i low = _mm512_loadu_si512(steps.at.data());
    const __m512i high = _mm512_loadu_si512(steps.at.data() + 16);
    const __m512i rampFirst = _mm512_set1_epi32(steps.rampFirst);
    const __m512i background = _mm512_set1_epi32(steps.background);
    __m512i largest = _mm512_setzero_si512();
    std::uint32_t i = 0;
    // Full groups of 16 counts; each is narrowed to 16 index bytes by truncation.
    for (; i + 16 <= n; i += 16) {
        const __m512i count = _mm512_loadu_si512(counts + i);
        largest = _mm512_maskz_max_epu32(0xFFFF, largest, count);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i),
                         _mm512_maskz_cvtepi32_epi8(0xFFFF, Steps16(count, low, high, rampFirst, background)));
    }
    if (i < n) {
        // n - i lies between 1 and 15 here, so the shift cannot overflow.
        const __mmask16 lanes = static_cast<__mmask16>((1u << (n - i)) - 1);
        // Inactive lanes load as 0, which leaves the maximum unchanged. The masked store then
        // writes only the n - i real bytes.
        const __m512i count = _mm512_maskz_loadu_epi32(lanes, counts + i);
        largest = _mm512_maskz_max_epu32(0xFFFF, largest, count);
        _mm512_mask_cvtepi32_storeu_epi8(indices + i, lanes, Steps16(count, low, high, rampFirst, background));
    }
    alignas(64) std::uint32_t lanes[16];
    _mm512_store_si512(lanes, largest);
    const std::uint32_t result = *std::max_element(lanes, lanes + 16);
    // Runs after the last use of a 512-bit register; the result is already held in a scalar.
    _mm256_zeroupper(); // see VectorState.h
    return result;
}

#endif // PATH_CHOICE_X86

// Plain needs no processor feature and is listed first; each vector entry names the feature it
// requires.
constexpr Path<StepIndexPath, StepIndexFunction> kPaths[] = {
    {StepIndexPath::Plain, "Plain", &IndexPlain, ProcessorFeatures::None},
#ifdef PATH_CHOICE_X86
    {StepIndexPath::Avx2, "Avx2", &IndexAvx2, ProcessorFeatures::Avx2},
    {StepIndexPath::Avx512f, "Avx512f", &IndexAvx512f, ProcessorFeatures::Avx512f},
#endif
};

PathChoice<StepIndexPath, StepIndexFunction>& Paths()
{
    // A function-local static, so it is built on the first call and that initialisation is
    // thread-safe.
    static PathChoice<StepIndexPath, StepIndexFunction> paths("StepIndex", kPaths);
    return paths;
}

} // namespace

PathChoice<StepIndexPath, StepIndexFunction>& StepIndexPaths()
{
    return Paths();
}

std::uint32_t IndexByThresholds(const std::uint32_t* counts, std::uint8_t* indices, std::uint32_t n,
                                const StepThresholds& steps)
{
    // Current() is looked up on every call, so a path chosen through StepIndexPaths() applies from
    // the next row on.
    return Paths().Current().function(counts, indices, n, steps);
}
