/*
 * Draws the statistics' histogram of samples at the bit instants as a stepped area on a log count
 * axis, with the level and threshold marks and optional per-level Gaussian curves. The constructor
 * builds every series once and attaches each to both axes. Show then copies the bins and each
 * level's count, mean and deviation into bins_ and fits_, and redraws the outline, the axis top,
 * the marks and the curves from them. SetGaussians and the menu's checkable action keep gaussians_
 * in step and redraw only the curves. DataCsv reads the same bins_ and fits_, so a saved table
 * holds what Show last stored.
 */
#include "HistogramPlot.h"

#include "EyeStatistics.h"
#include "NumberText.h"
#include "PlotFiles.h"

#include <QAreaSeries>
#include <QChart>
#include <QContextMenuEvent>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The bin width is taken from the statistics, so the edges drawn here line up with the bins
// HistogramCount counts.
constexpr double Width = TEyeStatistics::HistogramBinWidth;
// A Gaussian narrower than this is a spike within one bin, which counts in bins cannot
// be set against.
constexpr double NarrowestFit = Width / 2;
// How far out, in deviations, a Gaussian is drawn, and in how many steps.
constexpr double FitReach = 6;
// 120 steps over plus and minus 6 deviations give 121 points a tenth of a deviation apart, when
// the histogram's edges do not clip the range.
constexpr int FitSteps = 120;

// The left edge of bin; Edge(HistogramBins) is the right edge of the last bin, so Edge(0) and
// Edge(HistogramBins) span the whole histogram.
double Edge(int bin)
{
    return TEyeStatistics::HistogramLowest + bin * Width;
}

// The bins' edges and centres are whole hundredths: written so, not with their rounding.
std::string Hundredths(double value)
{
    // A value just below zero, such as -0.001, rounds to -0.0; that compares equal to 0, so a
    // plain 0.0 is passed on instead of a negative zero.
    const double rounded = std::round(value * 100) / 100;
    return FixedText(rounded == 0 ? 0.0 : rounded, 2);
}

} // namespace

// Made with its chart: a chart set later would leave the view's first one behind.
THistogramPlot::THistogramPlot()
    : QChartView(new QChart), bars_(new QAreaSeries), countAxis_(new QLogValueAxis), menu_(nullptr)
{
    QChart* chart = this->chart();
    // The area's edges are its children: an area series does not own them.
    bars_->setUpperSeries(new QLineSeries(bars_));
    bars_->setLowerSeries(new QLineSeries(bars_));
    chart->setTitle("Samples at the bit instants");
    bars_->setName("samples");
    bars_->setPen(QPen(QColor(31, 119, 180), 1));
    bars_->setBrush(QColor(31, 119, 180, 110));
    // The lower edge is one flat line along Foot across the whole histogram, so the area fills
    // from the foot of the log axis up to the outline.
    bars_->lowerSeries()->replace(QList<QPointF>{{Edge(0), Foot}, {Edge(TEyeStatistics::HistogramBins), Foot}});
    chart->addSeries(bars_);
    // Five curves added in level order -2 to +2, so index level + 2 is that level's curve;
    // Gaussian and DrawGaussians both rely on this.
    for (int level = -2; level <= 2; ++level) {
        auto* line = new QLineSeries;
        line->setPen(QPen(QColor(214, 39, 40), 1.5));
        chart->addSeries(line);
        gaussianLines_.push_back(line);
    }

    auto* valueAxis = new QValueAxis;
    valueAxis->setRange(-3, 3);
    valueAxis->setTickCount(7);
    valueAxis->setLabelFormat("%.0f");
    valueAxis->setTitleText("sample value");
    countAxis_->setBase(10);
    countAxis_->setRange(Foot, 10);
    countAxis_->setLabelFormat("%.0e");
    countAxis_->setTitleText("count");
    chart->addAxis(valueAxis, Qt::AlignBottom);
    chart->addAxis(countAxis_, Qt::AlignLeft);

    // The levels solid, the thresholds dashed, from the foot of the scale to its top.
    for (int mark = -4; mark <= 4; ++mark) {
        auto* line = new QLineSeries;
        // Even marks are the levels and odd ones the thresholds: mark -4 is the level -2, mark -3
        // the threshold -1.5. For negative odd marks % gives -1, which still differs from 0, so
        // they come out dashed too.
        QPen pen(mark % 2 == 0 ? QColor(0, 128, 0) : QColor(Qt::gray));
        pen.setStyle(mark % 2 == 0 ? Qt::SolidLine : Qt::DashLine);
        line->setPen(pen);
        chart->addSeries(line);
        marks_.push_back(line);
    }
    // This comes after every series has been added, because chart->series() lists only those
    // already in the chart.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(valueAxis);
        series->attachAxis(countAxis_);
    }
    chart->legend()->hide();
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(360, 220);
    setToolTip("How many samples at the bit instants fell in each 0.02 of value, a bar a bin, each ideal level at "
               "the centre of its bin: the five levels are the solid green lines, the slicer's thresholds between "
               "them dashed. Right-click to lay each level's Gaussian (of its mean and deviation) over the bars, "
               "or to save the data or the image.");

    // The data save calls DataCsv when it is chosen, so the file holds the bins and fits of the
    // latest Show.
    menu_ = MakePlotMenu(this, "histogram", [this] { return DataCsv(); });
    menu_->addSeparator();
    QAction* fits = menu_->addAction("Fitted &Gaussians");
    fits->setObjectName("gaussians");
    fits->setCheckable(true);
    connect(fits, &QAction::toggled, this, [this](bool on) { SetGaussians(on); });
}

