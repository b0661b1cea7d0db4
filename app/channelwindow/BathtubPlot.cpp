/*
 * Builds the bathtub chart once, with a fixed set of series and axes, and then redraws it from
 * stored state whenever that state changes. Show turns eye statistics into points through PointsOf
 * and picks a rate scale for the instant count. SetExtrapolatedWalls, SetRateScale and SetQScale
 * each replace their part of the state. Each of these ends in Draw, which rewrites every series
 * and axis range from points_, left_, right_, scale_ and qScale_. DataCsv writes the same points
 * as text for the menu's save action.
 */
#include "BathtubPlot.h"

#include "ErrorRate.h"
#include "EyeStatistics.h"
#include "NumberText.h"
#include "PlotFiles.h"
#include "Waveform.h"

#include <QChart>
#include <QContextMenuEvent>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The highest floor RateScaleFor allows: the rate axis always reaches at least this far down.
constexpr double LowestShownRate = 1e-7;
// The most labels the rate axis shows: more would not fit the plot's smallest height, and
// Qt Charts then cuts every one of them short.
constexpr int MostRateLabels = 8;
// Drawn as the two grey dashed levels; index 0 goes to levels_[0] and index 1 to levels_[1].
constexpr double MarkedRates[2] = {1e-3, 1e-6};
const QColor Measured(31, 119, 180);
const QColor Extrapolated(214, 39, 40);
// Used both as the image's pixel size and as the bound series' marker size, so the image is shown
// at its own size.
constexpr int BoundMarkerSize = 22;

// An open circle on the bound with an arrow down from it: the rate is somewhere below.
QImage BoundMarker()
{
    QImage image(BoundMarkerSize, BoundMarkerSize, QImage::Format_ARGB32_Premultiplied);
    // Transparent fill, so only the circle and the arrow cover the chart.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Measured, 1.5));
    painter.setBrush(Qt::white);
    const double centre = BoundMarkerSize / 2.0;
    painter.drawEllipse(QPointF(centre, centre), 3.5, 3.5);
    // The arrow stops 1.5 px above the edge so the pen's width stays inside the image; the head is
    // two 3 px strokes meeting at its tip.
    const double bottom = BoundMarkerSize - 1.5;
    painter.drawLine(QPointF(centre, centre + 3.5), QPointF(centre, bottom));
    painter.drawLine(QPointF(centre - 3, bottom - 3), QPointF(centre, bottom));
    painter.drawLine(QPointF(centre + 3, bottom - 3), QPointF(centre, bottom));
    return image;
}

// Hides only the legend entries; the series itself is still drawn.
void HideFromLegend(QChart* chart, QAbstractSeries* series)
{
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

} // namespace

