#pragma once

// The persistence fade has several kernels that produce the same bytes: the plain
// per-byte loop of RasterReference.h, which defines the result, and vector loops for the
// instruction sets an x86-64 CPU may have. FadeBmp uses one kernel for the life of the
// process, the fastest this CPU runs, picked on its first call. The names below let
// tests check every kernel against the plain one and let benchmarks compare them.

#include "RowTable.h"

#include <cstdint>
#include <vector>

// Slowest to fastest.
enum class FadeKernel { Plain, Sse2, Avx2, Avx512bw };

// "Plain", "Sse2", "Avx2", "Avx512bw": usable in test and benchmark names.
const char* FadeKernelName(FadeKernel kernel);

// The kernels this CPU (and its operating system) can run, slowest to fastest. Plain and
// Sse2 are always there: every x86-64 CPU has SSE2.
std::vector<FadeKernel> SupportedFadeKernels();

// The kernel FadeBmp runs now: Plain while plain paths are forced, otherwise the last of
// SupportedFadeKernels().
FadeKernel ActiveFadeKernel();

// FadeBmp through the given kernel, with the same run and result. The kernel must be one
// of SupportedFadeKernels(); any other throws std::invalid_argument rather than running
// instructions this CPU lacks.
void FadeBmpWith(FadeKernel kernel, RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength);

// While forced, every primitive with a vectorised fast path (today only FadeBmp) runs its
// plain per-pixel version instead, to rule the fast paths out when chasing a wrong
// picture. Off again returns to the kernels chosen from the CPU.
void ForcePlainPaths(bool force);
