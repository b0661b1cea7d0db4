#pragma once

// The persistence fade has several paths that produce the same bytes: the plain per-byte
// loop of RasterReference.h, which defines the result, and on x86-64 vector loops for the
// instruction sets such a processor may have. FadeBmp runs the path FadePaths() runs now
// (see PathChoice.h); the names let tests check every path against the plain one and let
// benchmarks compare them.

#include "PathChoice.h"
#include "RowTable.h"

#include <cstdint>

// Slowest to fastest: "Plain", "Sse2", "Avx2", "Avx512bw". On x86-64 Sse2 is always
// there, as every such processor has SSE2.
enum class FadePath {
    Plain,
#ifdef PATH_CHOICE_X86
    Sse2,
    Avx2,
    Avx512bw,
#endif
};

// FadeBmp's signature; every path runs the same run with the same result.
using FadeFunction = void (*)(RowTable rows, std::uint32_t rowCount, std::uint32_t rowLength);

// The fade's family ("Fade"): its paths' names, the ones this processor runs, the one
// FadeBmp runs now and the choice of another, for tests and benchmarks.
PathChoice<FadePath, FadeFunction>& FadePaths();
