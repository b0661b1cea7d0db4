#include "SweepWindow.h"

#include "Dialogs.h"
#include "SafeFile.h"
#include "TraceSource.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int PollMilliseconds = 100;

QDoubleSpinBox* SnrBox(double value)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(MinSnrDb, MaxSnrDb);
    box->setDecimals(1);
    box->setSuffix(" dB");
    box->setValue(value);
    return box;
}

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

TSweepWindow::TSweepWindow(QWidget* parent, TComponent* owner, std::function<TChannelSettings()> channel)
    : QDialog(parent), owner_(owner), channel_(std::move(channel)), from_(SnrBox(MinSnrDb)), to_(SnrBox(30)),
      step_(new QDoubleSpinBox), bits_(new QSpinBox), start_(new QPushButton("&Start")),
      cancel_(new QPushButton("&Cancel")), save_(new QPushButton("Save &Curve...")), progress_(new QProgressBar)
{
    setWindowTitle("Sweep SNR");
    setModal(false);
    step_->setRange(0.1, 10);
    step_->setDecimals(1);
    step_->setValue(1);
    step_->setSuffix(" dB");
    bits_->setRange(1000, 100000000);
    bits_->setSingleStep(100000);
    bits_->setValue(1000000);
    bits_->setToolTip("Bit instants measured at each SNR: a rate of 1e-5 needs some ten million for a handful "
                      "of errors.");
    for (QPushButton* button : {start_, cancel_, save_})
        button->setAutoDefault(false);
    start_->setObjectName("start");
    cancel_->setObjectName("cancel");
    save_->setObjectName("save");
    cancel_->setEnabled(false);
    save_->setEnabled(false);

    auto* chart = new QChart;
    chart->setTitle("Error rate against SNR");
    slicer_ = Curve(chart, "slicer", Qt::darkRed, true);
    viterbi_ = Curve(chart, "Viterbi", Qt::darkBlue, true);
    predicted_ = Curve(chart, "Gaussian prediction for the slicer", Qt::gray, false);
    QPen dashed = predicted_->pen();
    dashed.setStyle(Qt::DashLine);
    predicted_->setPen(dashed);
    snrAxis_ = new QValueAxis;
    snrAxis_->setTitleText("SNR (dB)");
    rateAxis_ = new QLogValueAxis;
    rateAxis_->setBase(10);
    rateAxis_->setLabelFormat("%.0e");
    rateAxis_->setTitleText("error rate");
    rateAxis_->setRange(1e-6, 1);
    chart->addAxis(snrAxis_, Qt::AlignBottom);
    chart->addAxis(rateAxis_, Qt::AlignLeft);
    for (QLineSeries* series : {slicer_, viterbi_, predicted_}) {
        series->attachAxis(snrAxis_);
        series->attachAxis(rateAxis_);
    }
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 320);
    view->setToolTip("Points without errors are left out. The slicer decides each sample's level with thresholds "
                     "at +-0.5 and +-1.5; the Viterbi detector decides the written bits from the whole sequence.");

    auto* settings = new QFormLayout;
    settings->addRow("&From:", from_);
    settings->addRow("&To:", to_);
    settings->addRow("St&ep:", step_);
    settings->addRow("&Bits per point:", bits_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {start_, cancel_, save_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(view, 1);

    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveCurve(); });
    poll_.setInterval(PollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
}

TSweepWindow::~TSweepWindow() = default;

void TSweepWindow::Start()
{
    if (Running())
        return;
    const TSweepRange range{TSweepAxis::Snr, from_->value(), std::max(from_->value(), to_->value()), step_->value()};
    // Every core.
    run_ = std::make_unique<TSweepRun>(channel_(), range, TSweepLimits{bits_->value(), std::nullopt},
                                       TTraceSource::DefaultSeed, 0, MakeThread);
    shown_ = 0;
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    save_->setEnabled(false);
    poll_.start();
}

void TSweepWindow::Cancel()
{
    if (run_)
        run_->Cancel();
}

void TSweepWindow::Poll()
{
    if (!run_)
        return;
    // Read before the points, so that a sweep found over has them all.
    const bool finished = run_->Finished();
    if (run_->BitsPlanned() > 0)
        progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(run_->BitsDone()) /
                                             static_cast<double>(run_->BitsPlanned())));
    // The curve before stays until the new one has a point.
    if (run_->PointsDone() != shown_) {
        points_ = run_->CompletePoints();
        shown_ = points_.size();
        Plot();
    }
    if (!finished)
        return;
    poll_.stop();
    const std::string failure = run_->Failure();
    if (!run_->Cancelled() && failure.empty())
        progress_->setValue(progress_->maximum());
    run_.reset();
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    save_->setEnabled(!points_.empty());
    if (!failure.empty()) {
        QString text = QString::fromStdString(failure) + ".";
        text[0] = text[0].toUpper();
        QMessageBox::warning(this, windowTitle(), text);
    }
}

void TSweepWindow::Plot()
{
    QList<QPointF> slicer, viterbi, predicted;
    double lowest = 1;
    for (const TSweepPoint& point : points_) {
        const double snr = point.Settings.SnrDb.value_or(0);
        const auto instants = static_cast<double>(point.Statistics.Instants());
        if (point.Statistics.Errors() > 0)
            slicer.append({snr, static_cast<double>(point.Statistics.Errors()) / instants});
        if (point.Viterbi.Errors > 0)
            viterbi.append({snr, static_cast<double>(point.Viterbi.Errors) / static_cast<double>(point.Viterbi.Bits)});
        if (point.PredictedSlicerRate > 0)
            predicted.append({snr, point.PredictedSlicerRate});
        lowest = std::min(lowest, 0.5 / std::max(1.0, instants));
    }
    slicer_->replace(slicer);
    viterbi_->replace(viterbi);
    predicted_->replace(predicted);
    if (!points_.empty())
        snrAxis_->setRange(points_.front().Settings.SnrDb.value_or(0), points_.back().Settings.SnrDb.value_or(0));
    rateAxis_->setRange(std::pow(10.0, std::floor(std::log10(lowest))), 1);
}

bool TSweepWindow::SaveCurve()
{
    if (points_.empty())
        return false;
    TSaveDialog dialog(owner_);
    dialog.Title = "Save Curve";
    dialog.Filter = "CSV tables (*.csv)|*.csv";
    dialog.DefaultExt = "csv";
    dialog.FileName = "error-rate.csv";
    if (!dialog.Execute())
        return false;
    std::string why;
    if (!SaveBytesToFile(dialog.FileName, SweepCsv(points_), why)) {
        QMessageBox::warning(this, windowTitle(),
                             QString::fromStdString("The curve could not be saved to " + dialog.FileName + ": " + why));
        return false;
    }
    return true;
}

void TSweepWindow::closeEvent(QCloseEvent* event)
{
    Cancel();
    QDialog::closeEvent(event);
}
