#include "ChannelFixture.h"
#include "IdealResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

namespace {

// The ideal channel's response to a transition, as the synthesis adds it.
class PulseTest : public ::testing::Test {
protected:
    const std::array<float, PulseLength> Pulse = PulseOf(TChannel());
};

struct TPulseValue {
    int Index;
    float Expected;
};

TEST_F(PulseTest, BitRateSamplesAreExactWhereTheyMustBe)
{
    // One ulp below 1: the centre sample is 1 only to within rounding.
    EXPECT_EQ(Pulse[95], 0.99999994f);
    EXPECT_LT(Pulse[95], 1.0f);
    EXPECT_EQ(Pulse[105], 2.0f);
    EXPECT_EQ(Pulse[115], 1.0f);
}

TEST_F(PulseTest, MatchesReferenceValues)
{
    const TPulseValue table[] = {
        {100, 1.6976527f},   {110, 1.6976527f},     {90, 0.33953053f},
        {120, 0.33953053f},  {0, -0.00055497204f},  {199, 0.00073730299f},
        {81, -0.052999072f},
    };
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(Pulse[row.Index], row.Expected) << "index " << row.Index;
}

TEST_F(PulseTest, OtherBitRateSamplesVanish)
{
    for (int i = 5; i < PulseLength; i += SamplesPerBit) {
        if (i == 95 || i == 105 || i == 115)
            continue;
        EXPECT_LT(std::abs(Pulse[i]), 6e-8f) << "index " << i;
    }
}

TEST_F(PulseTest, ExtremesAndSum)
{
    EXPECT_EQ(std::distance(std::begin(Pulse), std::min_element(std::begin(Pulse), std::end(Pulse))), 81);
    EXPECT_EQ(std::distance(std::begin(Pulse), std::max_element(std::begin(Pulse), std::end(Pulse))), 105);
    const double sum = std::accumulate(std::begin(Pulse), std::end(Pulse), 0.0);
    EXPECT_NEAR(sum, 39.99927, 5e-6);
}

TEST_F(PulseTest, EveryIdealChannelHasTheDesignedTable)
{
    // Whatever channel was made before: the table is worked out afresh each time.
    const TChannel lorentzian({TChannelKind::Lorentzian, 3.5, 20.0, 10});
    EXPECT_EQ(PulseOf(TChannel()), Pulse);
    EXPECT_EQ(Pulse, DesignedPulse());
}

} // namespace
