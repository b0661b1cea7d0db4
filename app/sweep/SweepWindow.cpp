/*
 * A non-modal dialog that sweeps one channel setting and plots each detector's error rate against
 * it. Start checks the asked range, then builds a TSweepRun on every core. The run's TaskEnded and
 * Over events are posted back to the window's thread. A timer polls the bit counts for the
 * progress bar. TaskEnded replaces the shown points with the run's complete ones and redraws, and
 * Over tears the run down. runAxis_ and runRange_ describe the running sweep, while curveAxis_ and
 * curveRange_ describe the curve on show. The save folder is shared through one process-wide
 * keeper.
 */
#include "SweepWindow.h"

#include "Dialogs.h"
#include "SafeFile.h"
#include "TargetCrossing.h"
#include "TraceSource.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QMetaObject>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace {

// A function-local static, made on first use, so every window reads and writes the same keeper
// that KeepCurveFolderWith sets.
TCurveFolderKeeper& CurveFolderKeeper()
{
    static TCurveFolderKeeper keeper;
    return keeper;
}

// The progress timer's period: ShowProgress runs about ten times a second while a sweep runs.
constexpr int ProgressMilliseconds = 100;

// What the axis box offers: each axis with its caption, its unit in the boxes, the range
// the channel takes and the range a sweep proposes.
struct TAxisChoice {
    TSweepAxis Axis;
    const char* Item;    // in the box
    const char* Caption; // in the plot's title
    const char* Title;   // of the plot's axis
    const char* Suffix;
    // Lowest and Highest bound the From and To boxes, and their difference is the largest step.
    double Lowest, Highest;
    // The values put into the boxes whenever this axis is chosen.
    double From, To, Step;
};

// The order here is the axis box's order, so SNR is the first and default choice.
const TAxisChoice AxisChoices[] = {
    {TSweepAxis::Snr, "SNR", "SNR", "SNR (dB)", " dB", MinSnrDb, MaxSnrDb, MinSnrDb, 30, 1},
    {TSweepAxis::Density, "Density (PW50/T)", "density (PW50/T)", "PW50/T", "", MinDensity, MaxDensity, MinDensity,
     MaxDensity, 0.1},
    // 0 is no jitter.
    {TSweepAxis::Jitter, "Jitter", "jitter", "jitter (% of a bit period)", " %", 0, MaxJitterPercent, 0,
     MaxJitterPercent, 1},
};

// An axis missing from the table falls back to the first entry.
const TAxisChoice& ChoiceOf(TSweepAxis axis)
{
    for (const TAxisChoice& choice : AxisChoices)
        if (choice.Axis == axis)
            return choice;
    return AxisChoices[0];
}

// The detectors' colours, in the order of SweepDetectors, round again past the last.
const Qt::GlobalColor DetectorColours[] = {Qt::darkRed, Qt::darkBlue, Qt::darkGreen, Qt::darkMagenta, Qt::darkCyan};

// The range and suffix are left to ChooseAxis, which sets them per axis.
QDoubleSpinBox* SettingBox(const char* name)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    return box;
}

// Only the series' own look is set here; the caller attaches the axes.
QLineSeries* Curve(QChart* chart, const QString& name, const QColor& colour, bool points)
{
    auto* series = new QLineSeries;
    series->setName(name);
    series->setColor(colour);
    series->setPointsVisible(points);
    chart->addSeries(series);
    return series;
}

} // namespace

void KeepCurveFolderWith(TCurveFolderKeeper keeper)
{
    CurveFolderKeeper() = std::move(keeper);
}

