#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "LorentzianResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

TChannelSettings Ideal(std::optional<double> snrDb = {}, double jitterPercent = 0)
{
    return {TChannelKind::IdealEpr4, 2.5, snrDb, jitterPercent};
}

TChannelSettings Lorentzian(double density, std::optional<double> snrDb = {}, double jitterPercent = 0)
{
    return {TChannelKind::Lorentzian, density, snrDb, jitterPercent};
}

// FNV-1a over the bytes of the waveform's floats, low byte first.
std::uint64_t WaveFingerprint()
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const float v : Wave) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 0x100000001b3u;
        }
    }
    return hash;
}

using ChannelSettingsTest = ChannelStartupTest;

TEST_F(ChannelSettingsTest, EqualisedResponseMeetsTheTargetWithinTheResidual)
{
    for (const double density : {1.0, 2.5, 3.5}) {
        SCOPED_TRACE(density);
        SetChannelSettings(Lorentzian(density));
        const double residual = Equaliser().Residual;
        // Small enough for the check to mean something: the fit is close.
        EXPECT_LT(residual, 0.05);
        for (int i = 5; i < PulseLength; i += SamplesPerBit) {
            const double target = i == 105 ? 2 : i == 95 || i == 115 ? 1 : 0;
            EXPECT_NEAR(Pulse[i], target, residual + 1e-6) << "entry " << i;
        }
    }
}

// White noise through the equaliser comes out sqrt(sum f^2) times as strong: about 2
// at PW50/T 1.5, growing to about 4.3 at 3.5 as the equaliser works harder against
// the wider pulse.
TEST_F(ChannelSettingsTest, EqualiserNoiseGainGrowsWithDensity)
{
    struct TCase {
        double Density, Gain, Tolerance;
    };
    const TCase table[] = {{1.5, 2.0, 0.1}, {2.5, 2.5, 0.1}, {3.5, 4.3, 0.05}};
    double previous = 0;
    for (const auto& row : table) {
        const TEqualiser equaliser = DesignEqualiser(row.Density);
        double sum = 0;
        for (const double f : equaliser.Taps)
            sum += f * f;
        EXPECT_NEAR(equaliser.NoiseGain, std::sqrt(sum), 1e-12) << "density " << row.Density;
        EXPECT_NEAR(equaliser.NoiseGain, row.Gain, row.Tolerance) << "density " << row.Density;
        EXPECT_GT(equaliser.NoiseGain, previous) << "density " << row.Density;
        previous = equaliser.NoiseGain;
    }
    // The present settings' equaliser follows the density.
    SetChannelSettings(Lorentzian(3.5));
    EXPECT_EQ(Equaliser().Taps, DesignEqualiser(3.5).Taps);
}

// The first waveform after start-up, as the channel made it before it had settings.
constexpr std::uint64_t StartupWaveFingerprint = 0xd3dd9aab15f6e76bu;

TEST_F(ChannelSettingsTest, IdealChannelComesBackBitForBit)
{
    BuildPulse();
    float startup[PulseLength];
    std::copy(std::begin(Pulse), std::end(Pulse), startup);
    SynthWave();
    ASSERT_EQ(WaveFingerprint(), StartupWaveFingerprint) << std::hex << WaveFingerprint();

    SetChannelSettings(Lorentzian(3.5, 20.0, 10));
    EXPECT_NE(std::memcmp(Pulse, startup, sizeof Pulse), 0);
    SynthWave();
    SetChannelSettings({});
    EXPECT_EQ(std::memcmp(Pulse, startup, sizeof Pulse), 0);
    RandomGen.Seed(1);
    SynthWave();
    EXPECT_EQ(WaveFingerprint(), StartupWaveFingerprint) << std::hex << WaveFingerprint();
}

// SynthWave draws 780 values from RandomGen whatever the settings, so the
// transitions and the run loop's windows stay where they were; and the same
// seeds give the same waveform again.
TEST_F(ChannelSettingsTest, NoiseAndJitterLeaveRandomGenAlone)
{
    std::vector<std::int8_t> expectedTransitions;
    const TChannelSettings table[] = {Ideal(), Ideal(10.0, 20), Lorentzian(3.5, 10.0, 20), Lorentzian(1.0, 40.0, 1)};
    for (const auto& settings : table) {
        SCOPED_TRACE(DescribeChannel(settings));
        SetChannelSettings(settings);
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        SynthWave();
        const std::vector<std::int8_t> transitions(std::begin(Transitions), std::end(Transitions));
        if (expectedTransitions.empty())
            expectedTransitions = transitions;
        EXPECT_EQ(transitions, expectedTransitions);
        const std::uint64_t first = WaveFingerprint();
        SynthWave();

        TRandomGen reference;
        for (int i = 0; i < 1 + 2 * TransitionCells; ++i)
            reference.Next();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(RandomGen.Next(), reference.Next());

        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        SynthWave();
        EXPECT_EQ(WaveFingerprint(), first);
    }
}

TEST_F(ChannelSettingsTest, OutOfRangeSettingsAreRefusedAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TChannelSettings table[] = {
        Lorentzian(0.9),         Lorentzian(3.6),          Lorentzian(nan),         Ideal(9.9),
        Ideal(40.1),             Ideal(nan),               Ideal({}, 0.5),          Ideal({}, 20.5),
        Ideal({}, -1),           Lorentzian(2.5, {}, nan),
    };
    SetChannelSettings(Lorentzian(2.0, 25.0, 5));
    const TChannelSettings before = ChannelSettings();
    float pulse[PulseLength];
    std::copy(std::begin(Pulse), std::end(Pulse), pulse);
    for (const auto& settings : table) {
        EXPECT_THROW(SetChannelSettings(settings), std::out_of_range) << DescribeChannel(settings);
        EXPECT_EQ(ChannelSettings(), before);
        EXPECT_EQ(std::memcmp(Pulse, pulse, sizeof Pulse), 0);
    }
    // The ends of the ranges are in them.
    for (const auto& settings : {Lorentzian(MinDensity, MinSnrDb, MinJitterPercent),
                                 Lorentzian(MaxDensity, MaxSnrDb, MaxJitterPercent)}) {
        EXPECT_NO_THROW(SetChannelSettings(settings));
        EXPECT_EQ(ChannelSettings(), settings);
    }
}

TEST_F(ChannelSettingsTest, DescribesTheChannel)
{
    struct TCase {
        TChannelSettings Settings;
        const char* Text;
    };
    const TCase table[] = {
        {{}, "Ideal EPR4, no noise, no jitter"},
        {Lorentzian(2.5, 25.0, 5), "Lorentzian PW50/T 2.5, SNR 25 dB, jitter 5 %"},
        {Lorentzian(1.0), "Lorentzian PW50/T 1.0, no noise, no jitter"},
        {Ideal(12.5, 20), "Ideal EPR4, SNR 12.5 dB, jitter 20 %"},
        // The density means nothing to the ideal channel.
        {{TChannelKind::IdealEpr4, 3.0, {}, 1.5}, "Ideal EPR4, no noise, jitter 1.5 %"},
    };
    for (const auto& row : table)
        EXPECT_EQ(DescribeChannel(row.Settings), row.Text);
}

} // namespace