std::vector<THistogramBin> THistogramPlot::BinsOf(const TEyeStatistics& statistics)
{
    std::vector<THistogramBin> bins;
    for (int bin = 0; bin < TEyeStatistics::HistogramBins; ++bin)
        bins.push_back({Edge(bin), TEyeStatistics::HistogramBinCentre(bin), Edge(bin + 1), statistics.HistogramCount(bin)});
    return bins;
}

void THistogramPlot::Show(const TEyeStatistics& statistics)
{
    bins_ = BinsOf(statistics);
    fits_.clear();
    for (int level = -2; level <= 2; ++level) {
        const TLevelStatistics& stats = statistics.Level(level);
        fits_.push_back({stats.Count, stats.Mean(), stats.Sigma()});
    }
    // most starts at 1, so an empty histogram still gets a top of 10: log10(2) is 0.30, and its
    // ceiling is 1.
    std::int64_t most = 1;
    for (const THistogramBin& bin : bins_)
        most = std::max(most, bin.Count);
    bars_->upperSeries()->replace(Outline());
    // Doubling before rounding up to a power of ten leaves at least a factor two above the tallest
    // bar: 3700 doubles to 7400, log10 gives 3.87, the ceiling is 4, and the top is 10000.
    const double top = std::pow(10.0, std::ceil(std::log10(static_cast<double>(most) * 2)));
    countAxis_->setRange(Foot, top);
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        // i from 0 to 8 gives -2 to +2 in halves. Each mark is redrawn here because it reaches up
        // to the newly computed top.
        const double value = (static_cast<int>(i) - 4) * 0.5;
        marks_[i]->replace(QList<QPointF>{{value, Foot}, {value, top}});
    }
    DrawGaussians();
}

// Adds a vertical step only where the height changes, so a run of equal counts is one flat
// segment. Counts 0,3,3,0 give (low0,Foot), (low1,Foot), (low1,3), (low3,3), (low3,Foot) and
// (high3,Foot). Before any Show it returns no points.
QList<QPointF> THistogramPlot::Outline() const
{
    QList<QPointF> outline;
    if (bins_.empty())
        return outline;
    double height = Foot;
    outline.append({bins_.front().Low, Foot});
    for (const THistogramBin& bin : bins_) {
        const double next = bin.Count > 0 ? static_cast<double>(bin.Count) : Foot;
        if (next != height) {
            outline.append({bin.Low, height});
            outline.append({bin.Low, next});
            height = next;
        }
    }
    outline.append({bins_.back().High, height});
    if (height != Foot)
        outline.append({bins_.back().High, Foot});
    return outline;
}