// Made with its chart: a chart set later would leave the view's first one behind.
TBathtubPlot::TBathtubPlot()
    : QChartView(new QChart), measured_(new QScatterSeries), bounds_(new QScatterSeries),
      extrapolated_{new QLineSeries, new QLineSeries}, levels_{new QLineSeries, new QLineSeries},
      phaseAxis_(new QValueAxis), rateAxis_(new QLogValueAxis), qAxis_(new QValueAxis), menu_(nullptr)
{
    QChart* chart = this->chart();
    chart->setTitle("Bathtub");
    // Runs of measured phases are separated by at least one other phase, so N phases hold at most
    // (N + 1) / 2 runs: with 5 phases, measured at the first, third and fifth, that makes 3.
    for (int run = 0; run < (Phases + 1) / 2; ++run) {
        auto* line = new QLineSeries;
        line->setPen(QPen(Measured, 2));
        chart->addSeries(line);
        runs_.push_back(line);
    }
    measured_->setName("measured");
    measured_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    measured_->setMarkerSize(7);
    measured_->setColor(Measured);
    measured_->setBorderColor(Measured);
    chart->addSeries(measured_);
    bounds_->setName("no errors: 95 % bound");
    bounds_->setMarkerSize(BoundMarkerSize);
    // The image replaces the drawn circle shape for every bound point.
    bounds_->setLightMarker(BoundMarker());
    // The legend's marker open as well.
    bounds_->setColor(Qt::white);
    bounds_->setBorderColor(Measured);
    chart->addSeries(bounds_);
    // Both walls carry the same name, but only the first keeps its legend entry, so "extrapolated"
    // appears once.
    for (QLineSeries* wall : extrapolated_) {
        QPen pen(Extrapolated, 1.5);
        pen.setStyle(Qt::DashLine);
        wall->setPen(pen);
        wall->setName("extrapolated");
        chart->addSeries(wall);
    }
    for (QLineSeries* level : levels_) {
        QPen pen(Qt::gray);
        pen.setStyle(Qt::DashLine);
        level->setPen(pen);
        chart->addSeries(level);
    }

    phaseAxis_->setRange(-0.5, 0.5);
    // Five ticks over a range of one bit period put them 0.25 UI apart.
    phaseAxis_->setTickCount(5);
    phaseAxis_->setLabelFormat("%.2f");
    phaseAxis_->setTitleText("sampling phase (UI)");
    rateAxis_->setLabelFormat("%.0e");
    rateAxis_->setMinorTickCount(0);
    rateAxis_->setTitleText("error rate");
    // Reversed, so low Q, which means high rates, sits at the top, as on the log axis.
    qAxis_->setReverse(true);
    qAxis_->setLabelFormat("%.0f");
    // Dynamic ticks anchored at 0 fall on whole Q values, at the interval Draw sets.
    qAxis_->setTickType(QValueAxis::TicksDynamic);
    qAxis_->setTickAnchor(0);
    qAxis_->setTitleText("Q of the error rate");
    // Hidden until SetQScale attaches the series to it; both y axes sit on the left, and only one
    // is visible at a time.
    qAxis_->setVisible(false);
    chart->addAxis(phaseAxis_, Qt::AlignBottom);
    chart->addAxis(rateAxis_, Qt::AlignLeft);
    chart->addAxis(qAxis_, Qt::AlignLeft);
    // qScale_ starts false, so every series begins on the rate axis.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(phaseAxis_);
        series->attachAxis(rateAxis_);
    }
    // The legend names the kinds of point, not each line.
    chart->legend()->setAlignment(Qt::AlignBottom);
    for (QLineSeries* line : runs_)
        HideFromLegend(chart, line);
    for (QLineSeries* line : levels_)
        HideFromLegend(chart, line);
    HideFromLegend(chart, extrapolated_[1]);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(360, 240);
    setToolTip("The five-level slicer's error rate if it sampled off the bit instant, at each of the waveform's "
               "sample phases from half a bit period early to half a bit period late. Filled points are measured "
               "and joined; a phase without errors shows only the exact 95 % bound of its rate, 1 - 0.025^(1/N), "
               "as an open point with an arrow down. The dashed grey lines mark 1e-3 and 1e-6. Right-click for the "
               "Q scale and to save the data or the image.");

    // DataCsv is passed as a lambda, so the text is built from the points held when it is called.
    menu_ = MakePlotMenu(this, "bathtub", [this] { return DataCsv(); });
    menu_->addSeparator();
    QAction* q = menu_->addAction("&Q Scale");
    // SetQScale finds the action by this name to keep its check mark in step.
    q->setObjectName("q scale");
    q->setCheckable(true);
    connect(q, &QAction::toggled, this, [this](bool on) { SetQScale(on); });

    // With no instants yet, the scale reaches down to 1e-7.
    scale_ = RateScaleFor(0);
    Draw();
}

std::vector<TBathtubPoint> TBathtubPlot::PointsOf(const TEyeStatistics& statistics)
{
    std::vector<TBathtubPoint> points;
    const std::int64_t instants = statistics.Instants();
    if (instants <= 0)
        return points;
    // One bound for every phase without errors: they were all tried on the same instants.
    const double bound = ErrorRateInterval(0, static_cast<std::uint64_t>(instants)).Upper;
    for (int phase = -PhaseReach; phase <= PhaseReach; ++phase) {
        const std::int64_t errors = statistics.ErrorsAt(phase);
        // The phase is a sample offset divided by SamplesPerBit, giving bit periods.
        points.push_back({static_cast<double>(phase) / SamplesPerBit,
                          errors > 0 ? static_cast<double>(errors) / static_cast<double>(instants) : bound,
                          errors == 0, errors, instants});
    }
    return points;
}

void TBathtubPlot::Show(const TEyeStatistics& statistics)
{
    points_ = PointsOf(statistics);
    // A scale set through SetRateScale lasts only until the next Show.
    scale_ = RateScaleFor(statistics.Instants());
    Draw();
}

void TBathtubPlot::SetExtrapolatedWalls(std::vector<TWallPoint> left, std::vector<TWallPoint> right)
{
    left_ = std::move(left);
    right_ = std::move(right);
    Draw();
}

void TBathtubPlot::SetQScale(bool on)
{
    // Besides skipping needless work, this ends the loop toggled → SetQScale → setChecked →
    // toggled.
    if (on == qScale_)
        return;
    qScale_ = on;
    QAbstractAxis* from = on ? static_cast<QAbstractAxis*>(rateAxis_) : qAxis_;
    QAbstractAxis* to = on ? static_cast<QAbstractAxis*>(qAxis_) : rateAxis_;
    // Detaching first leaves each series with exactly one y axis.
    for (QAbstractSeries* series : chart()->series()) {
        series->detachAxis(from);
        series->attachAxis(to);
    }
    from->setVisible(false);
    to->setVisible(true);
    for (QAction* action : menu_->actions())
        if (action->objectName() == "q scale")
            action->setChecked(on);
    Draw();
}

