// The eye statistics' count of the slicer's errors: every path this processor runs counts
// as the plain one, on samples at and next to every threshold, and so do the statistics
// of a stream gathered through it.

#include "EyeStatistics.h"
#include "StatisticsPaths.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Samples at the thresholds and a float's step either side of them, zeros of both signs,
// far beyond the levels, and ordinary ones.
std::vector<float> Samples()
{
    std::vector<float> samples = {0.0f, -0.0f, 1e-40f, -1e-40f, 2.5f, -2.5f, 1e9f, -1e9f, 7.0f, -7.0f};
    for (const float threshold : {-1.5f, -0.5f, 0.5f, 1.5f}) {
        samples.push_back(threshold);
        samples.push_back(std::nextafter(threshold, -INFINITY));
        samples.push_back(std::nextafter(threshold, INFINITY));
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> ordinary(-3, 3);
    while (samples.size() < 400)
        samples.push_back(ordinary(random));
    return samples;
}

class StatisticsPathTest : public testing::TestWithParam<TStatisticsPath> {};

// Each phase in turn takes every sample while the others take samples from the list, so
// that every lane of the wider path meets every kind; the counters start apart, so that a
// phase counted twice or into its neighbour shows.
TEST_P(StatisticsPathTest, CountsAsThePlainPathDoes)
{
    const std::vector<float> samples = Samples();
    const TCountSlicerErrors plain = StatisticsPaths().Of(TStatisticsPath::Plain);
    const TCountSlicerErrors path = StatisticsPaths().Of(GetParam());
    std::array<std::int64_t, Phases + 1> expected{}, counted{};
    for (int p = 0; p <= Phases; ++p)
        expected[static_cast<std::size_t>(p)] = counted[static_cast<std::size_t>(p)] = 1000 * p;
    std::array<float, Phases> around;
    for (std::size_t i = 0; i < samples.size(); ++i)
        for (int level = -2; level <= 2; ++level) {
            for (int p = 0; p < Phases; ++p)
                around[static_cast<std::size_t>(p)] = samples[(i + 37 * static_cast<std::size_t>(p)) % samples.size()];
            plain(level, around.data(), expected.data());
            path(level, around.data(), counted.data());
            ASSERT_EQ(counted, expected) << "sample " << samples[i] << ", level " << level;
        }
}

// The statistics of the slowest stream, through this path and through the plain one.
TEST_P(StatisticsPathTest, GathersThePlainPathsStatistics)
{
    const TStatisticsPath active = StatisticsPaths().Active();
    const TChannel channel({TChannelKind::Lorentzian, 3.5, 10.0, 20});
    std::array<std::int64_t, Phases> errors[2];
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(StatisticsPaths().Use(run == 0 ? TStatisticsPath::Plain : GetParam()));
        TStream stream(channel, 3);
        TEyeStatistics statistics;
        for (int n = 0; n < 20000; ++n) {
            const std::int64_t instant = stream.NextWindowIndex();
            const float* window = stream.NextWindow();
            statistics.Add(stream.LevelAt(instant), window + SamplesPerBit / 2 - PhaseReach);
        }
        for (int p = -PhaseReach; p <= PhaseReach; ++p)
            errors[run][static_cast<std::size_t>(p + PhaseReach)] = statistics.ErrorsAt(p);
    }
    StatisticsPaths().Use(active);
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_GT(errors[0][0], 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, StatisticsPathTest, testing::ValuesIn(StatisticsPaths().Supported()),
                         [](const testing::TestParamInfo<TStatisticsPath>& info) {
                             return StatisticsPaths().Name(info.param);
                         });

TEST(StatisticsPathsTest, ThePlainPathIsAlwaysThereAndTheFastestIsUsed)
{
    const std::vector<TStatisticsPath>& paths = StatisticsPaths().Supported();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), TStatisticsPath::Plain);
    EXPECT_EQ(StatisticsPaths().Active(), paths.back());
}

} // namespace
