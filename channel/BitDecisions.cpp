#include "BitDecisions.h"

#include "EyeMeasurement.h"

#include <array>
#include <span>
#include <vector>

// Each error of an event adds 2 k + 1 to the squares, k the errors before it in the event,
// so that the sum is the square of the event's errors whenever the count is read.
void TErrorEvents::Add(bool wrong, TBitCount& count)
{
    ++count.Bits;
    if (!wrong) {
        right_ += right_ < EventEndsAfterRight;
        return;
    }
    if (right_ >= EventEndsAfterRight) {
        ++count.Events;
        errors_ = 0;
    }
    ++count.Errors;
    count.EventSquares += 2 * errors_ + 1;
    ++errors_;
    right_ = 0;
}

namespace {

// What a detector is judged by over the instants EyeStatisticsOf measures: the written
// bits and the samples at the instants.
class TMeasuredInstants {
public:
    explicit TMeasuredInstants(const TWaveformView& waveform) : bits_(TransitionCells), samples_(MeasuredInstants)
    {
        // The written bits, from the transitions: the medium is magnetised one way before
        // the first cell, and each transition turns it.
        int level = -1;
        for (int cell = 0; cell < TransitionCells; ++cell) {
            level += 2 * waveform.Transitions[static_cast<std::size_t>(cell)];
            bits_[static_cast<std::size_t>(cell)] = level;
        }
        for (int i = 0; i < MeasuredInstants; ++i)
            samples_[static_cast<std::size_t>(i)] =
                waveform.Samples[static_cast<std::size_t>(SamplesPerBit * (FirstMeasuredCell + i) + SamplesPerBit / 2)];
    }

    // The bit the first sample observes, as the detectors decide it.
    static constexpr int FirstBit = FirstMeasuredCell - BitBehindInstant;
    // The written bit of cell, -1 before the first.
    int Bit(int cell) const { return cell < 0 ? -1 : bits_[static_cast<std::size_t>(cell)]; }
    std::span<const float> Samples() const { return samples_; }

    // The decisions from FirstBit on, counted against the written bits.
    TBitCount Count(std::span<const std::int8_t> decided) const
    {
        TBitCount result;
        TErrorEvents events;
        for (std::size_t i = 0; i < decided.size(); ++i)
            events.Add(decided[i] != Bit(FirstBit + static_cast<int>(i)), result);
        return result;
    }

private:
    std::vector<int> bits_;
    std::vector<float> samples_;
};

} // namespace

TBitCount ViterbiCountOf(const TWaveformView& waveform)
{
    const TMeasuredInstants instants(waveform);
    const int firstBit = TMeasuredInstants::FirstBit;
    TViterbiDetector detector;
    detector.ResetKnowing(instants.Bit(firstBit - 1), instants.Bit(firstBit - 2), instants.Bit(firstBit - 3));
    std::vector<std::int8_t> decided(MeasuredInstants + TViterbiDetector::Depth);
    std::size_t count = detector.Push(instants.Samples(), decided);
    count += detector.Flush(std::span(decided).subspan(count));
    return instants.Count(std::span(decided).first(count));
}

void TStreamDecisions::Start(std::int64_t first)
{
    nextBit_ = first + 1;
    started_ = false;
    events_ = {};
}

// Each decision is checked against the bit the stream wrote Depth bits back, which its ring
// must still hold.
static_assert(TViterbiDetector::Depth < TStream::BitsKept, "the stream keeps too few bits for the detector's delay");

void TStreamDecisions::Add(const TStream& stream, float sample)
{
    // The bits before the first are known once the stream has made them, as its first
    // window is taken.
    if (!started_) {
        detector_.ResetKnowing(stream.WrittenBit(nextBit_ - 1), stream.WrittenBit(nextBit_ - 2),
                               stream.WrittenBit(nextBit_ - 3));
        started_ = true;
    }
    if (const std::optional<int> decided = detector_.Push(sample))
        events_.Add(*decided != stream.WrittenBit(nextBit_ - TViterbiDetector::Depth), count_);
    ++nextBit_;
}

TBitCount NpCountOf(const TWaveformView& waveform, std::span<const double> taps)
{
    const TMeasuredInstants instants(waveform);
    TNpViterbiDetector detector(taps);
    std::vector<int> known(static_cast<std::size_t>(detector.StateBits()));
    for (std::size_t k = 0; k < known.size(); ++k)
        known[k] = instants.Bit(TMeasuredInstants::FirstBit - 1 - static_cast<int>(k));
    detector.ResetKnowing(known);
    std::vector<std::int8_t> decided(MeasuredInstants + TNpViterbiDetector::MaxDepth);
    std::size_t count = detector.Push(instants.Samples(), decided);
    count += detector.Flush(std::span(decided).subspan(count));
    return instants.Count(std::span(decided).first(count));
}

void TNpStreamDecisions::Start(std::int64_t first)
{
    nextBit_ = first + 1;
    started_ = false;
    events_ = {};
}

static_assert(TNpViterbiDetector::DefaultDepth + 3 + TNpViterbiDetector::MaxTaps < TStream::BitsKept,
              "the stream keeps too few bits for the noise-predictive detector's delay");

void TNpStreamDecisions::Add(const TStream& stream, float sample)
{
    if (!started_) {
        std::vector<int> known(static_cast<std::size_t>(detector_.StateBits()));
        for (std::size_t k = 0; k < known.size(); ++k)
            known[k] = stream.WrittenBit(nextBit_ - 1 - static_cast<std::int64_t>(k));
        detector_.ResetKnowing(known);
        started_ = true;
    }
    if (const std::optional<int> decided = detector_.Push(sample))
        events_.Add(*decided != stream.WrittenBit(nextBit_ - detector_.Depth()), count_);
    ++nextBit_;
}
