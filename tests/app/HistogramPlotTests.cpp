// The histogram of the samples at the bit instants: which bin a sample lands in, the
// levels at the bins' centres, the bars the plot draws, the fitted Gaussians and the saves.

#include "HistogramPlot.h"

#include "EyeStatistics.h"

#include "Dialogs.h"

#include <QAction>
#include <QAreaSeries>
#include <QChart>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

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

// Bins of 0.02 from -3.01, each holding its lower edge: every ideal level at the centre
// of its bin, so that a noise-free level fills one bin; values beyond the ends in the end
// bins.
TEST(HistogramTest, EachLevelIsTheCentreOfTheBinItsSamplesLandIn)
{
    for (int level = -2; level <= 2; ++level) {
        SCOPED_TRACE(level);
        const int bin = (level + 3) * 50;
        EXPECT_NEAR(TEyeStatistics::HistogramBinCentre(bin), level, 1e-12);
        // A float step either side of the level, as a noise-free channel rounds it.
        for (const float value : {float(level), std::nextafter(float(level), -3.0f), std::nextafter(float(level), 3.0f)})
            EXPECT_EQ(BinOf(value), bin) << value;
    }
    EXPECT_NEAR(TEyeStatistics::HistogramBinCentre(0), -3.0, 1e-12);
    EXPECT_NEAR(TEyeStatistics::HistogramBinCentre(TEyeStatistics::HistogramBins - 1), 3.0, 1e-12);
    const struct {
        float Value;
        int Bin;
    } cases[] = {{-0.5f, 125}, {0.5f, 175}, {0.0089f, 150}, {0.0111f, 151}, {-0.0111f, 149},
                 {-3.0f, 0},   {3.0f, 300}, {1e6f, 300},     {-1e6f, 0},      {-3.02f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BinOf(c.Value), c.Bin) << "value " << c.Value;
}

// The plot draws each bin as a bar of its width, standing on the foot of the count axis,
// with nothing between the bars but the foot: no slope joins one level's bar to the
// next. Its count axis reaches the power of ten above twice the fullest bin.
TEST(HistogramTest, ThePlotDrawsEachBinAsABarOfItsWidth)
{
    TEyeStatistics statistics;
    std::array<float, Phases> around{};
    const std::array<std::pair<float, int>, 4> samples = {{{-2.0f, 1}, {0.0f, 30}, {0.02f, 5}, {2.5f, 7}}};
    for (const auto& [value, count] : samples) {
        around.fill(value);
        for (int i = 0; i < count; ++i)
            statistics.Add(0, around.data());
    }
    THistogramPlot plot;
    plot.Show(statistics);
    const double foot = THistogramPlot::Foot;
    const double lowest = TEyeStatistics::HistogramLowest;
    const auto edge = [&](double centre) { return centre - TEyeStatistics::HistogramBinWidth / 2; };
    const auto after = [&](double centre) { return centre + TEyeStatistics::HistogramBinWidth / 2; };
    const std::vector<std::pair<double, double>> expected = {
        {lowest, foot},      {edge(-2), foot},   {edge(-2), 1},      {after(-2), 1},     {after(-2), foot},
        {edge(0), foot},     {edge(0), 30},      {after(0), 30},     {after(0), 5},      {after(0.02), 5},
        {after(0.02), foot}, {edge(2.5), foot},  {edge(2.5), 7},     {after(2.5), 7},    {after(2.5), foot},
        {-lowest, foot}};
    const QList<QPointF> outline = plot.Outline();
    ASSERT_EQ(outline.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(outline[qsizetype(i)].x(), expected[i].first, 1e-9);
        EXPECT_EQ(outline[qsizetype(i)].y(), expected[i].second);
    }
    auto* bars = qobject_cast<QAreaSeries*>(plot.chart()->series().front());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->upperSeries()->points(), outline);
    const auto* countAxis = qobject_cast<QLogValueAxis*>(plot.chart()->axes(Qt::Vertical).front());
    ASSERT_NE(countAxis, nullptr);
    EXPECT_EQ(countAxis->max(), 100.0);
    EXPECT_EQ(countAxis->min(), foot);
}

// A level's Gaussian, when asked for, peaks at its mean with its count times the bin width
// over sigma root 2 pi; a level without spread, a spike inside one bin, gets none.
TEST(HistogramTest, TheFittedGaussiansFollowEachLevelsMeanAndDeviation)
{
    TEyeStatistics statistics;
    std::array<float, Phases> around{};
    // Level 1 at 0.9 and 1.1 alike: mean 1, deviation 0.1; level -1 without spread.
    for (const float value : {0.9f, 1.1f})
        for (int i = 0; i < 500; ++i) {
            around.fill(value);
            statistics.Add(1, around.data());
        }
    around.fill(-1.0f);
    for (int i = 0; i < 100; ++i)
        statistics.Add(-1, around.data());
    THistogramPlot plot;
    plot.Show(statistics);
    EXPECT_TRUE(plot.Gaussian(1).isEmpty()) << "none until asked for";
    plot.SetGaussians(true);
    const QList<QPointF> curve = plot.Gaussian(1);
    ASSERT_FALSE(curve.isEmpty());
    const auto top = std::max_element(curve.begin(), curve.end(), [](auto a, auto b) { return a.y() < b.y(); });
    EXPECT_NEAR(top->x(), 1.0, 1e-6);
    EXPECT_NEAR(top->y(), 1000 * 0.02 / (0.1 * std::sqrt(2 * std::numbers::pi)), 1e-3);
    EXPECT_NEAR(curve.front().x(), 1.0 - 0.6, 1e-6);
    EXPECT_TRUE(plot.Gaussian(-1).isEmpty());
    EXPECT_TRUE(plot.Gaussian(0).isEmpty());
    const std::string csv = plot.DataCsv();
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "low,centre,high,count,fitted");
}

// Save Data writes what is plotted, a line a bin, through the save dialog; Save Image a PNG
// of the chart.
TEST(HistogramTest, TheMenuSavesTheBinsAndTheImage)
{
    TEyeStatistics statistics;
    std::array<float, Phases> around{};
    around.fill(1.0f);
    for (int i = 0; i < 259; ++i)
        statistics.Add(1, around.data());
    THistogramPlot plot;
    plot.resize(400, 260);
    plot.Show(statistics);
    QTemporaryDir dir;
    std::string asked;
    SetSaveDialogAnswer([&](TSaveDialog& dialog) {
        asked = dialog.FileName;
        dialog.FileName = dir.filePath(QString::fromStdString(dialog.FileName)).toStdString();
        return true;
    });
    for (QAction* action : plot.Menu()->actions())
        if (action->objectName() == "save data" || action->objectName() == "save image")
            action->trigger();
    SetSaveDialogAnswer(nullptr);
    EXPECT_EQ(asked, "histogram.png");
    QFile csv(dir.filePath("histogram.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), TEyeStatistics::HistogramBins + 1);
    EXPECT_EQ(lines[0], "low,centre,high,count");
    EXPECT_EQ(lines[1 + 200], "0.99,1.00,1.01,259") << "level 1's bin, whole";
    EXPECT_EQ(lines[1 + 201].section(',', 3), "0");
    const QImage image(dir.filePath("histogram.png"));
    EXPECT_EQ(image.size(), plot.grab().size());
}

} // namespace
