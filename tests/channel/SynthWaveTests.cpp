#include "CurrentChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Recovers the transition of every cell from the waveform alone: at the
// bit-rate instant 95 + 10 m the response peaks 1, 2, 1 of cells m, m - 1 and
// m - 2 add up, every other contribution being a residue near 1e-8.
std::vector<int> RecoverTransitions()
{
    std::vector<int> level(TransitionCells, 0);
    for (int m = 0; m < TransitionCells; ++m) {
        double value = Wave[95 + SamplesPerBit * m];
        if (m >= 1)
            value -= 2 * level[m - 1];
        if (m >= 2)
            value -= level[m - 2];
        level[m] = static_cast<int>(std::lround(value));
        EXPECT_NEAR(value, level[m], 1e-5) << "cell " << m;
    }
    return level;
}

class SynthWaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RandomGen.Seed(1);
    }
};

TEST_F(SynthWaveTest, FirstSynthesisAfterStartup)
{
    SynthWave(TChannel());
    const std::vector<int> level = RecoverTransitions();
    EXPECT_EQ(std::vector<int>(level.begin(), level.begin() + 6),
              (std::vector<int>{+1, -1, +1, -1, 0, 0}));
    EXPECT_EQ(std::count_if(level.begin(), level.end(), [](int t) { return t != 0; }), 382);
    EXPECT_FLOAT_EQ(*std::max_element(std::begin(Wave), std::end(Wave)), 2.0464761f);
    EXPECT_FLOAT_EQ(*std::min_element(std::begin(Wave), std::end(Wave)), -2.0426161f);
}

// Each synthesis starts from a cleared waveform with a positive first
// transition, and draws on from where the previous one left the generator.
TEST_F(SynthWaveTest, TransitionsFollowEvenDrawsOnEveryRun)
{
    TRandomGen reference;
    reference.Next(); // the draw dropped by seeding
    for (int run = 1; run <= 3; ++run) {
        SynthWave(TChannel());
        std::vector<int> expected(TransitionCells, 0);
        int polarity = -1;
        for (int& t : expected) {
            if (reference.Next() % 2 == 0) {
                polarity = -polarity;
                t = polarity;
            }
        }
        EXPECT_EQ(RecoverTransitions(), expected) << "run " << run;
        EXPECT_TRUE(std::all_of(std::begin(Wave) + 7990, std::end(Wave), [](float v) { return v == 0.0f; }))
            << "run " << run;
    }
}

TEST_F(SynthWaveTest, RunLoopWindowStartsFollowTheSynthesis)
{
    SynthWave(TChannel());
    const std::vector<int> expected = {2800, 3500, 3490, 2760, 5850, 4030, 5460, 6380,
                                       4030, 2530, 4800, 4960, 810,  5150, 3700};
    std::vector<int> starts;
    for (std::size_t k = 0; k < expected.size(); ++k)
        starts.push_back(200 + SamplesPerBit * (RandomGen.Next() % 700));
    EXPECT_EQ(starts, expected);
}

} // namespace
