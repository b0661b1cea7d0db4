#include "BitDecisions.h"
#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "ErrorRate.h"
#include "EyeStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

const TChannelSettings NoiseFree[] = {
    {},
    {TChannelKind::Lorentzian, 1.0, {}, 0},
    {TChannelKind::Lorentzian, 3.5, {}, 0},
};

// Without noise the detector decides every written bit of a long stream right, on either
// channel (the Lorentzian's residual interference included), whatever blocks the stream
// was made in.
TEST(BitDecisionsTest, NoiseFreeStreamsAreDecidedWithoutAnError)
{
    for (const TChannelSettings& settings : NoiseFree) {
        SCOPED_TRACE(DescribeChannel(settings));
        for (const int block : {1, 64, 1000}) {
            TStream stream(TChannel(settings), 21, block);
            TStreamDecisions decisions;
            decisions.Start(stream.NextWindowIndex());
            for (int n = 0; n < 50000; ++n)
                decisions.Add(stream, stream.NextWindow()[SamplesPerBit / 2]);
            EXPECT_EQ(decisions.Count().Bits, 50000 - TViterbiDetector::Depth);
            EXPECT_EQ(decisions.Count().Errors, 0) << "blocks of " << block;
        }
    }
}

using BitDecisionsRunTest = ChannelStartupTest;

// The same over a Run's waveform: its 701 measured instants, each bit decided.
TEST_F(BitDecisionsRunTest, NoiseFreeWaveformsAreDecidedWithoutAnError)
{
    for (const TChannelSettings& settings : NoiseFree) {
        SCOPED_TRACE(DescribeChannel(settings));
        SynthWave(TChannel(settings));
        const TBitCount count = ViterbiCountOf(WaveView());
        EXPECT_EQ(count.Bits, 701);
        EXPECT_EQ(count.Errors, 0);
    }
}

// With noise the detector beats the slicer on the same samples, as it should by some
// 5 dB: at 16 dB on the ideal channel, about 0.004 against 0.107.
TEST(BitDecisionsTest, OnANoisyStreamTheDetectorBeatsTheSlicer)
{
    TStream stream(TChannel({TChannelKind::IdealEpr4, 2.5, 16.0, 0}), 8);
    TStreamDecisions decisions;
    decisions.Start(stream.NextWindowIndex());
    std::int64_t slicerErrors = 0;
    constexpr int Instants = 100000;
    for (int n = 0; n < Instants; ++n) {
        const std::int64_t k = stream.NextWindowIndex();
        const float sample = stream.NextWindow()[SamplesPerBit / 2];
        slicerErrors += TEyeStatistics::Decide(sample) != stream.LevelAt(k);
        decisions.Add(stream, sample);
    }
    const double slicer = static_cast<double>(slicerErrors) / Instants;
    const double viterbi = static_cast<double>(decisions.Count().Errors) / static_cast<double>(decisions.Count().Bits);
    EXPECT_NEAR(slicer, 0.107, 0.005);
    EXPECT_GT(viterbi, 0.002);
    EXPECT_LT(viterbi, 0.007);
}

// Errors closer than three right decisions are one event; each event's errors squared add
// up to the count's variance. "x" a wrong decision, "." a right one.
TEST(BitDecisionsTest, ErrorsAreToldIntoEventsByTheRightDecisionsBetween)
{
    struct TCase {
        const char* Decisions;
        std::int64_t Events, Squares;
    };
    const TCase table[] = {
        {"", 0, 0},
        {"....", 0, 0},
        {"x", 1, 1},
        {"x..x", 1, 4},
        {"x...x", 2, 2},
        {"x.x..x...x", 2, 3 * 3 + 1},
        {"xx...x.x...xxxx", 3, 2 * 2 + 2 * 2 + 4 * 4},
    };
    for (const TCase& row : table) {
        TBitCount count;
        TErrorEvents events;
        const std::string decisions = row.Decisions;
        for (const char c : decisions)
            events.Add(c == 'x', count);
        EXPECT_EQ(count.Bits, static_cast<std::int64_t>(decisions.size())) << decisions;
        EXPECT_EQ(count.Errors, std::count(decisions.begin(), decisions.end(), 'x')) << decisions;
        EXPECT_EQ(count.Events, row.Events) << decisions;
        EXPECT_EQ(count.EventSquares, row.Squares) << decisions;
    }
}

