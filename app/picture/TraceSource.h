#pragma once

// Where the frames' traces come from, and what the figures are measured over: the
// windows of the Run's waveform, picked at random as the window has always picked them,
// or the next windows of an endless stream, one bit period apart, every unit interval
// overlaid as on a scope and each frame going on from the last. The statistics follow
// the traces: over the waveform's 701 instants for a Run, over every instant the stream
// has shown since it was last restarted.

#include "BitDecisions.h"
#include "EyeStatistics.h"
#include "Stream.h"

#include <cstdint>
#include <memory>

struct TTrace {
    const float* Samples; // WindowSamples of them
    int WaveWindowStart;  // where the window starts in Wave; -1 for a stream's
};

class TTraceSource {
public:
    static constexpr std::uint64_t DefaultSeed = 0x45594553u; // "EYES"

    // The streams' generators are seeded from seed, the n-th stream made from seed and n.
    void SetSeed(std::uint64_t seed) { seed_ = seed; }

    // Wave was made anew, from the present channel, which may have changed: the statistics
    // start again, and a stream is made afresh on a changed channel.
    void Restart();
    // The statistics start again; the traces go on.
    void ResetStatistics();

    TTrace Next();
    bool Streaming() const { return stream_ != nullptr; }
    const TEyeStatistics& Statistics() const { return statistics_; }
    // The Viterbi detector's bit decisions over the same instants.
    const TBitCount& ViterbiCount() const { return stream_ ? decisions_.Count() : runCount_; }

private:
    std::uint64_t seed_ = DefaultSeed;
    std::uint64_t streamsMade_ = 0;
    std::unique_ptr<TStream> stream_;
    TEyeStatistics statistics_;
    TStreamDecisions decisions_;
    TBitCount runCount_;
};
