#include "HistogramPlot.h"

#include "EyeStatistics.h"

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

// Made with its chart: a chart set later would leave the view's first one behind.
THistogramPlot::THistogramPlot() : QChartView(new QChart), counts_(new QLineSeries), countAxis_(new QLogValueAxis)
{
    QChart* chart = this->chart();
    chart->setTitle("Samples at the bit instants");
    counts_->setName("samples");
    chart->addSeries(counts_);

    auto* valueAxis = new QValueAxis;
    valueAxis->setRange(-3, 3);
    valueAxis->setTickCount(7);
    valueAxis->setLabelFormat("%.0f");
    valueAxis->setTitleText("sample value");
    countAxis_->setBase(10);
    countAxis_->setRange(1, 10);
    countAxis_->setLabelFormat("%.0e");
    countAxis_->setTitleText("count");
    chart->addAxis(valueAxis, Qt::AlignBottom);
    chart->addAxis(countAxis_, Qt::AlignLeft);
    counts_->attachAxis(valueAxis);
    counts_->attachAxis(countAxis_);

    // The levels solid, the thresholds dashed, from the bottom of the scale to its top.
    for (int mark = -4; mark <= 4; ++mark) {
        auto* line = new QLineSeries;
        QPen pen(mark % 2 == 0 ? QColor(0, 128, 0) : QColor(Qt::gray));
        pen.setStyle(mark % 2 == 0 ? Qt::SolidLine : Qt::DashLine);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(valueAxis);
        line->attachAxis(countAxis_);
        marks_.push_back(line);
    }
    chart->legend()->hide();
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(360, 220);
    setToolTip("How many samples at the bit instants fell in each 0.02 of value: the five ideal levels are the "
               "solid lines, the slicer's thresholds between them dashed.");
}

void THistogramPlot::Show(const TEyeStatistics& statistics)
{
    QList<QPointF> points;
    std::int64_t most = 1;
    for (int bin = 0; bin < TEyeStatistics::HistogramBins; ++bin)
        if (const std::int64_t count = statistics.HistogramCount(bin); count > 0) {
            points.append({TEyeStatistics::HistogramBinCentre(bin), static_cast<double>(count)});
            most = std::max(most, count);
        }
    counts_->replace(points);
    const double top = std::pow(10.0, std::ceil(std::log10(static_cast<double>(most) * 2)));
    countAxis_->setRange(1, top);
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        const double value = (static_cast<int>(i) - 4) * 0.5;
        marks_[i]->replace(QList<QPointF>{{value, 1}, {value, top}});
    }
}
