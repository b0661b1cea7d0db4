// The density display's index pass: every vector path gives the plain search's bytes and
// the largest count, for counts of every size over thresholds of every shape, and at
// every tail length.

#include "StepIndexPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Ascending thresholds: spread over all 32 bits, bunched into a narrow range (many equal
// entries), near the top of the counts, and the edge cases of all equal.
std::vector<StepThresholds> ThresholdSets()
{
    std::vector<StepThresholds> sets;
    std::mt19937 random(17);
    for (int i = 0; i < 200; ++i) {
        StepThresholds steps;
        steps.rampFirst = 96;
        steps.background = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 7);
        const std::uint32_t top = i < 4 ? (i == 0 ? 1u : i == 1 ? UINT32_MAX : i == 2 ? 0x80000000u : 0x7FFFFFFFu)
                                        : static_cast<std::uint32_t>(random()) >> (random() % 32);
        for (int s = 1; s < 32; ++s)
            steps.at[static_cast<std::size_t>(s)] =
                i % 5 == 4 ? top : std::max(1u, static_cast<std::uint32_t>(random()) % std::max(top, 1u));
        std::sort(steps.at.begin() + 1, steps.at.end());
        sets.push_back(steps);
    }
    return sets;
}

// Counts of every magnitude, zeros among them, with each set's thresholds and their
// neighbours.
std::vector<std::uint32_t> CountsFor(const StepThresholds& steps, std::mt19937& random)
{
    std::vector<std::uint32_t> counts = {0, 1, UINT32_MAX, 0x80000000u, 0x7FFFFFFFu};
    for (int s = 1; s < 32; ++s)
        for (std::int64_t d = -1; d <= 1; ++d)
            counts.push_back(static_cast<std::uint32_t>(steps.at[static_cast<std::size_t>(s)] + d));
    for (int i = 0; i < 4000; ++i)
        counts.push_back(i % 4 == 0 ? 0u : static_cast<std::uint32_t>(random()) >> (random() % 32));
    return counts;
}

class StepIndexPathTest : public testing::TestWithParam<StepIndexPath> {};

TEST_P(StepIndexPathTest, GivesThePlainSearchsIndexForEveryCountAndScale)
{
    const StepIndexFunction index = StepIndexPaths().Of(GetParam());
    std::mt19937 random(23);
    for (const StepThresholds& steps : ThresholdSets()) {
        const std::vector<std::uint32_t> counts = CountsFor(steps, random);
        std::vector<std::uint8_t> indices(counts.size(), 0xAA);
        EXPECT_EQ(index(counts.data(), indices.data(), static_cast<std::uint32_t>(counts.size()), steps),
                  *std::max_element(counts.begin(), counts.end()));
        for (std::size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(indices[i], StepIndexOf(counts[i], steps)) << "count " << counts[i] << " at " << i;
    }
}

// Runs of every length up to a few vectors write exactly their own bytes, the tails
// neither stopping short nor writing past the end, and find the run's largest count.
TEST_P(StepIndexPathTest, WritesEveryIndexOfARunAndNothingBeyond)
{
    const StepIndexFunction index = StepIndexPaths().Of(GetParam());
    const StepThresholds steps = ThresholdSets()[7];
    std::mt19937 random(29);
    const std::vector<std::uint32_t> counts = CountsFor(steps, random);
    for (std::uint32_t n = 0; n <= 100; ++n) {
        std::vector<std::uint8_t> indices(n + 64, 0xAA);
        const std::uint32_t largest = index(counts.data() + 3, indices.data(), n, steps);
        EXPECT_EQ(largest, n == 0 ? 0u : *std::max_element(counts.begin() + 3, counts.begin() + 3 + n)) << n;
        for (std::uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(indices[i], StepIndexOf(counts[3 + i], steps)) << n << ": " << i;
        for (std::uint32_t i = n; i < n + 64; ++i)
            ASSERT_EQ(indices[i], 0xAA) << n << ": written past the end at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, StepIndexPathTest, testing::ValuesIn(StepIndexPaths().Supported()),
                         [](const auto& info) { return std::string(StepIndexPaths().Name(info.param)); });

// The plain search itself: the background for 0, the first step for any count below the
// second threshold, the top from the last threshold on.
TEST(StepIndexTest, ZeroIsTheBackgroundAndEveryOtherCountAStepOfTheRamp)
{
    StepThresholds steps;
    steps.rampFirst = 96;
    steps.background = 0;
    for (int s = 1; s < 32; ++s)
        steps.at[static_cast<std::size_t>(s)] = 10u * static_cast<std::uint32_t>(s);
    EXPECT_EQ(StepIndexOf(0, steps), 0);
    EXPECT_EQ(StepIndexOf(1, steps), 97);
    EXPECT_EQ(StepIndexOf(19, steps), 97);
    EXPECT_EQ(StepIndexOf(20, steps), 98);
    EXPECT_EQ(StepIndexOf(309, steps), 126);
    EXPECT_EQ(StepIndexOf(310, steps), 127);
    EXPECT_EQ(StepIndexOf(UINT32_MAX, steps), 127);
}

} // namespace
