#pragma once

// The Viterbi detector's decisions counted against the written bits: over the 701 bit
// instants of a Run's waveform, or over a stream as its instants come.
//
// The sample at a bit instant observes the detector's target (x[n] + x[n-1] - x[n-2] -
// x[n-3]) / 2 of the NRZ bits x: for instant n of a Run's waveform n is the bit of cell
// n - 9, for instant k of a stream the bit k + 1. The detector starts knowing the three
// bits before the first sample it is given, as a preamble would tell it.

#include "Stream.h"
#include "Viterbi.h"
#include "Waveform.h"

#include <cstdint>

struct TBitCount {
    std::int64_t Bits = 0;
    std::int64_t Errors = 0;
};

// The detector over the instants EyeStatisticsOf measures, every bit decided.
TBitCount ViterbiCountOf(const TWaveformView& waveform);

// The detector on a stream, given the samples of its instants one after the other.
class TStreamDecisions {
public:
    // The next sample given is that of instant first.
    void Start(std::int64_t first);
    // The sample at the next instant; the stream must not have moved more than a few
    // windows past it.
    void Add(const TStream& stream, float sample);
    // Decisions counted since the start or the last ResetCount; the detector goes on.
    const TBitCount& Count() const { return count_; }
    void ResetCount() { count_ = {}; }

private:
    TViterbiDetector detector_;
    // The bit the next sample observes.
    std::int64_t nextBit_ = 0;
    bool started_ = false;
    TBitCount count_;
};
