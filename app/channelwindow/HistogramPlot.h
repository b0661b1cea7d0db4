#pragma once

// The histogram of the samples at the bit instants, counts on a log scale, with the five
// ideal levels and the slicer's four thresholds marked: how the noise spreads each level
// and how much of it crosses a threshold.

#include <QChartView>

class QLineSeries;
class QLogValueAxis;
class TEyeStatistics;

class THistogramPlot final : public QChartView {
public:
    THistogramPlot();
    void Show(const TEyeStatistics& statistics);

private:
    QLineSeries* counts_;
    QLogValueAxis* countAxis_;
    std::vector<QLineSeries*> marks_;
};
