// The bathtub: measured points apart from the bounds of phases without errors, lines
// only between measured neighbours, the Q scale, extrapolated walls, the saves, and a rate
// axis whose labels are readable however many decades a long stream reaches.

#include "BathtubPlot.h"

#include "Dialogs.h"
#include "ErrorRate.h"
#include "EyeStatistics.h"

#include <QAction>
#include <QChart>
#include <QFile>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QValueAxis>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLogValueAxis>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// 1000 instants of level 0: 3 of them wrong half a bit period early, 1 at 0.4 early, 2
// half a bit period late; every other phase right.
TEyeStatistics Walls()
{
    TEyeStatistics statistics;
    for (int i = 0; i < 1000; ++i) {
        std::array<float, Phases> around{};
        if (i < 3)
            around[0] = 1.0f;
        if (i < 1)
            around[1] = 1.0f;
        if (i < 2)
            around[Phases - 1] = -1.0f;
        statistics.Add(0, around.data());
    }
    return statistics;
}

template <typename Series>
std::vector<Series*> SeriesOf(const TBathtubPlot& plot)
{
    std::vector<Series*> found;
    for (QAbstractSeries* series : plot.chart()->series())
        if (auto* typed = qobject_cast<Series*>(series))
            found.push_back(typed);
    return found;
}

QScatterSeries* Named(const TBathtubPlot& plot, const QString& name)
{
    for (QScatterSeries* series : SeriesOf<QScatterSeries>(plot))
        if (series->name() == name)
            return series;
    return nullptr;
}

// A phase with errors is measured, its rate errors / instants; one without is the exact
// 95 % bound for none in the instants, marked as such and drawn apart. Lines join only
// measured neighbours: none reaches across the bounds in the middle.
TEST(BathtubPlotTest, PhasesWithoutErrorsAreBoundsAndOnlyMeasuredNeighboursAreJoined)
{
    const std::vector<TBathtubPoint> points = TBathtubPlot::PointsOf(Walls());
    ASSERT_EQ(points.size(), std::size_t(Phases));
    const double bound = ErrorRateInterval(0, 1000).Upper;
    const std::array<std::int64_t, Phases> errors = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    for (int p = 0; p < Phases; ++p) {
        SCOPED_TRACE(p);
        const TBathtubPoint& point = points[std::size_t(p)];
        EXPECT_NEAR(point.Phase, (p - PhaseReach) / 10.0, 1e-12);
        EXPECT_EQ(point.Errors, errors[std::size_t(p)]);
        EXPECT_EQ(point.Bound, errors[std::size_t(p)] == 0);
        EXPECT_EQ(point.Rate, point.Bound ? bound : errors[std::size_t(p)] / 1000.0);
    }
    EXPECT_TRUE(TBathtubPlot::PointsOf(TEyeStatistics{}).empty());

    TBathtubPlot plot;
    plot.Show(Walls());
    QScatterSeries* measured = Named(plot, "measured");
    QScatterSeries* bounds = Named(plot, "no errors: 95 % bound");
    ASSERT_TRUE(measured && bounds);
    EXPECT_EQ(measured->points(), (QList<QPointF>{{-0.5, 0.003}, {-0.4, 0.001}, {0.5, 0.002}}));
    ASSERT_EQ(bounds->count(), 8);
    for (const QPointF& point : bounds->points())
        EXPECT_EQ(point.y(), bound);
    EXPECT_FALSE(bounds->lightMarker().isNull()) << "drawn apart from the measured points";
    // Every line joins measured points next to each other, no further than one phase.
    int joined = 0;
    for (QLineSeries* line : SeriesOf<QLineSeries>(plot)) {
        if (line->name() == "extrapolated" || line->count() < 2 || line->at(0).y() == line->at(1).y())
            continue; // the extrapolation's, empty, and the marked rates' level lines
        for (qsizetype i = 0; i < line->count(); ++i) {
            EXPECT_TRUE(measured->points().contains(line->at(i))) << line->at(i).x();
            if (i > 0) {
                EXPECT_NEAR(line->at(i).x() - line->at(i - 1).x(), 0.1, 1e-9);
            }
        }
        ++joined;
    }
    EXPECT_EQ(joined, 1) << "-0.5 to -0.4 only";
}

// On the Q scale every point is the inverse Gaussian tail of its rate, high rates at the
// top; the menu's check turns it on and off.
TEST(BathtubPlotTest, TheQScaleShowsEachRateAsItsGaussianQ)
{
    for (const auto& [rate, q] : {std::pair{0.5, 0.0}, {1e-3, 3.090232306}, {1e-6, 4.753424309}, {1e-12, 7.034484}})
        EXPECT_NEAR(TBathtubPlot::QOfRate(rate), q, 1e-6) << rate;
    TBathtubPlot plot;
    plot.Show(Walls());
    QAction* check = nullptr;
    for (QAction* action : plot.Menu()->actions())
        if (action->objectName() == "q scale")
            check = action;
    ASSERT_NE(check, nullptr);
    check->trigger();
    EXPECT_TRUE(plot.QScale());
    const QList<QPointF> measured = Named(plot, "measured")->points();
    ASSERT_EQ(measured.size(), 3);
    EXPECT_NEAR(measured[1].y(), TBathtubPlot::QOfRate(0.001), 1e-12);
    const auto* axis = qobject_cast<QValueAxis*>(Named(plot, "measured")->attachedAxes().back());
    ASSERT_NE(axis, nullptr);
    EXPECT_TRUE(axis->isVisible());
    EXPECT_TRUE(axis->isReverse());
    EXPECT_LE(axis->min(), 0);
    EXPECT_GE(axis->max(), TBathtubPlot::QOfRate(ErrorRateInterval(0, 1000).Upper));
    check->trigger();
    EXPECT_FALSE(plot.QScale());
    EXPECT_EQ(Named(plot, "measured")->points()[1].y(), 0.001);
}