TSweepWindow::TSweepWindow(QWidget* parent, TComponent* owner, std::function<TChannelSettings()> channel)
    : QDialog(parent), owner_(owner), channel_(std::move(channel)), axis_(new QComboBox), from_(SettingBox("from")),
      to_(SettingBox("to")), step_(SettingBox("step")), bits_(new QSpinBox), errors_(new QSpinBox),
      errorsOn_(new QComboBox), target_(new QComboBox), start_(new QPushButton("&Start")),
      cancel_(new QPushButton("&Cancel")), save_(new QPushButton("Save C&urve...")), progress_(new QProgressBar),
      chart_(new QChart), crossings_(new QLabel)
{
    setWindowTitle("Sweep");
    setModal(false);
    axis_->setObjectName("axis");
    for (const TAxisChoice& choice : AxisChoices)
        axis_->addItem(choice.Item, static_cast<int>(choice.Axis));
    bits_->setObjectName("bits");
    bits_->setRange(1000, 100000000);
    bits_->setSingleStep(100000);
    bits_->setValue(1000000);
    bits_->setToolTip("Bit instants measured at each point: a rate of 1e-5 needs some ten million for a handful "
                      "of errors.");
    errors_->setObjectName("errors");
    // 0 shows as "off", and Start then leaves Errors unset, so every point runs to its bits.
    errors_->setRange(0, 1000000);
    errors_->setSingleStep(10);
    errors_->setSpecialValueText("off");
    errors_->setToolTip("A point ends once this many errors are made, or at its bits if that comes first: 100 errors "
                        "know a rate to about 20 %. Off runs every point to its bits.");
    errorsOn_->setObjectName("errorsOn");
    errorsOn_->addItem("of the slicer", static_cast<int>(TErrorsOn::Slicer));
    errorsOn_->addItem("of the Viterbi detector", static_cast<int>(TErrorsOn::Viterbi));
    errorsOn_->addItem("of both", static_cast<int>(TErrorsOn::Both));
    target_->setObjectName("target");
    // Eight choices, 1e-2 to 1e-9; each item's data is 10 to the minus exponent, so "1e-4" carries
    // 0.0001.
    for (int exponent = 2; exponent <= 9; ++exponent)
        target_->addItem(QString("1e-%1").arg(exponent), std::pow(10.0, -exponent));
    target_->setCurrentIndex(target_->findText("1e-4"));
    target_->setToolTip("The error rate at which the line under the plot reads off each detector's setting.");
    // With auto-default off, Enter in a spin box does not press Start, Cancel or Save.
    for (QPushButton* button : {start_, cancel_, save_})
        button->setAutoDefault(false);
    start_->setObjectName("start");
    cancel_->setObjectName("cancel");
    save_->setObjectName("save");
    cancel_->setEnabled(false);
    save_->setEnabled(false);
    crossings_->setObjectName("crossings");
    crossings_->setWordWrap(true);
    crossings_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Colours repeat by modulo: a sixth detector would take darkRed again.
    int colour = 0;
    for (const TSweepDetector& detector : SweepDetectors())
        detectors_.push_back({Curve(chart_, detector.Caption, DetectorColours[colour++ % std::size(DetectorColours)],
                                    true),
                              {}});
    predicted_ = Curve(chart_, "Gaussian prediction for the slicer", Qt::gray, false);
    QPen dashed = predicted_->pen();
    dashed.setStyle(Qt::DashLine);
    predicted_->setPen(dashed);
    targetLine_ = Curve(chart_, "target", Qt::darkGray, false);
    QPen dotted = targetLine_->pen();
    dotted.setStyle(Qt::DotLine);
    targetLine_->setPen(dotted);
    settingAxis_ = new QValueAxis;
    rateAxis_ = new QLogValueAxis;
    rateAxis_->setBase(10);
    rateAxis_->setLabelFormat("%.0e");
    rateAxis_->setTitleText("error rate");
    // A log axis cannot reach 0; Plot moves the floor once points arrive.
    rateAxis_->setRange(1e-6, 1);
    chart_->addAxis(settingAxis_, Qt::AlignBottom);
    chart_->addAxis(rateAxis_, Qt::AlignLeft);
    // Attaches every series added so far; the interval bars made later in Plot attach themselves.
    for (QAbstractSeries* series : chart_->series()) {
        series->attachAxis(settingAxis_);
        series->attachAxis(rateAxis_);
    }
    auto* view = new QChartView(chart_);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 320);
    view->setToolTip("Each point with its 95 % interval; points without errors are left out. The slicer decides "
                     "each sample's level with thresholds at +-0.5 and +-1.5; the Viterbi detector decides the "
                     "written bits from the whole sequence.");

    auto* settings = new QFormLayout;
    settings->addRow("S&weep:", axis_);
    settings->addRow("&From:", from_);
    settings->addRow("&To:", to_);
    settings->addRow("St&ep:", step_);
    settings->addRow("&Bits per point:", bits_);
    auto* errors = new QHBoxLayout;
    errors->addWidget(errors_);
    errors->addWidget(errorsOn_);
    auto* errorsLabel = new QLabel("Stop at e&rrors:");
    errorsLabel->setBuddy(errors_);
    settings->addRow(errorsLabel, errors);
    settings->addRow("T&arget rate:", target_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {start_, cancel_, save_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(view, 1);
    layout->addWidget(crossings_);

    // Runs before the signal is connected, so the boxes get the first axis's values just once.
    ChooseAxis();
    connect(axis_, &QComboBox::currentIndexChanged, this, [this] { ChooseAxis(); });
    // A new target moves both the plot's floor and the dotted line, and changes the crossings
    // text.
    connect(target_, &QComboBox::currentIndexChanged, this, [this] {
        Plot();
        ShowCrossings();
    });
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveCurve(); });
    progressTimer_.setInterval(ProgressMilliseconds);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    // The folder is read once, here; left empty, SaveCurve proposes the current directory.
    if (CurveFolderKeeper().Recall)
        curveFolder_ = CurveFolderKeeper().Recall();
}

