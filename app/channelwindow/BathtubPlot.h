#pragma once

// The bathtub: the slicer's error rate against the sampling phase across the bit period,
// on a log scale, with 1e-3 and 1e-6 marked. Its walls are where sampling off the instant
// starts to cost; the width between them at a rate is the eye's width there.

#include <QChartView>

#include <cstdint>

class QLineSeries;
class QLogValueAxis;
class TEyeStatistics;

// The rate axis for a count of instants: from Lowest, a power of ten, up to 1, a label at
// every power of Base, itself a power of ten chosen so that the labels stay few enough to be
// read whole however long the stream ran.
struct TRateScale {
    double Lowest;
    double Base;
};

class TBathtubPlot final : public QChartView {
public:
    TBathtubPlot();
    void Show(const TEyeStatistics& statistics);

    static TRateScale RateScaleFor(std::int64_t instants);
    void SetRateScale(const TRateScale& scale);

private:
    QLineSeries* rates_;
    QLogValueAxis* rateAxis_;
};
