#pragma once

// "Sweep SNR...": the error rates of the slicer and the Viterbi detector against the SNR
// on the present channel, measured in the background on every core while the window
// stays free to use, plotted on a log scale beside the Gaussian prediction, and saved as
// CSV with "Save Curve...".

#include "Sweep.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <thread>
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
    // Dialogs it opens belong to owner.
    TSweepWindow(QWidget* parent, TComponent* owner);
    ~TSweepWindow() override;

    // Sweeps base's SNR over the range in the boxes.
    void Start(const TChannelSettings& base);
    // Stops a sweep under way, keeping the points it finished.
    void Cancel();
    bool Running() const { return worker_.joinable(); }
    // Writes the curve to a file the user chooses; false when cancelled or on failure.
    bool SaveCurve();
    const std::vector<TSweepPoint>& Points() const { return points_; }

    // The channel the next sweep is of, set before Start by whoever opens the window.
    TChannelSettings Base;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Poll();
    void Plot();

    TComponent* owner_;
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

    std::thread worker_;
    std::atomic<bool> cancelRequested_ = false;
    std::atomic<std::int64_t> bitsDone_ = 0;
    std::atomic<bool> finished_ = false;
    std::int64_t bitsPlanned_ = 0;
    std::vector<TSweepPoint> running_;
    std::vector<TSweepPoint> points_;
    QTimer poll_;
};
