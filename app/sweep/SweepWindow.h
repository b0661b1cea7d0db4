#pragma once

// "Sweep...": the error rates of every detector against the SNR, the density or the jitter
// of the present channel, measured in the background on every core while the window stays
// free to use, each point plotted with its 95 % interval as it completes, on a log scale
// beside the Gaussian prediction; under the plot, where each detector reaches a target
// rate and the gain between them. "Save Curve..." writes the curve as CSV.

#include "Sweep.h"
#include "SweepRun.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QChart;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QValueAxis;
class TComponent;

// Where Save Curve's folder is kept between runs: the window program keeps it with its
// settings; without a keeper the folder lasts as long as the window.
struct TCurveFolderKeeper {
    std::function<std::string()> Recall;
    std::function<void(const std::string&)> Keep;
};
void KeepCurveFolderWith(TCurveFolderKeeper keeper);

class TSweepWindow final : public QDialog {
public:
    // Dialogs it opens belong to owner; channel gives the channel as it is at the moment,
    // the one each Start sweeps.
    TSweepWindow(QWidget* parent, TComponent* owner, std::function<TChannelSettings()> channel);
    ~TSweepWindow() override;

    // Sweeps the present channel over the axis and range in the boxes: the Start button.
    void Start();
    // Stops a sweep under way, keeping the points it completed.
    void Cancel();
    bool Running() const { return run_ != nullptr; }
    // The sweep under way, if there is one.
    const TSweepRun* Run() const { return run_.get(); }
    // Writes the curve to a file the user chooses, proposing the folder of the last curve
    // saved; false when cancelled or on failure.
    bool SaveCurve();
    // The curve shown: the last sweep's complete points, or, until a new sweep has
    // completed one, those of the sweep before.
    const std::vector<TSweepPoint>& Points() const { return points_; }
    // The axis the curve shown was swept along.
    TSweepAxis CurveAxis() const { return curveAxis_; }
    // What the line under the plot reads off: where each detector reaches the target rate
    // chosen, and the gains.
    QString CrossingText() const;

    // How the sweeps make their threads.
    TSweepRun::TThreadMaker MakeThread = TSweepRun::MakeThread;
    // Called on the window's thread: when the curve has taken in newly completed points,
    // and when a sweep is over (Running false).
    std::function<void()> OnCurveShown;
    std::function<void()> OnSweepOver;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ChooseAxis();
    void TaskEnded();
    void Over();
    void ShowProgress();
    void Plot();
    void ShowCrossings();

    TComponent* owner_;
    std::function<TChannelSettings()> channel_;
    QComboBox* axis_;
    QDoubleSpinBox* from_;
    QDoubleSpinBox* to_;
    QDoubleSpinBox* step_;
    QSpinBox* bits_;
    QSpinBox* errors_;
    QComboBox* errorsOn_;
    QComboBox* target_;
    QPushButton* start_;
    QPushButton* cancel_;
    QPushButton* save_;
    QProgressBar* progress_;
    QChart* chart_;
    QLabel* crossings_;
    // A curve and its error bars a detector, in the order of SweepDetectors.
    struct TDetectorSeries {
        QLineSeries* Curve;
        std::vector<QLineSeries*> Bars;
    };
    std::vector<TDetectorSeries> detectors_;
    QLineSeries* predicted_;
    QLineSeries* targetLine_;
    QValueAxis* settingAxis_;
    QLogValueAxis* rateAxis_;

    std::unique_ptr<TSweepRun> run_;
    TSweepAxis runAxis_ = TSweepAxis::Snr;
    TSweepAxis curveAxis_ = TSweepAxis::Snr;
    // The range of the sweep the curve comes from: the plot spans it while points fill in.
    TSweepRange runRange_{TSweepAxis::Snr, 0, 0, 1}, curveRange_{TSweepAxis::Snr, 0, 0, 1};
    // The run's complete points that the curve shows.
    std::size_t shown_ = 0;
    std::vector<TSweepPoint> points_;
    // Where the last curve was saved; empty for the working folder.
    std::string curveFolder_;
    QTimer progressTimer_;
};
