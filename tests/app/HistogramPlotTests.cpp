// The histogram of the samples at the bit instants: which bin a sample lands in, at the
// bins' edges and beyond the ends, and where the plot draws each bin.

#include "HistogramPlot.h"

#include "EyeStatistics.h"

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Statistics of one instant, sampled at value at every phase.
TEyeStatistics OneSample(float value)
{
    std::array<float, Phases> around{};
    around.fill(value);
    TEyeStatistics statistics;
    statistics.Add(0, around.data());
    return statistics;
}

int BinOf(float value)
{
    const TEyeStatistics statistics = OneSample(value);
    for (int bin = 0; bin < TEyeStatistics::HistogramBins; ++bin)
        if (statistics.HistogramCount(bin) == 1)
            return bin;
    return -1;
}

// Bins of 0.02 from -3, each holding its lower edge: the ideal levels sit at the bottom of
// theirs, a value a step below an edge in the bin before, and values beyond the ends in
// the end bins.
TEST(HistogramTest, ASampleLandsInTheBinWhoseLowerEdgeItReaches)
{
    // A float step below level 1.
    const float below = std::nextafter(1.0f, 0.0f);
    const struct {
        float Value;
        int Bin;
    } cases[] = {{-3.0f, 0},   {-2.0f, 50},  {-1.0f, 100}, {0.0f, 150},    {1.0f, 200},       {2.0f, 250},
                 {below, 199}, {0.01f, 150}, {2.99f, 299}, {3.0f, 299},    {-3.01f, 0},       {1e6f, 299},
                 {-1e6f, 0},   {std::nextafter(-3.0f, 0.0f), 0}, {std::nextafter(3.0f, 0.0f), 299}};
    for (const auto& c : cases)
        EXPECT_EQ(BinOf(c.Value), c.Bin) << "value " << c.Value;
}

// The plot draws each bin that holds samples at its centre and height, and nothing for
// the empty ones; its count axis reaches the power of ten above twice the fullest bin.
TEST(HistogramTest, ThePlotDrawsEachFullBinAtItsCentre)
{
    TEyeStatistics statistics;
    std::array<float, Phases> around{};
    const std::array<std::pair<float, int>, 3> samples = {{{-2.0f, 1}, {0.0f, 30}, {2.5f, 7}}};
    for (const auto& [value, count] : samples) {
        around.fill(value);
        for (int i = 0; i < count; ++i)
            statistics.Add(0, around.data());
    }
    THistogramPlot plot;
    plot.Show(statistics);
    auto* counts = qobject_cast<QLineSeries*>(plot.chart()->series().front());
    ASSERT_NE(counts, nullptr);
    const QList<QPointF> points = counts->points();
    ASSERT_EQ(points.size(), qsizetype(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(points[qsizetype(i)].x(), samples[i].first + 0.01, 1e-9);
        EXPECT_EQ(points[qsizetype(i)].y(), samples[i].second);
    }
    const auto* countAxis = qobject_cast<QLogValueAxis*>(plot.chart()->axes(Qt::Vertical).front());
    ASSERT_NE(countAxis, nullptr);
    EXPECT_EQ(countAxis->max(), 100.0);
}

} // namespace