// The samples of a noisy stream and the bits they decide, as the written bits say.
struct TNoisyStream {
    std::vector<float> Samples;
    std::vector<int> Written;
    int Known[3];
};

TNoisyStream NoisyStream(double snrDb, std::uint64_t seed, int instants)
{
    TStream stream(TChannel({TChannelKind::IdealEpr4, 2.5, snrDb, 0}), seed);
    TNoisyStream noisy;
    const std::int64_t first = stream.NextWindowIndex() + 1;
    for (int back = 1; back <= 3; ++back)
        noisy.Known[back - 1] = stream.WrittenBit(first - back);
    for (int n = 0; n < instants; ++n) {
        noisy.Samples.push_back(stream.NextWindow()[SamplesPerBit / 2]);
        noisy.Written.push_back(stream.WrittenBit(first + n));
    }
    return noisy;
}

// An event that spans the seam of two blocks of decisions is one event: the detector's
// decisions in blocks of any size, told into events as they come, count as those of the
// whole stream told at once, and as the stream's own count, whatever blocks it was made in.
TEST(BitDecisionsTest, EventsAcrossBlockSeamsAreCountedOnce)
{
    constexpr int Instants = 20000;
    const TNoisyStream noisy = NoisyStream(14.0, 5, Instants);

    // The reference: every decision first, then the events from the positions of the errors.
    TViterbiDetector whole;
    whole.ResetKnowing(noisy.Known[0], noisy.Known[1], noisy.Known[2]);
    std::vector<std::int8_t> decided(Instants + TViterbiDetector::Depth);
    const std::size_t made = whole.Push(noisy.Samples, decided);
    TBitCount reference;
    std::int64_t lastWrong = -EventEndsAfterRight - 1, inEvent = 0;
    for (std::size_t i = 0; i < made; ++i) {
        ++reference.Bits;
        if (decided[i] == noisy.Written[i])
            continue;
        ++reference.Errors;
        if (static_cast<std::int64_t>(i) - lastWrong > EventEndsAfterRight) {
            reference.EventSquares += inEvent * inEvent;
            ++reference.Events;
            inEvent = 0;
        }
        ++inEvent;
        lastWrong = static_cast<std::int64_t>(i);
    }
    reference.EventSquares += inEvent * inEvent;
    ASSERT_GT(reference.Events, 20);
    ASSERT_GT(reference.Errors, reference.Events);

    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{50}, std::size_t{999}}) {
        TViterbiDetector detector;
        detector.ResetKnowing(noisy.Known[0], noisy.Known[1], noisy.Known[2]);
        TBitCount count;
        TErrorEvents events;
        std::vector<std::int8_t> out(block);
        std::size_t bit = 0;
        for (std::size_t at = 0; at < noisy.Samples.size(); at += block) {
            const std::size_t size = std::min(block, noisy.Samples.size() - at);
            const std::size_t got = detector.Push(std::span(noisy.Samples).subspan(at, size), out);
            for (std::size_t i = 0; i < got; ++i, ++bit)
                events.Add(out[i] != noisy.Written[bit], count);
        }
        EXPECT_EQ(count.Bits, reference.Bits) << "blocks of " << block;
        EXPECT_EQ(count.Errors, reference.Errors) << "blocks of " << block;
        EXPECT_EQ(count.Events, reference.Events) << "blocks of " << block;
        EXPECT_EQ(count.EventSquares, reference.EventSquares) << "blocks of " << block;
    }
    for (const int block : {1, 64, 1000}) {
        TStream stream(TChannel({TChannelKind::IdealEpr4, 2.5, 14.0, 0}), 5, block);
        TStreamDecisions decisions;
        decisions.Start(stream.NextWindowIndex());
        for (int n = 0; n < Instants; ++n)
            decisions.Add(stream, stream.NextWindow()[SamplesPerBit / 2]);
        EXPECT_EQ(decisions.Count().Errors, reference.Errors) << "stream blocks of " << block;
        EXPECT_EQ(decisions.Count().Events, reference.Events) << "stream blocks of " << block;
        EXPECT_EQ(decisions.Count().EventSquares, reference.EventSquares) << "stream blocks of " << block;
    }
}

