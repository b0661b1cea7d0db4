#pragma once

// The Viterbi detector's decisions counted against the written bits: over the 701 bit
// instants of a Run's waveform, or over a stream as its instants come.
//
// The sample at a bit instant observes the detector's target (x[n] + x[n-1] - x[n-2] -
// x[n-3]) / 2 of the NRZ bits x: for instant n of a Run's waveform n is the bit of cell
// n - 9, for instant k of a stream the bit k + 1. The detector starts knowing the three
// bits before the first sample it is given, as a preamble would tell it.

#include "Stream.h"
#include "NpViterbi.h"
#include "Viterbi.h"
#include "Waveform.h"

#include <cstdint>
#include <span>

// The detector's errors come in events: a wrong decision puts the decided path on states
// other than the written ones, and it stays off them, however many of its bits happen to
// agree, until three decisions in a row are right, since the state is the last three bits.
// An event is a run of decisions from a wrong one up to the first three right ones in a
// row; its errors are the wrong decisions in it. Different events are near enough
// independent, the errors within one are not.
inline constexpr int EventEndsAfterRight = 3;

struct TBitCount {
    std::int64_t Bits = 0;
    std::int64_t Errors = 0;
    std::int64_t Events = 0;
    // Over the events, the square of each one's errors: the error count's variance.
    std::int64_t EventSquares = 0;
};

// Adds decisions to a count, one at a time, and tells them into events.
class TErrorEvents {
public:
    void Add(bool wrong, TBitCount& count);
    // The rest of an event under way is counted as an event of its own.
    void Split() { right_ = EventEndsAfterRight; }

private:
    // Right decisions in a row since the last wrong one, up to EventEndsAfterRight; the bits
    // before the first are known, so they count as right.
    int right_ = EventEndsAfterRight;
    // Errors so far in the latest event.
    std::int64_t errors_ = 0;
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
    // Decisions counted since the start or the last ResetCount; the detector goes on. An
    // event under way at ResetCount is counted again, as an event of the new count.
    const TBitCount& Count() const { return count_; }
    void ResetCount()
    {
        count_ = {};
        events_.Split();
    }

private:
    TViterbiDetector detector_;
    // The bit the next sample observes.
    std::int64_t nextBit_ = 0;
    bool started_ = false;
    TBitCount count_;
    TErrorEvents events_;
};

// The noise-predictive detector (NpViterbi.h) with the predictor taps given, over the
// instants EyeStatisticsOf measures, every bit decided; it knows the bits before the first
// sample as the Viterbi detector does, and not the samples before it.
TBitCount NpCountOf(const TWaveformView& waveform, std::span<const double> taps);

// The noise-predictive detector on a stream, counted as TStreamDecisions counts the
// Viterbi detector's.
class TNpStreamDecisions {
public:
    explicit TNpStreamDecisions(std::span<const double> taps) : detector_(taps) {}
    void Start(std::int64_t first);
    void Add(const TStream& stream, float sample);
    const TBitCount& Count() const { return count_; }
    void ResetCount()
    {
        count_ = {};
        events_.Split();
    }

private:
    TNpViterbiDetector detector_;
    std::int64_t nextBit_ = 0;
    bool started_ = false;
    TBitCount count_;
    TErrorEvents events_;
};
