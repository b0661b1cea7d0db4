#include "BitDecisions.h"
#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "EyeStatistics.h"

#include <gtest/gtest.h>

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

} // namespace
