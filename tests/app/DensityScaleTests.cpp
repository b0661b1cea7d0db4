// The density display's scale: where each mapping puts the ends of the ramp and the steps
// between, how the top is found among the counts, and that a render writes what the
// scale says.

#include "DensityCounts.h"
#include "DensityScale.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

int StepOf(int index)
{
    return index - RampFirst;
}

// Every mapping: 0 stays black, top and beyond show at the ramp's top, every count above 0
// at least at its first step, and the steps never go down as the counts go up.
TEST(DensityScaleTest, TheTopIsTheRampsTopAndEveryLitCountIsOnTheRamp)
{
    const TDensityMapping mappings[] = {{TDensityScaleKind::Log, 3}, {TDensityScaleKind::Log, 1},
                                        {TDensityScaleKind::Log, 9}, {TDensityScaleKind::Linear, 3},
                                        {TDensityScaleKind::Gamma, 3}};
    for (const TDensityMapping& mapping : mappings)
        for (const std::uint32_t top : {1u, 2u, 256u, 1000u * 256u, TDensityCounts::HalvingThreshold, UINT32_MAX}) {
            SCOPED_TRACE(testing::Message() << DescribeMapping(mapping) << ", top " << top);
            const TDensityScale scale(mapping, top);
            EXPECT_EQ(scale.IndexOf(0), BackgroundIndex);
            EXPECT_GE(scale.IndexOf(1), RampFirst + 1);
            if (mapping.Kind == TDensityScaleKind::Log && top >= 1e9) {
                EXPECT_EQ(scale.IndexOf(1), RampFirst + 1);
            }
            EXPECT_EQ(scale.IndexOf(top), RampLast);
            if (top > 1) {
                EXPECT_LT(scale.IndexOf(top - 1), RampLast);
            }
            EXPECT_EQ(scale.IndexOf(UINT32_MAX), RampLast);
            int previous = RampFirst + 1;
            for (double c = 1; c <= top; c = std::max(c + 1, c * 1.01)) {
                const int index = scale.IndexOf(static_cast<std::uint32_t>(c));
                ASSERT_GE(index, previous) << c;
                previous = index;
            }
        }
}

// Where the steps fall: the log scale ten steps a decade over three decades, its first
// step at and below a thousandth of the top; the linear one a thirtieth of the top a
// step; gamma its middle step at (1/2)^2.2 of the top.
TEST(DensityScaleTest, EachMappingPutsItsStepsWhereItsCurveSays)
{
    const std::uint32_t top = 1000000;
    const TDensityScale log3({TDensityScaleKind::Log, 3}, top);
    EXPECT_EQ(StepOf(log3.IndexOf(top / 10)), 21);
    EXPECT_EQ(StepOf(log3.IndexOf(top / 100)), 11);
    EXPECT_EQ(StepOf(log3.IndexOf(top / 1000)), 1);
    EXPECT_EQ(StepOf(log3.IndexOf(top / 1000 - 1)), 1);
    EXPECT_EQ(StepOf(log3.IndexOf(top / 10 - 1)), 20);
    EXPECT_DOUBLE_EQ(log3.Bottom(), top / 1000.0);
    const TDensityScale log5({TDensityScaleKind::Log, 5}, top);
    EXPECT_EQ(StepOf(log5.IndexOf(top / 1000)), 13) << "six steps a decade";
    const TDensityScale linear({TDensityScaleKind::Linear, 3}, top);
    EXPECT_EQ(StepOf(linear.IndexOf(top / 2)), 16);
    EXPECT_EQ(StepOf(linear.IndexOf((top + 29) / 30)), 2);
    EXPECT_EQ(StepOf(linear.IndexOf(top / 30)), 1);
    const TDensityScale gamma({TDensityScaleKind::Gamma, 3}, top);
    const auto middle = static_cast<std::uint32_t>(std::ceil(top * std::pow(0.5, 2.2)));
    EXPECT_EQ(StepOf(gamma.IndexOf(middle)), 16);
    EXPECT_EQ(StepOf(gamma.IndexOf(middle - 1)), 15);
}

