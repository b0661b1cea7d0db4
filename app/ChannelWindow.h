#pragma once

// The "Channel" window beside the main one: the channel's three settings, a button that
// puts them back to the ideal channel, and the eye figures measured on the waveform the
// frames are drawn from. It does not wait: the animation runs on while it is open.

#include "ChannelSettings.h"
#include "EyeMeasurement.h"

#include <QDialog>

#include <QPoint>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class TChannelWindow final : public QDialog {
public:
    explicit TChannelWindow(QWidget* mainWindow);

    // Told every change the user makes, with all three settings.
    std::function<void(const TChannelSettings&)> OnSettingsChanged;

    // Puts settings into the controls without telling OnSettingsChanged.
    void ShowSettings(const TChannelSettings& settings);
    void ShowFigures(const TEyeFigures& figures);
    // Shows the window at place when one is given and can be reached on a screen, else
    // beside the main window on the side with room for it (PlaceBeside); or raises it
    // where it is.
    void Open(std::optional<QPoint> place = std::nullopt);

    // The settings the controls hold.
    TChannelSettings Settings() const;

private:
    const TChannelKindRow& SelectedKind() const;
    void Changed();

    QWidget* mainWindow_;
    QComboBox* channel_;
    QDoubleSpinBox* density_;
    QDoubleSpinBox* snr_;
    QDoubleSpinBox* jitter_;
    QPushButton* ideal_;
    std::vector<QLabel*> figures_;
    bool showing_ = false;
};
