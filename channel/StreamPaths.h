#pragma once

// The stream's inner loops, each over a few hundred samples for every bit: a transition's
// response added on time, or blended between two rows of the delay table, and a noise
// value added through the noise's interpolation kernel; the loop that makes the delay
// table's rows, a thousand of them for every stream, and filters the noise to the detector. Each loop has a plain path, which
// defines the result, and on x86-64 paths for wider vectors that give the same floats to
// the last bit: the same products and sums in the same order, several samples at a time,
// never fused into one rounding. The loops take the path StreamPaths() runs now (see
// PathChoice.h).

#include "PathChoice.h"

// Slowest to fastest: "Plain", "Avx", "Avx512".
enum class TStreamPath {
    Plain,
#ifdef PATH_CHOICE_X86
    Avx,
    Avx512,
#endif
};

// One path's loops, with the signatures of the functions below.
struct TStreamLoops {
    void (*Multiple)(float* out, const float* shape, float factor, int count);
    void (*Blend)(float* out, const float* before, const float* after, float wBefore, float wAfter, int count);
    void (*Scaled)(float* out, const double* shape, double value, int count);
    void (*Tapped)(double* out, const double* shape, double tap, int count);
};

// The loops' family ("Stream"): its paths' names, the ones this processor runs, the one
// the functions below take now and the choice of another, for tests and benchmarks.
PathChoice<TStreamPath, TStreamLoops>& StreamPaths();

// out[j] += factor * shape[j], for j below count.
void AddMultiple(float* out, const float* shape, float factor, int count);
// out[j] += wBefore * before[j] + wAfter * after[j].
void AddBlend(float* out, const float* before, const float* after, float wBefore, float wAfter, int count);
// out[j] += value * shape[j], the product rounded to float once.
void AddScaled(float* out, const double* shape, double value, int count);
// out[j] += tap * shape[j], in double: one tap of the equaliser over a response, as the
// delay table's rows are made, or over white noise.
void AddTapped(double* out, const double* shape, double tap, int count);
