#pragma once

// "Sweep SNR...": the error rates of the slicer and the Viterbi detector against the SNR
// on the present channel, measured in the background on every core while the window
// stays free to use, plotted on a log scale beside the Gaussian prediction, and saved as
// CSV with "Save Curve...".

#include "SweepRun.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QDoubleSpinBox;
class QLineSeries;
class QLogValueAxis;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QValueAxis;
class TComponent;

class TSweepWindow final : public QDialog {
public:
    // Dialogs it opens belong to owner; channel gives the channel as it is at the moment,
    // the one each Start sweeps.
    TSweepWindow(QWidget* parent, TComponent* owner, std::function<TChannelSettings()> channel);
    ~TSweepWindow() override;

    // Sweeps the present channel's SNR over the range in the boxes: the Start button.
    void Start();
    // Stops a sweep under way, keeping the points it completed.
    void Cancel();
    bool Running() const { return run_ != nullptr; }
    // The sweep under way, if there is one.
    const TSweepRun* Run() const { return run_.get(); }
    // Writes the curve to a file the user chooses; false when cancelled or on failure.
    bool SaveCurve();
    // The curve shown: the last sweep's complete points, or, until a new sweep has
    // completed one, those of the sweep before.
    const std::vector<TSweepPoint>& Points() const { return points_; }

    // How the sweeps make their threads.
    TSweepRun::TThreadMaker MakeThread = TSweepRun::MakeThread;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Poll();
    void Plot();

    TComponent* owner_;
    std::function<TChannelSettings()> channel_;
    QDoubleSpinBox* from_;
    QDoubleSpinBox* to_;
    QDoubleSpinBox* step_;
    QSpinBox* bits_;
    QPushButton* start_;
    QPushButton* cancel_;
    QPushButton* save_;
    QProgressBar* progress_;
    QLineSeries* slicer_;
    QLineSeries* viterbi_;
    QLineSeries* predicted_;
    QValueAxis* snrAxis_;
    QLogValueAxis* rateAxis_;

    std::unique_ptr<TSweepRun> run_;
    // The run's complete points that the curve shows.
    std::size_t shown_ = 0;
    std::vector<TSweepPoint> points_;
    QTimer poll_;
};
