#pragma once

// The bathtub: the slicer's error rate against the sampling phase across the bit period,
// on a log scale, with 1e-3 and 1e-6 marked. Its walls are where sampling off the instant
// starts to cost; the width between them at a rate is the eye's width there.

#include <QChartView>

class QLineSeries;
class QLogValueAxis;
class TEyeStatistics;

class TBathtubPlot final : public QChartView {
public:
    TBathtubPlot();
    void Show(const TEyeStatistics& statistics);

private:
    QLineSeries* rates_;
    QLogValueAxis* rateAxis_;
};