TSweepWindow::~TSweepWindow()
{
    // The workers are joined before the window goes: what they tell after is dropped with
    // the window's queued calls.
    run_.reset();
}

void TSweepWindow::ChooseAxis()
{
    // The box's item data is the TSweepAxis as an int, set when the items were added.
    const TAxisChoice& choice = ChoiceOf(static_cast<TSweepAxis>(axis_->currentData().toInt()));
    for (QDoubleSpinBox* box : {from_, to_}) {
        box->setRange(choice.Lowest, choice.Highest);
        box->setSuffix(choice.Suffix);
    }
    // The step runs from 0.1 up to the whole span of the axis, so one step can reach from Lowest
    // to Highest.
    step_->setRange(0.1, choice.Highest - choice.Lowest);
    step_->setSuffix(choice.Suffix);
    // Set after the ranges, so each value fits the new axis; choosing an axis discards what was
    // typed before.
    from_->setValue(choice.From);
    to_->setValue(choice.To);
    step_->setValue(choice.Step);
}

void TSweepWindow::Start()
{
    if (Running())
        return;
    const auto axis = static_cast<TSweepAxis>(axis_->currentData().toInt());
    // To is raised to From when set below it: From 20 and To 10 make the single point 20.
    const TSweepRange asked{axis, from_->value(), std::max(from_->value(), to_->value()), step_->value()};
    // Read back as the command line reads it: points the channel does not take (a jitter
    // between off and the least there is) are refused, saying why.
    std::string why;
    const std::optional<TSweepRange> range = ParseSweep(SweepRangeText(asked), why);
    if (!range) {
        QString text = QString::fromStdString(why) + ".";
        // The parser's message names the command-line option; in the window it reads as "The sweep
        // of ...".
        QMessageBox::warning(this, windowTitle(), text.replace("--sweep ", "The sweep of "));
        return;
    }
    TSweepLimits limits{bits_->value(), std::nullopt, static_cast<TErrorsOn>(errorsOn_->currentData().toInt())};
    if (errors_->value() > 0)
        limits.Errors = errors_->value();
    // The run tells from its workers; the window takes it up on its own thread. A call
    // still queued when the window goes is dropped with it.
    TSweepEvents events;
    events.TaskEnded = [this] { QMetaObject::invokeMethod(this, [this] { TaskEnded(); }, Qt::QueuedConnection); };
    events.Over = [this] { QMetaObject::invokeMethod(this, [this] { Over(); }, Qt::QueuedConnection); };
    // Kept apart from curveAxis_ and curveRange_, so the old curve keeps its axis until the new
    // run has a point.
    runAxis_ = axis;
    runRange_ = *range;
    // Reset so that the new run's first completed point makes TaskEnded redraw.
    shown_ = 0;
    // The bar counts in thousandths of the planned bits.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    save_->setEnabled(false);
    axis_->setEnabled(false);
    // Every core.
    run_ = std::make_unique<TSweepRun>(channel_(), *range, limits, TTraceSource::DefaultSeed, 0, MakeThread,
                                       TSweepShare{}, std::move(events));
    progressTimer_.start();
}

