#include "BathtubPlot.h"

#include "EyeStatistics.h"
#include "Waveform.h"

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr double LowestShownRate = 1e-7;
// The most labels the rate axis shows: more would not fit the plot's smallest height, and
// Qt Charts then cuts every one of them short.
constexpr int MostRateLabels = 8;

QLineSeries* Level(QChart* chart, double rate, const QString& name)
{
    auto* line = new QLineSeries;
    line->setName(name);
    line->append(-0.5, rate);
    line->append(0.5, rate);
    QPen pen(Qt::gray);
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    chart->addSeries(line);
    return line;
}

} // namespace

// Made with its chart: a chart set later would leave the view's first one behind.
TBathtubPlot::TBathtubPlot() : QChartView(new QChart), rates_(new QLineSeries), rateAxis_(new QLogValueAxis)
{
    QChart* chart = this->chart();
    chart->setTitle("Bathtub");
    rates_->setName("slicer error rate");
    rates_->setPointsVisible(true);
    chart->addSeries(rates_);
    QLineSeries* lines[] = {Level(chart, 1e-3, "1e-3"), Level(chart, 1e-6, "1e-6")};

    auto* phaseAxis = new QValueAxis;
    phaseAxis->setRange(-0.5, 0.5);
    phaseAxis->setTickCount(5);
    phaseAxis->setLabelFormat("%.2f");
    phaseAxis->setTitleText("sampling phase (UI)");
    rateAxis_->setLabelFormat("%.0e");
    rateAxis_->setMinorTickCount(0);
    SetRateScale(RateScaleFor(0));
    rateAxis_->setTitleText("error rate");
    chart->addAxis(phaseAxis, Qt::AlignBottom);
    chart->addAxis(rateAxis_, Qt::AlignLeft);
    for (QLineSeries* series : {rates_, lines[0], lines[1]}) {
        series->attachAxis(phaseAxis);
        series->attachAxis(rateAxis_);
    }
    chart->legend()->hide();
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(360, 220);
    setToolTip("The five-level slicer's error rate if it sampled off the bit instant, at each of the waveform's "
               "sample phases from half a bit period early to half a bit period late. Phases without errors "
               "are left out; the dashed lines mark 1e-3 and 1e-6.");
}

void TBathtubPlot::Show(const TEyeStatistics& statistics)
{
    QList<QPointF> points;
    const auto instants = static_cast<double>(statistics.Instants());
    for (int phase = -PhaseReach; phase <= PhaseReach; ++phase)
        if (const std::int64_t errors = statistics.ErrorsAt(phase); errors > 0)
            points.append({static_cast<double>(phase) / SamplesPerBit, static_cast<double>(errors) / instants});
    rates_->replace(points);
    SetRateScale(RateScaleFor(statistics.Instants()));
}

TRateScale TBathtubPlot::RateScaleFor(std::int64_t instants)
{
    // Down to what the instants counted can show, and to 1e-7 at least.
    const double floor =
        instants > 0 ? std::min(LowestShownRate, 0.5 / static_cast<double>(instants)) : LowestShownRate;
    const int decades = static_cast<int>(-std::floor(std::log10(floor)));
    // Decades a label, and the floor put on a label so that the scale starts at one.
    const int stride = (decades + MostRateLabels - 2) / (MostRateLabels - 1);
    const int labels = (decades + stride - 1) / stride;
    const double base = std::pow(10.0, stride);
    // As the axis computes its labels, so that the lowest is on the scale, not a rounding below.
    return {std::pow(base, -labels), base};
}

void TBathtubPlot::SetRateScale(const TRateScale& scale)
{
    rateAxis_->setBase(scale.Base);
    rateAxis_->setRange(scale.Lowest, 1);
}
