#include "LorentzianResponse.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

const TChannelSettings NoisyJitteredIdeal = {TChannelKind::IdealEpr4, 2.5, 20.0, 10};
const TChannelSettings NoisyJitteredLorentzian = {TChannelKind::Lorentzian, 3.5, 10.0, 20};

std::vector<float> Windows(TStream& stream, int count)
{
    std::vector<float> samples;
    for (int w = 0; w < count; ++w) {
        const float* window = stream.NextWindow();
        samples.insert(samples.end(), window, window + WindowSamples);
    }
    return samples;
}

// Synthesised a bit at a time, in blocks of 7 or 64, or all 6000 bits in one go: the same
// samples to the last bit, so no block seam shows.
TEST(StreamTest, IsOneLongSynthesisHoweverItIsCutIntoBlocks)
{
    for (const TChannelSettings& settings : {NoisyJitteredIdeal, NoisyJitteredLorentzian}) {
        SCOPED_TRACE(DescribeChannel(settings));
        const TChannel channel(settings);
        TStream whole(channel, 7, 6000);
        const std::vector<float> reference = Windows(whole, 5000);
        for (const int block : {1, 7, 64}) {
            TStream pieces(channel, 7, block);
            ASSERT_EQ(Windows(pieces, 5000), reference) << "blocks of " << block;
        }
    }
}

// The signal against the channel's own response worked out for every transition at its
// delay, summed here: without noise, jitter included, within the delay table's
// interpolation.
TEST(StreamTest, CarriesEveryTransitionsResponseAtItsDelay)
{
    for (TChannelSettings settings : {NoisyJitteredIdeal, NoisyJitteredLorentzian}) {
        settings.SnrDb.reset();
        SCOPED_TRACE(DescribeChannel(settings));
        const TChannel channel(settings);
        const TTableSpan span = channel.TableSpan();
        TStream stream(channel, 11);
        // Each bit's response is worked out once, for all the windows it reaches.
        std::map<std::int64_t, std::vector<double>> responses;
        const auto responseOf = [&](std::int64_t bit) -> const std::vector<double>& {
            auto [at, made] = responses.try_emplace(bit, static_cast<std::size_t>(span.Length));
            if (made)
                channel.ResponseDelayedBy(stream.DelayAt(bit), at->second);
            return at->second;
        };
        double worst = 0;
        for (int w = 0; w < 300; ++w) {
            const std::int64_t k = stream.NextWindowIndex();
            const float* window = stream.NextWindow();
            for (int s = 0; s < WindowSamples; ++s) {
                const std::int64_t sample = SamplesPerBit * k + s;
                double expected = 0;
                // Bit n's transition lies at sample 10 n + 5; its table starts centre earlier.
                for (std::int64_t bit = k - 25; bit <= k + 25; ++bit) {
                    const std::int64_t j = sample - (SamplesPerBit * bit + 5 - span.Centre);
                    if (stream.TransitionAt(bit) == 0 || j < 0 || j >= span.Length)
                        continue;
                    expected += stream.TransitionAt(bit) * responseOf(bit)[static_cast<std::size_t>(j)];
                }
                worst = std::max(worst, std::abs(window[s] - expected));
            }
        }
        EXPECT_LT(worst, 1e-4);
    }
}

// Without noise or jitter the ideal channel's samples at the bit instants are its levels,
// which follow from the written bits: (x(n + 1) + x(n) - x(n - 1) - x(n - 2)) / 2.
TEST(StreamTest, IdealInstantsAreTheLevelsOfTheWrittenBits)
{
    TStream stream(TChannel{}, 3);
    int levelsSeen[5] = {};
    for (int w = 0; w < 2000; ++w) {
        const std::int64_t k = stream.NextWindowIndex();
        const float* window = stream.NextWindow();
        const int level = (stream.WrittenBit(k + 1) + stream.WrittenBit(k) - stream.WrittenBit(k - 1) -
                           stream.WrittenBit(k - 2)) / 2;
        ASSERT_EQ(stream.LevelAt(k), level) << k;
        ASSERT_NEAR(window[5], level, 1e-5) << k;
        ++levelsSeen[level + 2];
    }
    for (int count : levelsSeen)
        EXPECT_GT(count, 100) << "every level comes";
}

// Noise and jitter draw from their own sources: with them on the bits are the same, and
// the noise alone (noisy less clean) has the deviation asked for at the instants: 2 x
// 10^(-SNR/20) for the ideal channel, that times the equaliser's gain for the Lorentzian.
TEST(StreamTest, NoiseHasItsDeviationAndLeavesTheBitsAlone)
{
    struct TCase {
        TChannelSettings Settings;
        double Sigma;
    };
    const TCase table[] = {
        {{TChannelKind::IdealEpr4, 2.5, 20.0, 0}, 0.2},
        {{TChannelKind::Lorentzian, 2.5, 20.0, 0}, 0.1 * DesignEqualiser(2.5).NoiseGain},
    };
    for (const TCase& row : table) {
        SCOPED_TRACE(DescribeChannel(row.Settings));
        TChannelSettings quiet = row.Settings;
        quiet.SnrDb.reset();
        TStream noisy(TChannel(row.Settings), 5), clean(TChannel(quiet), 5);
        double sum = 0, sumOfSquares = 0;
        constexpr int Instants = 20000;
        for (int w = 0; w < Instants; ++w) {
            const std::int64_t k = noisy.NextWindowIndex();
            const double noise = noisy.NextWindow()[5] - clean.NextWindow()[5];
            ASSERT_EQ(noisy.WrittenBit(k), clean.WrittenBit(k));
            sum += noise;
            sumOfSquares += noise * noise;
        }
        EXPECT_NEAR(sum / Instants, 0, 0.05 * row.Sigma);
        EXPECT_NEAR(std::sqrt(sumOfSquares / Instants), row.Sigma, 0.03 * row.Sigma);
    }
}

// The same seed gives the same stream, another seed another one.
TEST(StreamTest, TheSeedDecides)
{
    const TChannel channel(NoisyJitteredIdeal);
    TStream first(channel, 1), again(channel, 1), other(channel, 2);
    const std::vector<float> samples = Windows(first, 300);
    EXPECT_EQ(Windows(again, 300), samples);
    EXPECT_NE(Windows(other, 300), samples);
}

} // namespace
