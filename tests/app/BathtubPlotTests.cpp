// The bathtub's rate axis: readable labels however many decades a long stream reaches.

#include "BathtubPlot.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLogValueAxis>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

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
