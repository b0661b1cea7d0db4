#pragma once

// The bathtub: the slicer's error rate against the sampling phase across the bit period,
// on a log scale or a Q scale, with 1e-3 and 1e-6 marked. Its walls are where sampling off
// the instant starts to cost; the width between them at a rate is the eye's width there.
// A phase with errors is a measured point, and only measured points are joined; a phase
// without errors is no rate at all, only the exact 95 % bound below which the rate lies,
// drawn apart as an open marker with an arrow down. Walls extrapolated from a fit are
// dashed and named as such.

#include <QChartView>

#include <cstdint>
#include <string>
#include <vector>

class QLineSeries;
class QLogValueAxis;
class QMenu;
class QScatterSeries;
class QValueAxis;
class TEyeStatistics;

// The rate axis for a count of instants: from Lowest, a power of ten, up to 1, a label at
// every power of Base, itself a power of ten chosen so that the labels stay few enough to be
// read whole however long the stream ran.
struct TRateScale {
    double Lowest;
    double Base;
};

// A point of the bathtub: at Phase (bit periods from the instant) the Rate measured, or
// for a phase without errors (Bound) the exact 95 % upper bound of its rate.
struct TBathtubPoint {
    double Phase;
    double Rate;
    bool Bound;
    std::int64_t Errors;
    std::int64_t Instants;
};

// A point of an extrapolated wall: the rate a fit gives at a phase.
struct TWallPoint {
    double Phase;
    double Rate;
};

class TBathtubPlot final : public QChartView {
public:
    TBathtubPlot();
    void Show(const TEyeStatistics& statistics);
    // Its least width and its own height: the legend's one row would ask for more width
    // than the Channel window can take beside the picture.
    QSize sizeHint() const override { return {minimumWidth(), QChartView::sizeHint().height()}; }

    // The points Show draws, a phase each from half a bit period early to half late;
    // none before any instant was counted.
    static std::vector<TBathtubPoint> PointsOf(const TEyeStatistics& statistics);
    const std::vector<TBathtubPoint>& Points() const { return points_; }

    // Walls extrapolated from a fit, each drawn dashed from its points in the order given,
    // the two apart; empty ones draw nothing. They stay until set again.
    void SetExtrapolatedWalls(std::vector<TWallPoint> left, std::vector<TWallPoint> right);

    // The Q scale: the rate's inverse Gaussian tail, linear, high rates at the top, so
    // that walls of Gaussian spread are straight lines.
    void SetQScale(bool on);
    bool QScale() const { return qScale_; }
    // The x for which the Gaussian tail 0.5 erfc(x / sqrt 2) is rate (0 < rate < 1).
    static double QOfRate(double rate);

    // What is plotted as a CSV table: "phase,rate,kind,errors,instants", kind measured,
    // bound or extrapolated (without errors and instants), in the order drawn.
    std::string DataCsv() const;
    // The right-click menu: "Save Data...", "Save Image..." and the Q scale.
    QMenu* Menu() const { return menu_; }

    static TRateScale RateScaleFor(std::int64_t instants);
    void SetRateScale(const TRateScale& scale);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Draw();

    std::vector<TBathtubPoint> points_;
    std::vector<TWallPoint> left_, right_;
    TRateScale scale_{};
    bool qScale_ = false;
    // A line for each run of measured phases next to each other: at most every other phase
    // starts one.
    std::vector<QLineSeries*> runs_;
    QScatterSeries* measured_;
    QScatterSeries* bounds_;
    QLineSeries* extrapolated_[2];
    QLineSeries* levels_[2];
    QValueAxis* phaseAxis_;
    QLogValueAxis* rateAxis_;
    QValueAxis* qAxis_;
    QMenu* menu_;
};
