#include "ChannelModel.h"

#include <gtest/gtest.h>

namespace {

struct TRowCase {
    float Value;
    int Row;
};

TEST(SampleRowTest, MapsValuesToRows)
{
    const TRowCase table[] = {
        // The five sampling levels land exactly on their rows.
        {2.0f, 360},
        {1.0f, 280},
        {0.0f, 200},
        {-1.0f, 120},
        {-2.0f, 40},
        // One ulp short of a level drops a row; 279.9999952 would round to 280
        // as a float, so this also shows that no float rounding precedes the
        // truncation.
        {0.99999994f, 279},
        {1.9999999f, 359},
        {-1.0000001f, 119},
        // One ulp past a level stays on it.
        {-0.99999994f, 120},
        {-1.9999999f, 40},
        // Between levels, and the extremes of the first waveform.
        {0.5f, 240},
        {-0.5f, 160},
        {0.0124f, 200},
        {-0.0124f, 199},
        {2.0464761f, 363},
        {-2.0426161f, 36},
    };
    for (const auto& row : table)
        EXPECT_EQ(SampleRow(row.Value), row.Row) << "value " << row.Value;
}

} // namespace
