#include "ErrorRate.h"
#include "EyeStatistics.h"
#include "RandomSources.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Gaussian samples of a known deviation about each level: Q is the distance between two
// levels over twice the deviation, and the heights are the distance less 6 and 9.506
// deviations, as the formulas for Gaussian noise have them.
TEST(EyeStatisticsTest, QAndHeightsFollowAKnownDeviation)
{
    constexpr double Sigma = 0.1;
    TNoiseGen noise(17);
    TEyeStatistics statistics;
    for (int n = 0; n < 20000; ++n)
        for (int level = -2; level <= 2; ++level) {
            std::array<float, Phases> around;
            around.fill(static_cast<float>(level + Sigma * noise.Normal()));
            statistics.Add(level, around.data());
        }
    for (int level = -2; level <= 2; ++level) {
        EXPECT_NEAR(statistics.Level(level).Mean(), level, 0.005) << level;
        EXPECT_NEAR(statistics.Level(level).Sigma(), Sigma, 0.003) << level;
    }
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        SCOPED_TRACE(eye);
        const std::optional<TEyeOpening> opening = statistics.Eye(eye);
        ASSERT_TRUE(opening);
        EXPECT_NEAR(opening->Q, 1 / (2 * Sigma), 0.15);
        EXPECT_NEAR(opening->Height3Sigma, 1 - 6 * Sigma, 0.02);
        EXPECT_NEAR(opening->HeightAt1e6, 1 - 2 * 4.753 * Sigma, 0.03);
        // Twenty thousand samples a level reach about 4 deviations out.
        EXPECT_LT(opening->Observed, 1 - 6 * Sigma);
    }
    EXPECT_NEAR(statistics.RmsDeviation(), Sigma, 0.002);
}

// The slicer: the nearest level, halfway going away from zero, and nothing beyond +-2.
TEST(EyeStatisticsTest, TheSlicerDecidesTheNearestLevel)
{
    const std::pair<double, int> table[] = {{0.0, 0},  {0.49999997, 0}, {0.5, 1},  {-0.5, -1}, {1.4999, 1},
                                            {1.5, 2},  {2.7, 2},        {-9.0, -2}, {-1.5, -2}, {-0.2, 0}};
    for (const auto& [sample, level] : table)
        EXPECT_EQ(TEyeStatistics::Decide(sample), level) << sample;
}

// A bathtub of known walls: every sample three or more phases off the instant is
// misjudged, none nearer. The walls lie where log10 of the rate crosses -3 between phases
// -3 and -2 (and 2 and 3), a phase without errors counting half an error.
TEST(EyeStatisticsTest, TheEyeWidthLiesBetweenTheInterpolatedWalls)
{
    constexpr int Instants = 1000;
    TEyeStatistics statistics;
    std::array<float, Phases> around;
    for (int p = 0; p < Phases; ++p)
        around[static_cast<std::size_t>(p)] = std::abs(p - PhaseReach) >= 3 ? 0.6f : 0.0f;
    for (int n = 0; n < Instants; ++n)
        statistics.Add(0, around.data());
    EXPECT_EQ(statistics.ErrorsAt(-3), Instants);
    EXPECT_EQ(statistics.ErrorsAt(2), 0);
    const double inside = std::log10(0.5 / Instants);
    const double wall = 3 - (0 - -3.0) / (0 - inside); // samples from the instant
    ASSERT_TRUE(statistics.EyeWidthAt(1e-3));
    EXPECT_NEAR(*statistics.EyeWidthAt(1e-3), 2 * wall / SamplesPerBit, 1e-12);
    EXPECT_FALSE(statistics.EyeWidthAt(1e-9)) << "a thousand instants cannot tell 1e-9 from none";

    TEyeStatistics shut;
    around.fill(0.6f);
    shut.Add(0, around.data());
    EXPECT_EQ(shut.EyeWidthAt(1e-3), 0.0) << "the instant itself misjudged";
}

// The ideal channel at 20 dB, over a long stream: the slicer's error rate against the
// formula for Gaussian noise of deviation 0.2 at the detector, 1.875 Q(0.5 / 0.2) (the
// inner levels, 14 of 16 bit patterns, err on both sides, the outer ones on one), which
// must lie within the measured rate's 95 % interval.
TEST(EyeStatisticsTest, TheIdealChannelsErrorRateAt20dBIsTheGaussianOne)
{
    TStream stream(TChannel({TChannelKind::IdealEpr4, 2.5, 20.0, 0}), 4);
    TEyeStatistics statistics;
    for (int n = 0; n < 300000; ++n) {
        const std::int64_t k = stream.NextWindowIndex();
        const float* window = stream.NextWindow();
        statistics.Add(stream.LevelAt(k), window + SamplesPerBit / 2 - PhaseReach);
    }
    const double predicted = 1.875 * 0.5 * std::erfc(0.5 / 0.2 / std::sqrt(2.0));
    const auto errors = static_cast<std::uint64_t>(statistics.Errors());
    const TErrorRateInterval interval = ErrorRateInterval(errors, static_cast<std::uint64_t>(statistics.Instants()));
    EXPECT_LE(interval.Lower, predicted);
    EXPECT_GE(interval.Upper, predicted);
}

TEyeStatistics StatisticsOfStream(const TChannelSettings& settings, int instants)
{
    TStream stream{TChannel(settings), 9};
    TEyeStatistics statistics;
    for (int n = 0; n < instants; ++n) {
        const std::int64_t k = stream.NextWindowIndex();
        const float* window = stream.NextWindow();
        statistics.Add(stream.LevelAt(k), window + SamplesPerBit / 2 - PhaseReach);
    }
    return statistics;
}

// With noise and jitter, sampling off the instant costs more the further off: the
// bathtub's walls fall towards the centre on both sides, and the eye at 1e-3 is narrower
// than the noise-free channel's, whose only enemy off the instant is its own slope.
TEST(EyeStatisticsTest, TheBathtubsWallsFallTowardsTheCentre)
{
    const TEyeStatistics noisy = StatisticsOfStream({TChannelKind::IdealEpr4, 2.5, 25.0, 5}, 100000);
    for (int p = 1; p <= PhaseReach; ++p) {
        EXPECT_GT(noisy.ErrorsAt(p), noisy.ErrorsAt(p - 1)) << p;
        EXPECT_GT(noisy.ErrorsAt(-p), noisy.ErrorsAt(-p + 1)) << -p;
    }
    const std::optional<double> width = noisy.EyeWidthAt(1e-3);
    const std::optional<double> clean = StatisticsOfStream({}, 100000).EyeWidthAt(1e-3);
    ASSERT_TRUE(width);
    ASSERT_TRUE(clean);
    EXPECT_GT(*width, 0);
    EXPECT_LT(*width, *clean);
    EXPECT_LT(*clean, 0.5);
}

} // namespace