// The top is the 99.5th percentile of the counts above 0 by rank, to within the
// histogram's sixteenth of an octave, whatever the spread of the counts and however many
// pixels are empty.
TEST(DensityScaleTest, TheTopIsThePercentileOfTheLitCounts)
{
    std::mt19937 random(41);
    for (int set = 0; set < 30; ++set) {
        SCOPED_TRACE(set);
        std::vector<std::uint32_t> counts(5000 + 3000 * set);
        const double spread = 1 + set % 6 * 4;
        for (std::uint32_t& c : counts)
            c = random() % 3 == 0 ? 0u
                                  : static_cast<std::uint32_t>(std::exp2(spread * std::generate_canonical<double, 32>(random)));
        if (set == 29)
            std::fill(counts.begin(), counts.end(), 0u);
        const std::uint32_t largest = *std::max_element(counts.begin(), counts.end());
        std::vector<std::uint32_t> lit;
        std::copy_if(counts.begin(), counts.end(), std::back_inserter(lit), [](std::uint32_t c) { return c != 0; });
        std::sort(lit.begin(), lit.end());
        const std::uint32_t top = TopOfCounts(counts);
        if (lit.empty()) {
            EXPECT_EQ(top, 0u);
            continue;
        }
        const auto rank = static_cast<std::size_t>(std::ceil(lit.size() * (TopPercentile / 100)));
        const std::uint32_t exact = lit[rank - 1];
        EXPECT_LE(top, largest);
        EXPECT_GE(top, 1u);
        EXPECT_NEAR(std::log2(top), std::log2(exact), 1.0 / 16 + 1e-9) << top << " for " << exact;
    }
}

// A render shows each count at the index its mapping's scale gives it, the top found
// among the counts, empty pixels included, and says in hits where the ramp's ends were.
TEST(DensityScaleTest, ARenderShowsEveryCountAtTheScalesIndex)
{
    for (const TDensityScaleKind kind : {TDensityScaleKind::Log, TDensityScaleKind::Linear, TDensityScaleKind::Gamma}) {
        SCOPED_TRACE(ScaleKindName(kind));
        TDensityCounts counts;
        counts.SetPersistence(std::nullopt);
        counts.SetMapping({kind, 4});
        std::mt19937 random(3);
        for (int line = 0; line < 3000; ++line) {
            const std::uint32_t x0 = random() % PictureWidth, x1 = random() % PictureWidth;
            const std::uint32_t y0 = random() % PictureHeight, y1 = random() % PictureHeight;
            CountLine(counts.Rows(), x0, y0, x1, y1, TDensityCounts::HitUnit * (1 + random() % 50));
        }
        std::vector<std::uint8_t> pixels(std::size_t{PictureBitmapWidth} * PictureHeight);
        std::vector<PixelRow> rows(PictureHeight);
        for (std::size_t y = 0; y < rows.size(); ++y)
            rows[y] = pixels.data() + std::size_t{PictureBitmapWidth} * y;
        counts.Render(rows.data(), 0.0, nullptr);

        std::vector<std::uint32_t> all;
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                all.push_back(counts.Count(x, y));
        const std::uint32_t largest = *std::max_element(all.begin(), all.end());
        const TDensityScale scale({kind, 4}, TopOfCounts(all, TopSampleStride));
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                ASSERT_EQ(rows[static_cast<std::size_t>(y)][x], scale.IndexOf(counts.Count(x, y))) << x << "," << y;
        ASSERT_TRUE(counts.LastScale());
        EXPECT_DOUBLE_EQ(counts.LastScale()->TopHits, TopOfCounts(all, TopSampleStride) / double(TDensityCounts::HitUnit));
        EXPECT_DOUBLE_EQ(counts.LastScale()->BusiestHits, largest / double(TDensityCounts::HitUnit));
        EXPECT_LT(counts.LastScale()->BottomHits, counts.LastScale()->TopHits);
    }
}

TEST(DensityScaleTest, ScaleNamesAndDecadesReadBackAsWritten)
{
    for (const TDensityScaleKind kind : {TDensityScaleKind::Log, TDensityScaleKind::Linear, TDensityScaleKind::Gamma})
        EXPECT_EQ(ScaleKindNamed(ScaleKindName(kind)), kind);
    EXPECT_FALSE(ScaleKindNamed("Log"));
    EXPECT_FALSE(DecadesValid(0.5));
    EXPECT_FALSE(DecadesValid(std::nan("")));
    EXPECT_TRUE(DecadesValid(3));
    EXPECT_EQ(DescribeMapping({}), "log scale over 3 decades");
    EXPECT_EQ(DescribeMapping({TDensityScaleKind::Gamma, 3}), "gamma scale");
}

} // namespace
