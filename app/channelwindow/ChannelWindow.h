#pragma once

// The "Channel" window beside the main one: the channel's settings and the source of the
// traces, a button that puts the settings back to the ideal channel and one that starts
// the figures again, what the noise is measured against, and the figures of the eye with
// its bathtub and histogram. It does not wait: the animation runs on while it is open.

#include "BitDecisions.h"
#include "Channel.h"
#include "EyeStatistics.h"

#include <QDialog>

#include <QPoint>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QBoxLayout;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TBathtubPlot;
class THistogramPlot;

class TChannelWindow final : public QDialog {
public:
    explicit TChannelWindow(QWidget* mainWindow);

    // Told every change the user makes, with all the settings.
    std::function<void(const TSignalSettings&)> OnSettingsChanged;
    // Told when the user asks for the figures to start again.
    std::function<void()> OnResetFigures;
    // Told when the user asks for a sweep of the SNR.
    std::function<void()> OnSweep;
    // The density display's scale in words, shown below the figures; empty for none.
    std::function<std::string()> DensityScaleNote;

    // Puts settings into the controls without telling OnSettingsChanged.
    void ShowSettings(const TSignalSettings& settings);
    // The figures of the eye gathered over what over says, on the channel they were
    // gathered on.
    void ShowFigures(const TEyeStatistics& statistics, const TBitCount& viterbi, const TBitCount& np,
                     const TChannel& channel, const std::string& over);
    // Shows the window at place (StandingPlace's) when one is given and can be reached on
    // a screen, else beside the main window on the side with room for it (PlaceClearOf):
    // with its plots beside its figures where that fits, else under them, so that it
    // leaves the picture and its scales in view; or raises it where it is.
    void Open(std::optional<QPoint> place = std::nullopt);
    // Whether the plots stand under the figures rather than beside them.
    bool PlotsUnder() const;

    // The settings the controls hold.
    TSignalSettings Settings() const;

    // The label that shows a figure, by its report name ("rms deviation", "error rate",
    // "eye +1.5 q", ...); null for a name it does not show.
    QLabel* Figure(const std::string& name) const;

protected:
    // A window that grows, as its figures and plots fill in, is kept on its screen.
    void resizeEvent(QResizeEvent* event) override;

private:
    const TChannelKindRow& SelectedKind() const;
    TSourceKind SelectedSource() const;
    void Changed();
    QLabel* AddFigure(const std::string& name);
    // With shortPlots, the plots may give up height, for a screen too short for them.
    void LayOut(bool plotsUnder, bool shortPlots);

    QWidget* mainWindow_;
    QComboBox* channel_;
    QDoubleSpinBox* density_;
    QDoubleSpinBox* snr_;
    QDoubleSpinBox* jitter_;
    QComboBox* source_;
    QPushButton* ideal_;
    QPushButton* reset_;
    QPushButton* sweep_;
    QLabel* snrReference_;
    QLabel* noiseGain_;
    QLabel* detectorSigma_;
    std::map<std::string, QLabel*> figures_;
    TBathtubPlot* bathtub_;
    THistogramPlot* histogram_;
    QBoxLayout* sides_;
    QSize plotMinimum_;
    bool showing_ = false;
};
