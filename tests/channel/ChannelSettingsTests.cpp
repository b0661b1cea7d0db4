#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "IdealResponse.h"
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
        const TChannel channel(Lorentzian(density));
        const std::array<float, PulseLength> pulse = PulseOf(channel);
        const double residual = channel.FittedEqualiser()->Residual;
        // Small enough for the check to mean something: the fit is close.
        EXPECT_LT(residual, 0.05);
        for (int i = 5; i < PulseLength; i += SamplesPerBit) {
            const double target = i == 105 ? 2 : i == 95 || i == 115 ? 1 : 0;
            EXPECT_NEAR(pulse[i], target, residual + 1e-6) << "entry " << i;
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
    // The channel's equaliser follows the density; the ideal channel has none.
    EXPECT_EQ(TChannel(Lorentzian(3.5)).FittedEqualiser()->Taps, DesignEqualiser(3.5).Taps);
    EXPECT_EQ(TChannel().FittedEqualiser(), nullptr);
}

// The first waveform after start-up, as the channel made it before it had settings.
constexpr std::uint64_t StartupWaveFingerprint = 0xd3dd9aab15f6e76bu;

TEST_F(ChannelSettingsTest, IdealChannelComesBackBitForBit)
{
    const std::array<float, PulseLength> startup = PulseOf(TChannel());
    EXPECT_EQ(startup, DesignedPulse());
    SynthWave(TChannel());
    ASSERT_EQ(WaveFingerprint(), StartupWaveFingerprint) << std::hex << WaveFingerprint();

    EXPECT_NE(PulseOf(TChannel(Lorentzian(3.5, 20.0, 10))), startup);
    SynthWave(TChannel(Lorentzian(3.5, 20.0, 10)));
    EXPECT_EQ(PulseOf(TChannel()), startup);
    RandomGen.Seed(1);
    SynthWave(TChannel());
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
        const TChannel channel(settings);
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        SynthWave(channel);
        const std::vector<std::int8_t> transitions(std::begin(Transitions), std::end(Transitions));
        if (expectedTransitions.empty())
            expectedTransitions = transitions;
        EXPECT_EQ(transitions, expectedTransitions);
        const std::uint64_t first = WaveFingerprint();
        SynthWave(channel);

        TRandomGen reference;
        for (int i = 0; i < 1 + 2 * TransitionCells; ++i)
            reference.Next();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(RandomGen.Next(), reference.Next());

        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        SynthWave(channel);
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
    TChannel channel(Lorentzian(2.0, 25.0, 5));
    const TChannelSettings before = channel.Settings();
    const std::array<float, PulseLength> pulse = PulseOf(channel);
    for (const auto& settings : table) {
        EXPECT_THROW(channel = TChannel(settings), std::out_of_range) << DescribeChannel(settings);
        EXPECT_EQ(channel.Settings(), before);
        EXPECT_EQ(PulseOf(channel), pulse);
    }
    // The ends of the ranges are in them.
    for (const auto& settings : {Lorentzian(MinDensity, MinSnrDb, MinJitterPercent),
                                 Lorentzian(MaxDensity, MaxSnrDb, MaxJitterPercent)}) {
        EXPECT_NO_THROW(channel = TChannel(settings));
        EXPECT_EQ(channel.Settings(), settings);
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

// The source follows the channel in a description, and each source is found by the name
// the command line and the remembered settings give it.
TEST(SourceTest, EachSourceIsNamedAndDescribedAfterTheChannel)
{
    const struct {
        TSourceKind Source;
        const char* Name;
        const char* Text;
    } table[] = {
        {TSourceKind::Run, "run", "Lorentzian PW50/T 2.5, SNR 25 dB, jitter 5 %"},
        {TSourceKind::Stream, "stream", "Lorentzian PW50/T 2.5, SNR 25 dB, jitter 5 %, stream"},
    };
    ASSERT_EQ(Sources().size(), std::size(table));
    EXPECT_EQ(Sources().front().Kind, TSignalSettings{}.Source) << "the Run's own comes first";
    for (const auto& row : table) {
        EXPECT_EQ(DescribeSignal({Lorentzian(2.5, 25.0, 5), row.Source}), row.Text);
        ASSERT_NE(SourceNamed(row.Name), nullptr) << row.Name;
        EXPECT_EQ(SourceNamed(row.Name)->Kind, row.Source);
        EXPECT_EQ(&SourceRow(row.Source), SourceNamed(row.Name));
    }
    EXPECT_EQ(SourceNamed("Stream"), nullptr);
}

} // namespace
