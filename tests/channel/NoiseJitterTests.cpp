#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "LorentzianResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;

TChannelSettings Ideal(std::optional<double> snrDb = {}, double jitterPercent = 0)
{
    return {TChannelKind::IdealEpr4, 2.5, snrDb, jitterPercent};
}

TChannelSettings Lorentzian(double density, std::optional<double> snrDb = {}, double jitterPercent = 0)
{
    return {TChannelKind::Lorentzian, density, snrDb, jitterPercent};
}

// The waveform the settings give from RandomGen seed `seed`, the noise generator going
// on from where it is.
std::vector<float> Synthesised(const TChannelSettings& settings, std::uint32_t seed)
{
    RandomGen.Seed(seed);
    SynthWave(TChannel(settings));
    return {std::begin(Wave), std::end(Wave)};
}

double Sinc(double x)
{
    return x == 0 ? 1.0 : std::sin(Pi * x) / (Pi * x);
}

using NoiseJitterTest = ChannelStartupTest;

// Noise alone: the noisy waveform less the noiseless one from the same transitions.
// At the bit instants its deviation is the one asked for (at the head and through
// the equaliser for the Lorentzian channel); halfway between them the ideal channel's
// white noise, interpolated by the sinc, keeps it, where a straight line between the
// instants would leave only 0.71 of it.
TEST_F(NoiseJitterTest, NoiseHasItsDeviation)
{
    struct TCase {
        TChannelSettings Settings;
        double Sigma;
        bool Halfway;
    };
    const TCase table[] = {
        {Ideal(20.0), 2 * 0.1, true},
        {Ideal(35.0), 2 * std::pow(10.0, -35.0 / 20), true},
        {Lorentzian(1.5, 20.0), 0.1 * DesignEqualiser(1.5).NoiseGain, false},
        {Lorentzian(3.5, 30.0), std::pow(10.0, -30.0 / 20) * DesignEqualiser(3.5).NoiseGain, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(DescribeChannel(row.Settings));
        TChannelSettings noiseless = row.Settings;
        noiseless.SnrDb.reset();
        double atInstants = 0, halfway = 0;
        int count = 0;
        for (std::uint32_t run = 1; run <= 3; ++run) {
            const std::vector<float> clean = Synthesised(noiseless, run);
            const std::vector<float> noisy = Synthesised(row.Settings, run);
            for (int s = 205; s <= 7205; s += SamplesPerBit, ++count) {
                atInstants += std::pow(noisy[s] - clean[s], 2);
                halfway += std::pow(noisy[s - 5] - clean[s - 5], 2);
            }
        }
        EXPECT_NEAR(std::sqrt(atInstants / count), row.Sigma, 0.1 * row.Sigma);
        if (row.Halfway) {
            EXPECT_NEAR(std::sqrt(halfway / count), row.Sigma, 0.1 * row.Sigma);
        }
    }
}

// The delayed response against the channel's h written out here: the sinc sum for
// the ideal channel, the equalised Lorentzian for the other; the delays include
// those that put a table instant on h's removable singularities (+-0.5).
TEST_F(NoiseJitterTest, DelayedResponseIsTheResponseAtShiftedTimes)
{
    const double delays[] = {0, 0.013, -0.2, 0.37, 0.5, -0.5};
    for (const auto& settings : {Ideal(), Lorentzian(1.0), Lorentzian(3.5)}) {
        SCOPED_TRACE(DescribeChannel(settings));
        const TChannel channel(settings);
        const std::array<float, PulseLength> pulse = PulseOf(channel);
        const TEqualiser* equaliser = channel.FittedEqualiser();
        const auto h = [&](double t) {
            if (settings.Kind == TChannelKind::IdealEpr4)
                return Sinc(t + 1) + 2 * Sinc(t) + Sinc(t - 1);
            double sum = 0;
            for (int m = -10; m <= 10; ++m)
                sum += equaliser->Taps[m + 10] / (1 + std::pow(2 * (t - m) / settings.Density, 2));
            return sum;
        };
        for (const double delay : delays) {
            const std::array<double, PulseLength> response = DelayedResponse(channel, delay);
            for (int j = 0; j < PulseLength; ++j)
                ASSERT_NEAR(response[j], h((j - 105) / 10.0 - delay), 1e-9) << "delay " << delay << " entry " << j;
        }
        // Undelayed, it is the synthesis's table: bit for bit for the Lorentzian channel,
        // whose table is made from it, and to float rounding for the ideal one.
        const std::array<double, PulseLength> undelayed = DelayedResponse(channel, 0);
        for (int j = 0; j < PulseLength; ++j) {
            if (settings.Kind == TChannelKind::Lorentzian) {
                EXPECT_EQ(static_cast<float>(undelayed[j]), pulse[j]) << "entry " << j;
            } else {
                EXPECT_NEAR(undelayed[j], pulse[j], 3e-7) << "entry " << j;
            }
        }
    }
}

// A small jitter moves the waveform by -h'(t) times each transition's delay, h' taken
// here by a central difference; what is left is of second order in the delays.
TEST_F(NoiseJitterTest, SmallJitterMovesTheWaveByTheFirstOrderPrediction)
{
    for (const auto& settings : {Ideal({}, 1), Lorentzian(2.5, {}, 1)}) {
        SCOPED_TRACE(DescribeChannel(settings));
        TChannelSettings steady = settings;
        steady.JitterPercent = 0;
        const std::vector<float> clean = Synthesised(steady, 1);
        const std::vector<float> jittered = Synthesised(settings, 1);

        constexpr double Step = 1e-4;
        const TChannel channel(settings);
        const std::array<double, PulseLength> early = DelayedResponse(channel, -Step);
        const std::array<double, PulseLength> late = DelayedResponse(channel, Step);
        std::vector<double> predicted(WaveLength, 0.0);
        for (int cell = 0; cell < TransitionCells; ++cell)
            for (int j = 0; j < PulseLength; ++j) {
                const double slope = (early[j] - late[j]) / (2 * Step);
                predicted[SamplesPerBit * cell + j] -= Transitions[cell] * slope * TransitionDelays[cell];
            }

        double moved = 0, left = 0;
        for (int s = 0; s < WaveLength; ++s) {
            moved += predicted[s] * predicted[s];
            left += std::pow(jittered[s] - clean[s] - predicted[s], 2);
        }
        const double rmsMoved = std::sqrt(moved / WaveLength);
        EXPECT_GT(rmsMoved, 0.01);
        EXPECT_LT(std::sqrt(left / WaveLength), 0.05 * rmsMoved);
    }
}

// Each transition, and only a transition, gets a delay with the jitter's deviation,
// limited to half a bit period.
TEST_F(NoiseJitterTest, DelaysFollowTheJitter)
{
    for (const double jitter : {1.0, 20.0}) {
        SCOPED_TRACE(jitter);
        const TChannel channel(Ideal({}, jitter));
        double sumOfSquares = 0;
        int delays = 0, limited = 0;
        for (int run = 0; run < 3; ++run) {
            SynthWave(channel);
            for (int cell = 0; cell < TransitionCells; ++cell) {
                const double delay = TransitionDelays[cell];
                EXPECT_EQ(Transitions[cell] != 0, delay != 0) << "cell " << cell;
                EXPECT_LE(std::abs(delay), 0.5) << "cell " << cell;
                if (Transitions[cell] == 0)
                    continue;
                sumOfSquares += delay * delay;
                ++delays;
                limited += std::abs(delay) == 0.5;
            }
        }
        const double sigma = jitter / 100;
        EXPECT_NEAR(std::sqrt(sumOfSquares / delays), sigma, 0.1 * sigma);
        // At 20 % the limit is 2.5 deviations: about 1 % of the delays reach it.
        if (jitter == 20.0) {
            EXPECT_GT(limited, 0);
            EXPECT_LT(limited, delays / 20);
        } else {
            EXPECT_EQ(limited, 0);
        }
    }
}

} // namespace