void THistogramPlot::SetGaussians(bool on)
{
    // A call that matches the current state does nothing, so the toggled signal and a call from
    // code cannot redraw twice.
    if (on == gaussians_)
        return;
    gaussians_ = on;
    // This keeps the menu in step when the call comes from code. When the action itself toggled,
    // it is already checked, and setting the same state sends no further toggled.
    for (QAction* action : menu_->actions())
        if (action->objectName() == "gaussians")
            action->setChecked(on);
    DrawGaussians();
}

QList<QPointF> THistogramPlot::Gaussian(int level) const
{
    // Reads back the points DrawGaussians last set, so it is empty for a level not drawn.
    return gaussianLines_[static_cast<std::size_t>(level + 2)]->points();
}

void THistogramPlot::DrawGaussians()
{
    for (std::size_t level = 0; level < gaussianLines_.size(); ++level) {
        QList<QPointF> curve;
        // A level is drawn only with the curves on, at least two samples and a deviation of at
        // least half a bin. Otherwise the empty curve clears any earlier one, which also covers
        // the time before Show fills fits_.
        if (gaussians_ && level < fits_.size() && fits_[level].Count >= 2 && fits_[level].Sigma >= NarrowestFit) {
            const TFit& fit = fits_[level];
            // This is the expected count in one bin at the mean: count times width over sigma
            // times root two pi. 1000 samples with sigma 0.1 and bins of 0.02 give 1000 * 0.02 /
            // (0.1 * 2.5066), about 79.8.
            const double peak = static_cast<double>(fit.Count) * Width / (fit.Sigma * std::sqrt(2 * std::numbers::pi));
            // The curve is clipped to the histogram's outer edges, so it never extends past the
            // bars' range.
            const double from = std::max(fit.Mean - FitReach * fit.Sigma, Edge(0));
            const double to = std::min(fit.Mean + FitReach * fit.Sigma, Edge(TEyeStatistics::HistogramBins));
            for (int step = 0; step <= FitSteps; ++step) {
                const double x = from + (to - from) * step / FitSteps;
                const double z = (x - fit.Mean) / fit.Sigma;
                // Below the foot it is cut off by the plot; 0 has no place on a log scale.
                curve.append({x, std::max(peak * std::exp(-0.5 * z * z), Foot / 10)});
            }
        }
        gaussianLines_[level]->replace(curve);
    }
}

std::string THistogramPlot::DataCsv() const
{
    // The header gains the fitted column just when each row will, so columns and rows agree.
    std::string csv = gaussians_ ? "low,centre,high,count,fitted\n" : "low,centre,high,count\n";
    for (const THistogramBin& bin : bins_) {
        csv += Hundredths(bin.Low) + "," + Hundredths(bin.Centre) + "," + Hundredths(bin.High) + "," +
               std::to_string(bin.Count);
        if (gaussians_) {
            double fitted = 0;
            // The fitted value is the sum of every drawable level's curve at the bin centre, with
            // the same tests as DrawGaussians; it is 0 where no level qualifies.
            for (const TFit& fit : fits_)
                if (fit.Count >= 2 && fit.Sigma >= NarrowestFit) {
                    const double z = (bin.Centre - fit.Mean) / fit.Sigma;
                    fitted += static_cast<double>(fit.Count) * Width / (fit.Sigma * std::sqrt(2 * std::numbers::pi)) *
                              std::exp(-0.5 * z * z);
                }
            csv += ',';
            csv += ShortestText(fitted);
        }
        csv += "\n";
    }
    return csv;
}

void THistogramPlot::contextMenuEvent(QContextMenuEvent* event)
{
    // Opens the shared menu at the cursor's screen position.
    menu_->exec(event->globalPos());
}
