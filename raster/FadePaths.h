#pragma once

// The persistence fade has several kernels that produce the same bytes: the plain
// per-byte loop of RasterReference.h, which defines the result, and on x86-64 vector
// loops for the instruction sets such a CPU may have. FadeBmp runs one kernel at a time:
// the fastest this CPU runs, picked on its first call, unless another is asked for. The
// names below let tests check every kernel against the plain one and let benchmarks
// compare them. (The palette conversion in platform/ picks its paths the same way.)

#include "RowTable.h"

#include <cstdint>
#include <vector>

// The vector kernels need x86-64 and the GCC and Clang extensions that build a function
// for wider instruction sets and ask the CPU for them. Anywhere else only the plain
// kernel is built.
#if defined(__x86_64__) && defined(__GNUC__)
#define RASTER_X86_KERNELS 1
#endif

// Slowest to fastest.
enum class FadeKernel {
    Plain,
#ifdef RASTER_X86_KERNELS
    Sse2,
    Avx2,
    Avx512bw,
#endif
};

// "Plain", "Sse2", "Avx2", "Avx512bw": usable in test and benchmark names.
const char* FadeKernelName(FadeKernel kernel);

// The kernels this CPU (and its operating system) can run, slowest to fastest: Plain
// first, and on x86-64 always Sse2 too, since every x86-64 CPU has SSE2.
const std::vector<FadeKernel>& SupportedFadeKernels();

// The kernel FadeBmp runs now: Plain while plain paths are forced, otherwise the last
// one UseFadeKernel was given, or the last of SupportedFadeKernels() if it was never called.
FadeKernel ActiveFadeKernel();

// Makes FadeBmp run the given kernel, for tests and benchmarks. A kernel this CPU cannot
// run is refused with false and changes nothing.
bool UseFadeKernel(FadeKernel kernel);

// FadeBmp through the given kernel, with the same run and result. The kernel must be one
// of SupportedFadeKernels(); any other throws std::invalid_argument rather than running
// instructions this CPU lacks.
void FadeBmpWith(FadeKernel kernel, RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength);

// While forced, every primitive with a vectorised fast path (today only FadeBmp) runs its
// plain per-pixel version instead, to rule the fast paths out when chasing a wrong
// picture. Off again returns to the kernel chosen before.
void ForcePlainPaths(bool force);
