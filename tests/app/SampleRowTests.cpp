#include "CurrentChannel.h"
#include "SampleRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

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

// The row as defined: 80 v + 200 in extended precision, truncated toward zero.
int ExtendedSampleRow(float v)
{
    return static_cast<int>(80.0L * static_cast<long double>(v) + 200.0L);
}

// Every sample of fifty waveforms, both sides of every row boundary and of zero, and many
// values at random.
std::vector<float> ValuesToCheck()
{
    std::vector<float> values;
    // Every sample of fifty waveforms.
    const TChannel ideal;
    for (int run = 0; run < 50; ++run) {
        SynthWave(ideal);
        values.insert(values.end(), std::begin(Wave), std::end(Wave));
    }
    // Both sides of every row boundary, and of zero, where extended precision rounds.
    for (int row = -400; row <= 800; ++row) {
        const float level = static_cast<float>(row - 200) / 80.0f;
        for (float v = level, i = 0; i < 4; ++i, v = std::nextafter(v, 10.0f))
            values.push_back(v);
        for (float v = level, i = 0; i < 4; ++i, v = std::nextafter(v, -10.0f))
            values.push_back(v);
    }
    for (const float tiny : {0x1p-64f, 0x1p-63f, 0x1.9p-64f, 0x1.ap-64f, 0x1p-62f, 1e-30f, 1e-38f, 1e-45f}) {
        values.push_back(tiny);
        values.push_back(-tiny);
    }
    values.push_back(0.0f);
    values.push_back(-0.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anywhere(-6.0f, 6.0f);
    for (int i = 0; i < 100000; ++i)
        values.push_back(anywhere(random));
    return values;
}

TEST(SampleRowTest, AgreesWithTheExtendedPrecisionDefinition)
{
    for (const float v : ValuesToCheck())
        ASSERT_EQ(SampleRow(v), ExtendedSampleRow(v)) << std::hexfloat << v;
}

// The rows of a window at once are the rows of its samples one by one, whatever the
// length and wherever the values lie.
TEST(SampleRowTest, RowsAtOnceAreTheRowsOneByOne)
{
    std::vector<float> values = ValuesToCheck();
    for (const float v : {-1000.0f, -2.5f, -2.5000002f, -2.4999998f, 2.4875f, 1000.0f})
        values.push_back(v);
    // An odd length and an even one, so that a row left over from working in pairs is
    // there too; from the second value, so that the pairs are cut differently.
    for (const std::size_t from : {0, 1}) {
        std::vector<int> rows(values.size() - from);
        SampleRows(values.data() + from, static_cast<int>(rows.size()), rows.data());
        for (std::size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i], SampleRow(values[from + i])) << std::hexfloat << values[from + i];
    }
    int few[3] = {-7, -7, -7};
    SampleRows(values.data(), 2, few);
    EXPECT_EQ(few[2], -7) << "no more rows than asked for";
}

} // namespace
