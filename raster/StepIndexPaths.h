#pragma once

// The density display's colour-index pass: each 32-bit count of a row becomes the palette
// index of the ramp step its count reaches, by 31 ascending thresholds. The plain loop
// defines the result; on x86-64 vector paths search the thresholds for 8 or 16 counts at
// once and give the same bytes. IndexByThresholds runs the path StepIndexPaths() runs now
// (see PathChoice.h).

#include "PathChoice.h"

#include <array>
#include <cstdint>

// Entry s (1 to 31) is the smallest count that reaches step s, ascending (equal entries
// allowed); entry 0 is unused. A count of 0 is shown at Background; any other at
// RampFirst + the number of entries from 1 that it reaches, at least RampFirst + 1.
struct StepThresholds {
    std::array<std::uint32_t, 32> at{};
    std::uint8_t rampFirst = 0;
    std::uint8_t background = 0;
};

// The index of one count, by five halvings of the thresholds: what every path gives.
int StepIndexOf(std::uint32_t count, const StepThresholds& steps);

enum class StepIndexPath {
    Plain,
#ifdef PATH_CHOICE_X86
    Avx2,
    Avx512f,
#endif
};

// IndexByThresholds's signature: n counts to n indices; returns the largest of the counts
// (0 for none), which a caller would otherwise look for in a pass of its own.
using StepIndexFunction = std::uint32_t (*)(const std::uint32_t* counts, std::uint8_t* indices, std::uint32_t n,
                                   const StepThresholds& steps);

// The family ("StepIndex"), for tests and benchmarks.
PathChoice<StepIndexPath, StepIndexFunction>& StepIndexPaths();

std::uint32_t IndexByThresholds(const std::uint32_t* counts, std::uint8_t* indices, std::uint32_t n,
                       const StepThresholds& steps);
