#pragma once

// The Viterbi detector's add-compare-select over a run of samples. The plain path, which
// defines the result, works on the trellis as two halves in the compiler's generic
// vectors; on x86-64 an AVX2 path works on all eight states at once and gives the same
// metrics, survivors and decisions to the last bit. The detector takes the path
// ViterbiPaths() runs now (see PathChoice.h).

#include "PathChoice.h"

#include <cstddef>
#include <cstdint>

// Slowest to fastest: "Plain", "Avx2".
enum class TViterbiPath {
    Plain,
#ifdef PATH_CHOICE_X86
    Avx2,
#endif
};

// Advances the trellis, metric[8] and survivor[8] as TViterbiDetector holds them, through
// count samples from best (the state whose survivor gives the decisions); writes the
// decision of each sample on the bit depth periods before it (-1 or +1, depth below 64)
// into decided[i] (none if decided is null) and returns the best state after the last.
using TViterbiRun = int (*)(float* metric, std::uint64_t* survivor, int best, const float* samples, std::size_t count,
                            std::int8_t* decided, int depth);

// The family ("Viterbi"), for tests and benchmarks as StreamPaths() is.
PathChoice<TViterbiPath, TViterbiRun>& ViterbiPaths();

// The same through the path run now.
int RunViterbi(float* metric, std::uint64_t* survivor, int best, const float* samples, std::size_t count,
               std::int8_t* decided, int depth);
