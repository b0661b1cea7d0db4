#pragma once

// The stream's inner loops, each over a few hundred samples for every bit: a transition's
// response added on time, or blended between two rows of the delay table, and a noise
// value added through the noise's interpolation kernel. Each loop has a plain path, which
// defines the result, and on x86-64 paths for wider vectors that give the same floats to
// the last bit: the same products and sums in the same order, several samples at a time,
// never fused into one rounding. The fastest path this processor runs is used, picked on
// first use, unless another is chosen.

#include <vector>

// The vector paths need x86-64 and the GCC and Clang extensions that build a function for
// wider instruction sets and ask the processor for them.
#if defined(__x86_64__) && defined(__GNUC__)
#define CHANNEL_X86_PATHS 1
#endif

// Slowest to fastest.
enum class TStreamPath {
    Plain,
#ifdef CHANNEL_X86_PATHS
    Avx,
    Avx512,
#endif
};

// "Plain", "Avx", "Avx512": usable in test and benchmark names.
const char* StreamPathName(TStreamPath path);
// The paths this processor runs, Plain first.
const std::vector<TStreamPath>& SupportedStreamPaths();
// The path the loops take now.
TStreamPath ActiveStreamPath();
// For tests and benchmarks; false, and nothing changed, for a path this processor does
// not run.
bool UseStreamPath(TStreamPath path);

// out[j] += factor * shape[j], for j below count.
void AddMultiple(float* out, const float* shape, float factor, int count);
// out[j] += wBefore * before[j] + wAfter * after[j].
void AddBlend(float* out, const float* before, const float* after, float wBefore, float wAfter, int count);
// out[j] += value * shape[j], the product rounded to float once.
void AddScaled(float* out, const double* shape, double value, int count);

// The same through a given path, which must be one of SupportedStreamPaths(); any other
// throws std::invalid_argument rather than run instructions this processor lacks.
void AddMultipleWith(TStreamPath path, float* out, const float* shape, float factor, int count);
void AddBlendWith(TStreamPath path, float* out, const float* before, const float* after, float wBefore, float wAfter,
                  int count);
void AddScaledWith(TStreamPath path, float* out, const double* shape, double value, int count);
