// The error-rate contours: found on a rate field whose contours are known in closed form,
// and drawn where the picture's layout puts phases and thresholds.

#include "DensityContours.h"
#include "PictureLayout.h"
#include "TailFit.h"

#include <gtest/gtest.h>


#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A Gaussian well in each eye: rate = exp((r^2 - s^2) / 2), r the distance from the eye's
// centre in units of a in phase and b in threshold, so the contour at rate R is the
// ellipse r^2 = s^2 + 2 ln R.
constexpr double A = 0.065, B = 0.065, S2 = 60;

double CentreOf(int eye)
{
    return 1.5 - eye;
}

std::optional<double> Well(int eye, double phase, double threshold)
{
    const double p = phase / A, t = (threshold - CentreOf(eye)) / B;
    return std::exp((p * p + t * t - S2) / 2);
}

double RadiusAt(double rate)
{
    return std::sqrt(S2 + 2 * std::log(rate));
}

TEST(DensityContoursTest, EveryContourOfAGaussianWellLiesOnItsEllipseAllRoundIt)
{
    const std::vector<TContour> contours = ExtractContours(Well);
    ASSERT_EQ(contours.size(), std::size_t{4 * ContourRates.size()});
    for (const TContour& contour : contours) {
        SCOPED_TRACE(testing::Message() << "eye " << contour.Eye << ", rate " << contour.Rate);
        const double radius = RadiusAt(contour.Rate);
        ASSERT_GT(contour.Segments.size(), 12u);
        double minPhase = 1, maxPhase = -1, minT = 9, maxT = -9;
        for (const TContourSegment& s : contour.Segments)
            for (const auto& [phase, threshold] : {std::pair{s.Phase0, s.Threshold0}, std::pair{s.Phase1, s.Threshold1}}) {
                const double p = phase / A, t = (threshold - CentreOf(contour.Eye)) / B;
                // Linear interpolation on a grid of 1/50 UI and 1/40 of a level.
                EXPECT_NEAR(std::hypot(p, t), radius, 0.05 * radius) << phase << ", " << threshold;
                minPhase = std::min(minPhase, phase);
                maxPhase = std::max(maxPhase, phase);
                minT = std::min(minT, threshold);
                maxT = std::max(maxT, threshold);
            }
        // Closed round the centre: it reaches out as far on every side.
        EXPECT_NEAR(maxPhase, radius * A, 0.02);
        EXPECT_NEAR(minPhase, -radius * A, 0.02);
        EXPECT_NEAR(maxT - CentreOf(contour.Eye), radius * B, 0.025);
        EXPECT_NEAR(CentreOf(contour.Eye) - minT, radius * B, 0.025);
    }
}

// A field that is unknown (no samples yet) or never reaches the rates gives no lines.
TEST(DensityContoursTest, NoLinesWhereTheRateIsUnknownOrNeverThere)
{
    for (const TEyeErrorRate& rate : {TEyeErrorRate([](int, double, double) -> std::optional<double> { return std::nullopt; }),
                                      TEyeErrorRate([](int, double, double) -> std::optional<double> { return 0.4; })})
        for (const TContour& contour : ExtractContours(rate))
            EXPECT_TRUE(contour.Segments.empty());
}

// Drawn at both sampling instants, the phase at 250 columns a bit period and the
// threshold on the picture's level rows; nothing outside the contours' places but labels.
TEST(DensityContoursTest, DrawnWhereTheLayoutPutsPhaseAndThreshold)
{
    std::vector<std::uint8_t> pixels(std::size_t{PictureBitmapWidth} * PictureHeight);
    std::vector<PixelRow> rows(PictureHeight);
    for (int y = 0; y < PictureHeight; ++y)
        rows[static_cast<std::size_t>(y)] = pixels.data() + std::size_t{PictureBitmapWidth} * y;
    const std::vector<TContour> contours = ExtractContours(Well);
    DrawContours(rows.data(), {contours[0]}, 77); // the top eye's 1e-3
    const double radius = RadiusAt(1e-3);
    for (const int column : SamplingColumns) {
        const int right = column + static_cast<int>(std::lround(radius * A * PictureWidth / 2));
        const int top = RowOf(CentreOf(0) + radius * B);
        EXPECT_EQ(rows[static_cast<std::size_t>(RowOf(CentreOf(0)))][right], 77) << column;
        EXPECT_EQ(rows[static_cast<std::size_t>(top)][column], 77) << column;
        EXPECT_EQ(rows[static_cast<std::size_t>(RowOf(CentreOf(0)))][column], 0) << "the eye's centre is open";
    }
}

// The drawn field is the fitted tails' own, and nothing where nothing was counted.
TEST(DensityContoursTest, TheFieldIsTheFittedTails)
{
    EXPECT_FALSE(FittedRateField(TEyeStatistics())(0, 0, 1.5));

    TEyeStatistics statistics;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.25f);
    std::uniform_int_distribution<int> written(-2, 2);
    std::array<float, Phases> around{};
    for (int i = 0; i < 200000; ++i) {
        const int level = written(random);
        for (float& sample : around)
            sample = float(level) + noise(random);
        statistics.Add(level, around.data());
    }
    const TTailFit fit = FitTails(statistics);
    const TEyeErrorRate field = FittedRateField(statistics);
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        for (const double threshold : {1.5 - eye - 0.2, 1.5 - eye, 1.5 - eye + 0.3}) {
            const std::optional<double> rate = field(eye, 0, threshold);
            ASSERT_TRUE(rate) << eye;
            EXPECT_EQ(rate, FittedEyeErrorRate(fit, eye, 0, threshold));
            EXPECT_GT(*rate, 0);
        }
}

} // namespace