// Extrapolated walls are drawn dashed as given, each wall apart, named once in the legend;
// Save Data writes every point plotted with its kind.
TEST(BathtubPlotTest, ExtrapolatedWallsAreDashedApartAndSavedWithTheMeasuredPoints)
{
    TBathtubPlot plot;
    plot.Show(Walls());
    const std::vector<TWallPoint> left = {{-0.45, 1e-3}, {-0.35, 1e-6}, {-0.3, 1e-9}};
    const std::vector<TWallPoint> right = {{0.3, 1e-9}, {0.45, 1e-3}};
    plot.SetExtrapolatedWalls(left, right);
    std::vector<QLineSeries*> walls;
    for (QLineSeries* line : SeriesOf<QLineSeries>(plot))
        if (line->name() == "extrapolated")
            walls.push_back(line);
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0]->points(), (QList<QPointF>{{-0.45, 1e-3}, {-0.35, 1e-6}, {-0.3, 1e-9}}));
    EXPECT_EQ(walls[1]->points(), (QList<QPointF>{{0.3, 1e-9}, {0.45, 1e-3}}));
    for (QLineSeries* wall : walls)
        EXPECT_EQ(wall->pen().style(), Qt::DashLine);
    // Markers are visible as items only in a chart on the screen.
    plot.show();
    QApplication::processEvents();
    int named = 0;
    for (QLegendMarker* marker : plot.chart()->legend()->markers())
        named += marker->isVisible() && marker->label() == "extrapolated";
    EXPECT_EQ(named, 1);

    QTemporaryDir dir;
    SetSaveDialogAnswer([&](TSaveDialog& dialog) {
        EXPECT_EQ(dialog.FileName, "bathtub.csv");
        dialog.FileName = dir.filePath("bathtub.csv").toStdString();
        return true;
    });
    for (QAction* action : plot.Menu()->actions())
        if (action->objectName() == "save data")
            action->trigger();
    SetSaveDialogAnswer(nullptr);
    QFile csv(dir.filePath("bathtub.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + Phases + 5);
    EXPECT_EQ(lines[0], "phase,rate,q,kind,errors,instants");
    EXPECT_TRUE(lines[1].startsWith("-0.5,0.003,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(",measured,3,1000")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",bound,0,1000")) << lines[3].toStdString();
    EXPECT_EQ(lines[12].section(',', 3), "extrapolated,,");
    EXPECT_TRUE(lines[12].startsWith("-0.45,0.001,3.09")) << lines[12].toStdString();

    plot.SetExtrapolatedWalls({}, {});
    for (QLineSeries* wall : walls)
        EXPECT_EQ(wall->count(), 0);
}

// The axis reaches below what the instants can show, starts on a label, and has no more
// labels than the plot's height holds.
TEST(BathtubPlotTest, TheRateAxisReachesTheLowestRateWithFewLabels)
{
    const TRateScale short_ = TBathtubPlot::RateScaleFor(701);
    EXPECT_EQ(short_.Lowest, 1e-7);
    EXPECT_EQ(short_.Base, 10);
    for (const std::int64_t instants : {std::int64_t{1000000}, std::int64_t{100000000000}, std::int64_t{3000000000000},
                                        std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(instants);
        const TRateScale scale = TBathtubPlot::RateScaleFor(instants);
        const double lowest = 0.5 / static_cast<double>(instants);
        EXPECT_LE(scale.Lowest, lowest);
        EXPECT_GT(scale.Lowest * scale.Base, lowest) << "no label more than needed";
        const double labels = std::log10(1 / scale.Lowest) / std::log10(scale.Base) + 1;
        EXPECT_NEAR(labels, std::round(labels), 1e-9) << "the lowest rate on a label";
        EXPECT_LE(labels, 8);
        const double decades = std::log10(scale.Base);
        EXPECT_NEAR(decades, std::round(decades), 1e-12) << "labels at powers of ten";
    }
}

// Shown at its smallest after a stream of a hundred billion instants, the axis's labels
// are whole: Qt cuts labels that do not fit short with an ellipsis.
TEST(BathtubPlotTest, ALongStreamsLabelsAreShownWhole)
{
    TBathtubPlot plot;
    plot.resize(plot.minimumSize());
    plot.SetRateScale(TBathtubPlot::RateScaleFor(100000000000));
    plot.show();
    QApplication::processEvents();
    plot.grab();
    QStringList labels;
    for (QGraphicsItem* item : plot.scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text)
            labels << text->toPlainText();
    EXPECT_TRUE(labels.contains("1e-10")) << labels.join(' ').toStdString();
    EXPECT_TRUE(labels.contains("1e+00")) << labels.join(' ').toStdString();
    for (const QString& label : labels)
        EXPECT_FALSE(label.contains(QChar(0x2026))) << label.toStdString();
}

} // namespace