void TSweepWindow::Cancel()
{
    // Only asks the run to stop; the buttons come back when Over arrives.
    if (run_)
        run_->Cancel();
}

void TSweepWindow::ShowProgress()
{
    // Skipped while nothing is planned, which avoids a division by zero; 250000 of 1000000 bits
    // shows 250.
    if (run_ && run_->BitsPlanned() > 0)
        progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(run_->BitsDone()) /
                                             static_cast<double>(run_->BitsPlanned())));
}

void TSweepWindow::TaskEnded()
{
    // The curve before stays until the new one has a point.
    if (!run_ || run_->PointsDone() == shown_)
        return;
    // Only complete points are plotted, so shown_ counts those, and a redraw waits for the count
    // to grow.
    points_ = run_->CompletePoints();
    shown_ = points_.size();
    curveAxis_ = runAxis_;
    curveRange_ = runRange_;
    Plot();
    ShowCrossings();
    ShowProgress();
    if (OnCurveShown)
        OnCurveShown();
}

void TSweepWindow::Over()
{
    if (!run_)
        return;
    // Every task told its end before the run told its own.
    TaskEnded();
    progressTimer_.stop();
    const std::string failure = run_->Failure();
    // A cancelled or failed run leaves the bar where it stopped.
    if (!run_->Cancelled() && failure.empty())
        progress_->setValue(progress_->maximum());
    // The failure was read first, because the run is gone after this.
    run_.reset();
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    axis_->setEnabled(true);
    // Save is offered only when the last run left at least one complete point.
    save_->setEnabled(!points_.empty());
    if (OnSweepOver)
        OnSweepOver();
    if (!failure.empty()) {
        QString text = QString::fromStdString(failure) + ".";
        // Non-empty here, so the first letter can be raised for the message box.
        text[0] = text[0].toUpper();
        QMessageBox::warning(this, windowTitle(), text);
    }
}

