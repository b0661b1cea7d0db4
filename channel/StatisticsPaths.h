#pragma once

// The eye statistics' inner loop: the slicer's decision at each of an instant's phases,
// counted against the written level. The plain path decides each sample by SlicerLevel; on x86-64 an AVX2 path compares all the phases against the
// four thresholds at once, which gives the same count for every sample of magnitude below
// 2^31 (a stream's samples stay within a few units). The count takes the path
// StatisticsPaths() runs now (see PathChoice.h).

#include "PathChoice.h"

#include <algorithm>
#include <cstdint>

// The phases an instant is judged at (Phases of EyeStatistics.h).
inline constexpr int SlicerPhases = 11;

// The level the slicer decides for a sample: the nearest of -2..+2, a sample exactly
// halfway going to the level further from zero (TEyeStatistics::Decide).
inline int SlicerLevel(double sample)
{
    // Truncation of sample +- 0.5 in double: exact for every float, so that halfway values
    // go away from zero as std::lround would send them.
    const int nearest = static_cast<int>(sample + (sample < 0 ? -0.5 : 0.5));
    return std::clamp(nearest, -2, 2);
}

// Slowest to fastest: "Plain", "Avx2".
enum class TStatisticsPath {
    Plain,
#ifdef PATH_CHOICE_X86
    Avx2,
#endif
};

// errorsAt[p] += 1 for each phase p (0..SlicerPhases - 1) whose sample around[p] the slicer
// decides other than level.
using TCountSlicerErrors = void (*)(int level, const float* around, std::int64_t* errorsAt);

// The loop's family ("Statistics"), for tests and benchmarks as StreamPaths() is.
PathChoice<TStatisticsPath, TCountSlicerErrors>& StatisticsPaths();

void CountSlicerErrors(int level, const float* around, std::int64_t* errorsAt);