double TBathtubPlot::QOfRate(double rate)
{
    // The tail falls as x grows: halve the bracket until it is as narrow as a double.
    double low = -40, high = 40;
    // Bisection on the falling tail: when the tail at the middle is still above rate, the answer
    // lies to the right. For rate 0.5 the first middle, 0, is not above it, so high becomes 0 and
    // the result closes on 0.
    for (int step = 0; step < 200 && high - low > 1e-15 * std::max(1.0, std::abs(low)); ++step) {
        const double middle = (low + high) / 2;
        (0.5 * std::erfc(middle / std::sqrt(2.0)) > rate ? low : high) = middle;
    }
    return (low + high) / 2;
}

void TBathtubPlot::Draw()
{
    // Rates of 0 and 1 have no place on either scale.
    const auto drawn = [](double rate) { return rate > 0 && rate < 1; };
    const auto y = [this](double rate) { return qScale_ ? QOfRate(rate) : rate; };
    // Starting at 0.5 keeps the Q axis's top at 0 or higher rates.
    double highestRate = 0.5;
    std::size_t run = 0;
    QList<QPointF> line, measured, bounds;
    const auto endRun = [&] {
        // Once the run series are used up, any further run is dropped.
        if (!line.isEmpty() && run < runs_.size())
            runs_[run++]->replace(line);
        line.clear();
    };
    for (const TBathtubPoint& point : points_) {
        // A measured rate of 1, every instant wrong, is not drawn and breaks the run as a bound
        // does.
        if (point.Bound || !drawn(point.Rate)) {
            endRun();
            if (point.Bound)
                bounds.append({point.Phase, y(point.Rate)});
            continue;
        }
        highestRate = std::max(highestRate, point.Rate);
        line.append({point.Phase, y(point.Rate)});
        measured.append(line.back());
    }
    endRun();
    // Clears runs left over from an earlier draw that had more of them.
    for (; run < runs_.size(); ++run)
        runs_[run]->clear();
    measured_->replace(measured);
    bounds_->replace(bounds);
    for (int side = 0; side < 2; ++side) {
        QList<QPointF> wall;
        for (const TWallPoint& point : side == 0 ? left_ : right_)
            if (drawn(point.Rate))
                wall.append({point.Phase, y(point.Rate)});
        extrapolated_[side]->replace(wall);
    }
    for (int level = 0; level < 2; ++level)
        levels_[level]->replace(QList<QPointF>{{-0.5, y(MarkedRates[level])}, {0.5, y(MarkedRates[level])}});

    rateAxis_->setBase(scale_.Base);
    // Set even in Q mode, so switching back shows the right range.
    rateAxis_->setRange(scale_.Lowest, 1);
    // From the highest rate plotted, at least 0.5 (Q 0), to the rate axis's lowest, in
    // whole steps of Q.
    const double qHigh = std::ceil(QOfRate(scale_.Lowest));
    const double qLow = std::min(0.0, std::floor(QOfRate(highestRate)));
    qAxis_->setRange(qLow, qHigh);
    // Spans over 8 step by 2 to keep the labels few.
    qAxis_->setTickInterval(qHigh - qLow > 8 ? 2 : 1);

    // The legend names the bound and the extrapolation only where they are drawn.
    for (QLegendMarker* marker : chart()->legend()->markers(bounds_))
        marker->setVisible(!bounds.isEmpty());
    // The first wall's entry stands for both, so it shows if either has points.
    for (QLegendMarker* marker : chart()->legend()->markers(extrapolated_[0]))
        marker->setVisible(!left_.empty() || !right_.empty());
}

std::string TBathtubPlot::DataCsv() const
{
    // Rates of 0 or 1 have no Q and leave that column empty.
    const auto q = [](double rate) { return rate > 0 && rate < 1 ? ShortestText(QOfRate(rate)) : std::string(); };
    std::string csv = "phase,rate,q,kind,errors,instants\n";
    for (const TBathtubPoint& point : points_)
        csv += ShortestText(point.Phase) + "," + ShortestText(point.Rate) + "," + q(point.Rate) + "," +
               (point.Bound ? "bound" : "measured") + "," + std::to_string(point.Errors) + "," +
               std::to_string(point.Instants) + "\n";
    // Wall rows follow the phase points, left wall first, and leave errors and instants empty.
    for (const std::vector<TWallPoint>* wall : {&left_, &right_})
        for (const TWallPoint& point : *wall)
            csv += ShortestText(point.Phase) + "," + ShortestText(point.Rate) + "," + q(point.Rate) +
                   ",extrapolated,,\n";
    return csv;
}

void TBathtubPlot::contextMenuEvent(QContextMenuEvent* event)
{
    // Opens the menu at the cursor and returns once it closes.
    menu_->exec(event->globalPos());
}

TRateScale TBathtubPlot::RateScaleFor(std::int64_t instants)
{
    // Down to what the instants counted can show, and to 1e-7 at least.
    const double floor =
        instants > 0 ? std::min(LowestShownRate, 0.5 / static_cast<double>(instants)) : LowestShownRate;
    // Rounds down to whole decades: 5e-10 gives log10 ≈ -9.3, so 10 decades.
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
    // Kept until the next Show replaces it.
    scale_ = scale;
    Draw();
}