void TSweepWindow::Plot()
{
    const TAxisChoice& choice = ChoiceOf(curveAxis_);
    chart_->setTitle(QString("Error rate against ") + choice.Caption);
    settingAxis_->setTitleText(choice.Title);
    // The floor is the decade below both the least rate a single error could show, half an error
    // per instant, and half the target: 1000000 instants give 5e-7, a 1e-4 target gives 5e-5, and
    // the floor is 1e-7.
    double lowest = 1;
    for (const TSweepPoint& point : points_)
        lowest = std::min(lowest, 0.5 / std::max(1.0, static_cast<double>(point.Statistics.Instants())));
    const double target = target_->currentData().toDouble();
    lowest = std::min(lowest, target / 2);
    const double floor = std::pow(10.0, std::floor(std::log10(lowest)));

    for (std::size_t d = 0; d < detectors_.size(); ++d) {
        TDetectorSeries& series = detectors_[d];
        // Each point's interval is a series of its own, so the previous plot's bars are removed
        // and deleted before new ones are made.
        for (QLineSeries* bar : series.Bars) {
            chart_->removeSeries(bar);
            delete bar;
        }
        series.Bars.clear();
        QList<QPointF> curve;
        for (const TRatePoint& point : DetectorCurve(points_, curveAxis_, SweepDetectors()[d])) {
            // A zero or NaN rate fails this test and is not drawn, because the log axis cannot
            // show it.
            if (!(point.Rate > 0))
                continue;
            curve.append({point.X, point.Rate});
            // The interval as a bar; a lower end of 0 reaches down to the plot's floor.
            auto* bar = new QLineSeries;
            QPen pen(series.Curve->color());
            pen.setWidthF(1);
            bar->setPen(pen);
            // The bar is clipped to the plot, from the floor up to a rate of 1.
            bar->append(point.X, std::max(point.Low, floor));
            bar->append(point.X, std::min(point.High, 1.0));
            chart_->addSeries(bar);
            bar->attachAxis(settingAxis_);
            bar->attachAxis(rateAxis_);
            // Bars are hidden from the legend, which keeps one entry per detector.
            for (QLegendMarker* marker : chart_->legend()->markers(bar))
                marker->setVisible(false);
            series.Bars.push_back(bar);
        }
        series.Curve->replace(curve);
    }
    QList<QPointF> predicted;
    for (const TSweepPoint& point : points_)
        if (point.PredictedSlicerRate > 0)
            predicted.append({SweptValue(point.Settings, curveAxis_), point.PredictedSlicerRate});
    predicted_->replace(predicted);
    if (!points_.empty()) {
        // The setting axis spans the asked range and any point outside it; a single value, such as
        // From and To both 10, is widened to 9.5 to 10.5.
        double low = curveRange_.From, high = curveRange_.To;
        for (const TSweepPoint& point : points_) {
            low = std::min(low, SweptValue(point.Settings, curveAxis_));
            high = std::max(high, SweptValue(point.Settings, curveAxis_));
        }
        if (high == low) {
            low -= 0.5;
            high += 0.5;
        }
        settingAxis_->setRange(low, high);
        // The target line spans the axis just set.
        targetLine_->replace(QList<QPointF>{{low, target}, {high, target}});
    }
    // The rate axis is reset even with no points, so a new target still moves the floor.
    rateAxis_->setRange(floor, 1);
}

void TSweepWindow::ShowCrossings()
{
    crossings_->setText(CrossingText());
}

QString TSweepWindow::CrossingText() const
{
    // Before any point there is no curve to cross, so the label is cleared.
    if (points_.empty())
        return {};
    QStringList lines;
    for (const std::string& line : CrossingLines(points_, curveAxis_, target_->currentData().toDouble()))
        lines.append(QString::fromStdString(line));
    return lines.join('\n');
}

bool TSweepWindow::SaveCurve()
{
    if (points_.empty())
        return false;
    TSaveDialog dialog(owner_);
    dialog.Title = "Save Curve";
    dialog.Filter = "CSV tables (*.csv)|*.csv";
    dialog.DefaultExt = "csv";
    std::error_code error;
    // If the current directory cannot be read, current_path gives an empty path, and the name
    // proposed is just "error-rate.csv".
    const std::filesystem::path folder =
        curveFolder_.empty() ? std::filesystem::current_path(error) : std::filesystem::path(curveFolder_);
    dialog.InitialDir = folder.string();
    dialog.FileName = (folder / "error-rate.csv").string();
    if (!dialog.Execute())
        return false;
    std::string why;
    if (!SaveBytesToFile(dialog.FileName, SweepCsv(points_), why)) {
        QMessageBox::warning(this, windowTitle(),
                             QString::fromStdString("The curve could not be saved to " + dialog.FileName + ": " + why));
        return false;
    }
    // Only a folder that took a curve is proposed again.
    curveFolder_ = std::filesystem::path(dialog.FileName).parent_path().string();
    if (CurveFolderKeeper().Keep)
        CurveFolderKeeper().Keep(curveFolder_);
    return true;
}

void TSweepWindow::closeEvent(QCloseEvent* event)
{
    // Closing cancels the run; Over still arrives later and tidies up, because the window is only
    // hidden.
    Cancel();
    QDialog::closeEvent(event);
}
