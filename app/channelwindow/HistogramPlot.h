#pragma once

// The histogram of the samples at the bit instants, counts on a log scale, drawn as bars
// (each bin its width, nothing between bins that hold samples), with the five ideal levels
// and the slicer's four thresholds marked: how the noise spreads each level and how much of
// it crosses a threshold. Each level's Gaussian, of its mean and deviation, may be laid
// over it.

#include <QChartView>

#include <cstdint>
#include <string>
#include <vector>

class QAreaSeries;
class QLineSeries;
class QLogValueAxis;
class QMenu;
class TEyeStatistics;

// One bin: its edges and centre and the samples in it.
struct THistogramBin {
    double Low;
    double Centre;
    double High;
    std::int64_t Count;
};

class THistogramPlot final : public QChartView {
public:
    THistogramPlot();
    // Its least width and its own height, as the bathtub's: the Channel window gives it
    // room beside the figures only where the picture stays in view.
    QSize sizeHint() const override { return {minimumWidth(), QChartView::sizeHint().height()}; }
    void Show(const TEyeStatistics& statistics);

    // Every bin of the statistics, from the lowest.
    static std::vector<THistogramBin> BinsOf(const TEyeStatistics& statistics);
    const std::vector<THistogramBin>& Bins() const { return bins_; }
    // The bars' outline as drawn: along the foot of the count axis where bins are empty.
    QList<QPointF> Outline() const;
    // Where the bars stand: below one sample, so that a bin of one shows.
    static constexpr double Foot = 0.5;

    // Each level's fitted Gaussian over the bars: its count times the bin width times the
    // normal density of its mean and deviation, for the levels with a spread.
    void SetGaussians(bool on);
    bool Gaussians() const { return gaussians_; }
    // The Gaussian of level (-2..+2) as drawn, empty when it is not.
    QList<QPointF> Gaussian(int level) const;

    // What is plotted as a CSV table: "low,centre,high,count" a bin, with a column "fitted"
    // (the levels' Gaussians summed at the bin's centre) when they are shown.
    std::string DataCsv() const;
    // The right-click menu: "Save Data...", "Save Image..." and the Gaussians.
    QMenu* Menu() const { return menu_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void DrawGaussians();

    struct TFit {
        std::int64_t Count;
        double Mean;
        double Sigma;
    };
    std::vector<THistogramBin> bins_;
    std::vector<TFit> fits_;
    bool gaussians_ = false;
    QAreaSeries* bars_;
    std::vector<QLineSeries*> gaussianLines_;
    QLogValueAxis* countAxis_;
    std::vector<QLineSeries*> marks_;
    QMenu* menu_;
};
