#include "ErrorRate.h"
#include "NumberText.h"
#include "Sweep.h"
#include "TargetCrossing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// The curve of rate over xs, each interval from a half to twice the rate.
std::vector<TRatePoint> CurveOf(const std::vector<double>& xs, const std::function<double(double)>& rate)
{
    std::vector<TRatePoint> curve;
    for (const double x : xs)
        curve.push_back({x, rate(x), rate(x) / 2, rate(x) * 2});
    return curve;
}

std::vector<double> Grid(double from, double to, double step)
{
    std::vector<double> xs;
    for (int i = 0; from + i * step <= to + 1e-9; ++i)
        xs.push_back(from + i * step);
    return xs;
}

// Where the Gaussian tail is rate: its inverse, by halving.
double TailInverse(double rate)
{
    double low = 0, high = 40;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (GaussianTail(mid) > rate ? low : high) = mid;
    }
    return (low + high) / 2;
}

// A rate falling tenfold every 2 (a straight line on the log scale): linear interpolation
// in its logarithm is exact, and so is each crossing.
double Falling(double x)
{
    return std::pow(10.0, -x / 2);
}

struct TCase {
    const char* Name;
    std::vector<TRatePoint> Curve;
    double Target;
    TRateTrend Trend;
    TCrossingKind Kind;
    double X, Left, Right, From, To;
    double Tolerance = 1e-9;
};

TEST(TargetCrossingTest, CrossingsOfKnownCurves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The Gaussian tail against deviations: its crossing of 1e-4 is the tail's inverse,
    // and over steps of 0.05 the log-linear read-off misses it by well under 1e-3.
    const double tail = TailInverse(1e-4);
    const auto gaussian = [](double x) { return GaussianTail(x); };
    const auto rising = [](double x) { return std::pow(10.0, x / 2 - 6); };
    const std::vector<TCase> cases = {
        {"exponential, falling", CurveOf(Grid(0, 10, 1), Falling), std::pow(10.0, -3.3), TRateTrend::Falling,
         TCrossingKind::Crossed, 6.6, 6, 7, -2 * std::log10(2 * std::pow(10.0, -3.3)),
         -2 * std::log10(std::pow(10.0, -3.3) / 2)},
        {"exponential, rising", CurveOf(Grid(0, 10, 1), rising), 2e-4, TRateTrend::Rising, TCrossingKind::Crossed,
         2 * (std::log10(2e-4) + 6), 4, 5, 2 * (std::log10(1e-4) + 6), 2 * (std::log10(4e-4) + 6)},
        {"Gaussian tail", CurveOf(Grid(2, 5, 0.05), gaussian), 1e-4, TRateTrend::Falling, TCrossingKind::Crossed, tail,
         2 + std::floor((tail - 2) / 0.05) * 0.05, 2 + std::ceil((tail - 2) / 0.05) * 0.05, TailInverse(2e-4),
         TailInverse(5e-5), 1e-3},
        {"a point at the target", {{0, 1e-2, 5e-3, 2e-2}, {1, 1e-3, 5e-4, 2e-3}, {2, 1e-4, 5e-5, 2e-4}}, 1e-3,
         TRateTrend::Falling, TCrossingKind::Crossed, 1, 1, 2, std::log(0.2) / std::log(0.1),
         1 + std::log(0.5) / std::log(0.1)},
        // Above the target, below, above again at 4 and below from 5 on: the crossing is
        // the one nearest the low-rate end, between 4 and 5; the lower bound's is at 2 to 3.
        {"not monotone",
         {{0, 1e-2, 5e-3, 2e-2}, {1, 1e-3, 5e-4, 2e-3}, {2, 2e-4, 1.2e-4, 4e-4}, {3, 5e-5, 2.5e-5, 1e-4},
          {4, 1.5e-4, 7.5e-5, 3e-4}, {5, 2e-5, 1e-5, 4e-5}},
         1e-4, TRateTrend::Falling, TCrossingKind::Crossed, 4 + std::log(1e-4 / 1.5e-4) / std::log(2e-5 / 1.5e-4), 4,
         5, 2 + std::log(1e-4 / 1.2e-4) / std::log(2.5e-5 / 1.2e-4),
         4 + std::log(1e-4 / 3e-4) / std::log(4e-5 / 3e-4)},
        // No errors at 2: the crossing lies between 1 and 2 but cannot be read off.
        {"beside a point without errors", {{0, 1e-3, 5e-4, 2e-3}, {1, 2e-4, 1e-4, 4e-4}, {2, 0, 0, 3.7e-5}}, 1e-4,
         TRateTrend::Falling, TCrossingKind::Crossed, nan, 1, 2, 1,
         1 + std::log(1e-4 / 4e-4) / std::log(3.7e-5 / 4e-4)},
        // Never below, nor is the upper bound: the span is open on the low-rate side.
        {"stays above", {{0, 1e-2, 5e-3, 2e-2}, {1, 1e-3, 5e-4, 2e-3}, {2, 3e-4, 5e-5, 6e-4}}, 1e-4,
         TRateTrend::Falling, TCrossingKind::StaysAbove, nan, nan, nan, 1 + std::log(0.2) / std::log(0.1), Inf},
        {"stays below", {{0, 5e-5, 2e-5, 2e-4}, {1, 1e-5, 5e-6, 5e-5}}, 1e-4, TRateTrend::Falling,
         TCrossingKind::StaysBelow, nan, nan, nan, -Inf, 0.5},
        // Rising and below throughout, bounds and all: beyond the high end.
        {"stays below, rising", CurveOf(Grid(0, 3, 1), rising), 1e-4, TRateTrend::Rising, TCrossingKind::StaysBelow,
         nan, nan, nan, Inf, Inf},
        {"empty", {}, 1e-4, TRateTrend::Falling, TCrossingKind::Empty, nan, nan, nan, -Inf, Inf},
    };
    const auto same = [](double expected, double found, double tolerance) {
        return std::isnan(expected) ? std::isnan(found)
                                    : (std::isinf(expected) ? expected == found
                                                            : std::abs(expected - found) <= tolerance);
    };
    for (const TCase& c : cases) {
        const TTargetCrossing crossing = FindCrossing(c.Curve, c.Target, c.Trend);
        EXPECT_EQ(crossing.Kind, c.Kind) << c.Name;
        EXPECT_PRED3(same, c.X, crossing.X, c.Tolerance) << c.Name;
        EXPECT_PRED3(same, c.Left, crossing.Left, 1e-9) << c.Name;
        EXPECT_PRED3(same, c.Right, crossing.Right, 1e-9) << c.Name;
        EXPECT_PRED3(same, c.From, crossing.From, c.Tolerance) << c.Name;
        EXPECT_PRED3(same, c.To, crossing.To, c.Tolerance) << c.Name;
        if (crossing.Interpolated()) {
            EXPECT_LE(crossing.From, crossing.X) << c.Name;
            EXPECT_LE(crossing.X, crossing.To) << c.Name;
        }
    }
}

