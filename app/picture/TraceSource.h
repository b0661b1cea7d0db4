#pragma once

// Where the frames' traces come from, and what the figures are measured over: the
// windows of the Run's waveform, picked at random as the designed window picks them,
// or the next windows of an endless stream, one bit period apart, every unit interval
// overlaid as on a scope and each frame going on from the last. The statistics follow
// the traces: over the waveform's 701 instants for a Run, over every instant the stream
// has shown since it was last restarted.

#include "BitDecisions.h"
#include "ChannelSettings.h"
#include "EyeStatistics.h"
#include "RandomSources.h"
#include "Stream.h"
#include "Waveform.h"

#include <cstdint>
#include <memory>
#include <optional>

struct TTrace {
    const float* Samples;                // WindowSamples of them
    std::optional<int> WaveWindowStart; // where the window starts in the Run's waveform; none for a stream's
};

class TTraceSource {
public:
    static constexpr std::uint64_t DefaultSeed = 0x45594553u; // "EYES"

    // A Run's traces are windows of run, picked by draws from windows.
    TTraceSource(TWaveformView run, TRandomGen& windows) : run_(run), windows_(&windows) {}

    // The streams' generators are seeded from seed, the n-th stream made from seed and n.
    void SetSeed(std::uint64_t seed) { seed_ = seed; }

    // The traces now come from source on channel, which may have changed; for a Run, the
    // waveform was made anew from it. The statistics start again, and a stream is made
    // afresh on a changed channel.
    void Restart(const TChannel& channel, TSourceKind source);
    // The statistics start again; the traces go on.
    void ResetStatistics();

    TTrace Next();
    bool Streaming() const { return stream_ != nullptr; }
    // The samples of the Run's waveform, which its traces are windows of.
    const float* RunWaveform() const { return run_.Samples.data(); }
    const TEyeStatistics& Statistics() const { return statistics_; }
    // The Viterbi detector's bit decisions over the same instants.
    const TBitCount& ViterbiCount() const { return stream_ ? decisions_.Count() : runCount_; }
    // The noise-predictive detector's, its predictor made for the channel's noise.
    const TBitCount& NpCount() const { return stream_ ? npDecisions_->Count() : npRunCount_; }

private:
    TWaveformView run_;
    TRandomGen* windows_;
    std::uint64_t seed_ = DefaultSeed;
    std::uint64_t streamsMade_ = 0;
    std::unique_ptr<TStream> stream_;
    TEyeStatistics statistics_;
    TStreamDecisions decisions_;
    TBitCount runCount_;
    std::unique_ptr<TNpStreamDecisions> npDecisions_;
    TBitCount npRunCount_;
};