// A count started afresh in the middle of an event holds the rest of it as an event of its
// own: read and reset after every decision, each error is an event of its count, and the
// errors add up to those of the whole stream.
TEST(BitDecisionsTest, ACountResetInsideAnEventHoldsItsRestAsAnEvent)
{
    TStream stream(TChannel({TChannelKind::IdealEpr4, 2.5, 14.0, 0}), 5);
    TStream same(TChannel({TChannelKind::IdealEpr4, 2.5, 14.0, 0}), 5);
    TStreamDecisions piecewise, whole;
    piecewise.Start(stream.NextWindowIndex());
    whole.Start(same.NextWindowIndex());
    std::int64_t errors = 0, events = 0;
    for (int n = 0; n < 20000; ++n) {
        piecewise.Add(stream, stream.NextWindow()[SamplesPerBit / 2]);
        whole.Add(same, same.NextWindow()[SamplesPerBit / 2]);
        const TBitCount& count = piecewise.Count();
        ASSERT_EQ(count.Events, count.Errors) << "at " << n;
        ASSERT_EQ(count.EventSquares, count.Errors) << "at " << n;
        errors += count.Errors;
        events += count.Events;
        piecewise.ResetCount();
    }
    EXPECT_EQ(errors, whole.Count().Errors);
    EXPECT_GT(events, whole.Count().Events);
}

// The interval of errors in events holds for the detector's bursts: over 40 seeds at 16 dB
// it covers the rate of all of them together at least 36 times, as a 95 % interval should
// (the interval of independent errors, too narrow for bursts, falls short of that here).
TEST(BitDecisionsTest, TheEventIntervalCoversThePooledRate)
{
    constexpr int Seeds = 40, Instants = 60000;
    std::vector<TBitCount> counts;
    TBitCount pooled;
    for (int seed = 1; seed <= Seeds; ++seed) {
        TStream stream(TChannel({TChannelKind::IdealEpr4, 2.5, 16.0, 0}), 1000 + seed, 1024);
        TStreamDecisions decisions;
        decisions.Start(stream.NextWindowIndex());
        for (int n = 0; n < Instants; ++n)
            decisions.Add(stream, stream.NextWindow()[SamplesPerBit / 2]);
        counts.push_back(decisions.Count());
        pooled.Bits += counts.back().Bits;
        pooled.Errors += counts.back().Errors;
    }
    const double rate = static_cast<double>(pooled.Errors) / static_cast<double>(pooled.Bits);
    int covered = 0, coveredAsIndependent = 0;
    for (const TBitCount& count : counts) {
        const auto errors = static_cast<std::uint64_t>(count.Errors), bits = static_cast<std::uint64_t>(count.Bits);
        const TErrorRateInterval events =
            EventErrorRateInterval(errors, bits, static_cast<std::uint64_t>(count.EventSquares));
        const TErrorRateInterval independent = ErrorRateInterval(errors, bits);
        covered += events.Lower <= rate && rate <= events.Upper;
        coveredAsIndependent += independent.Lower <= rate && rate <= independent.Upper;
    }
    EXPECT_GE(covered, 36) << "the independent errors' interval covers " << coveredAsIndependent;
    EXPECT_LT(coveredAsIndependent, 36);
}

} // namespace