// The gain is how much less SNR, or how much more density or jitter, the better detector
// needs; its span the widest the two spans allow.
TEST(TargetCrossingTest, GainBetweenTwoDetectors)
{
    const std::vector<double> xs = Grid(0, 20, 1);
    const auto shifted = [](double x) { return Falling(x + 4); };
    const TTargetCrossing worse = FindCrossing(CurveOf(xs, Falling), 1e-4, TRateTrend::Falling);
    const TTargetCrossing better = FindCrossing(CurveOf(xs, shifted), 1e-4, TRateTrend::Falling);
    const std::optional<TCrossingGain> gain = GainBetween(worse, better, TRateTrend::Falling);
    ASSERT_TRUE(gain);
    EXPECT_NEAR(gain->Gain, 4, 1e-9);
    EXPECT_NEAR(gain->From, worse.From - better.To, 1e-12);
    EXPECT_NEAR(gain->To, worse.To - better.From, 1e-12);
    EXPECT_LT(gain->From, 4);
    EXPECT_GT(gain->To, 4);

    // Rising: the better detector reaches the target further along.
    const auto up = [](double x) { return std::pow(10.0, x / 2 - 6); };
    const auto upBetter = [&](double x) { return up(x - 3); };
    const std::optional<TCrossingGain> rising =
        GainBetween(FindCrossing(CurveOf(xs, up), 1e-4, TRateTrend::Rising),
                    FindCrossing(CurveOf(xs, upBetter), 1e-4, TRateTrend::Rising), TRateTrend::Rising);
    ASSERT_TRUE(rising);
    EXPECT_NEAR(rising->Gain, 3, 1e-9);

    const TTargetCrossing above = FindCrossing(CurveOf(Grid(0, 6, 1), Falling), 1e-4, TRateTrend::Falling);
    EXPECT_FALSE(GainBetween(above, better, TRateTrend::Falling)) << "one of them never reaches the target";
}

// The detectors' rates and intervals are those the sweep's table writes, and their curve
// takes its settings from the swept axis.
TEST(TargetCrossingTest, DetectorCurvesAreTheTablesRates)
{
    std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    std::vector<TSweepPoint> points;
    for (const double snr : {14.0, 12.0})
        points.push_back(MeasurePoint(SettingsAt({}, TSweepAxis::Snr, snr), {20000, std::nullopt},
                                      SweepPointSeed(1, TSweepAxis::Snr, snr), cancel, bits));
    std::istringstream table(SweepCsv(points));
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(table, line)) {
        rows.emplace_back();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            rows.back().push_back(cell);
    }
    ASSERT_EQ(rows.size(), 3u);
    const auto column = [&](const std::string& name) {
        for (std::size_t c = 0; c < rows[0].size(); ++c)
            if (rows[0][c] == name)
                return c;
        ADD_FAILURE() << "no column " << name;
        return std::size_t{0};
    };
    for (const TSweepDetector& detector : SweepDetectors()) {
        const std::vector<TRatePoint> curve = DetectorCurve(points, TSweepAxis::Snr, detector);
        ASSERT_EQ(curve.size(), 2u) << detector.Name;
        EXPECT_EQ(curve[0].X, 12) << "in increasing setting";
        EXPECT_EQ(curve[1].X, 14);
        for (int p = 0; p < 2; ++p) {
            // The table's rows are in the points' order: 14 then 12.
            const std::vector<std::string>& row = rows[2 - static_cast<std::size_t>(p)];
            const std::string name = detector.Name;
            EXPECT_EQ(ShortestText(curve[p].Rate), row[column(name + "_rate")]) << name;
            EXPECT_EQ(ShortestText(curve[p].Low), row[column(name + "_rate_low")]) << name;
            EXPECT_EQ(ShortestText(curve[p].High), row[column(name + "_rate_high")]) << name;
        }
    }
}

} // namespace
