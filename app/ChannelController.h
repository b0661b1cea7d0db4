#pragma once

// The channel's side of the main window: the Channel window, made when first asked for,
// the settings it sends applied to the program's channel, and the eye figures of the
// waveform being drawn shown in it.

#include "ChannelSettings.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TChannelWindow;

class TChannelController {
public:
    // The window opens beside mainWindow. newWaveform makes the waveform anew from the
    // present channel, whatever the run loop is doing.
    TChannelController(QWidget* mainWindow, std::function<void()> newWaveform);
    ~TChannelController();

    // Opens the Channel window with the present settings and figures, or raises it. The
    // first time, it opens at the place given to OpenFirstAt when that is on a screen.
    void ShowWindow();
    void OpenFirstAt(std::optional<QPoint> place) { firstPlace_ = place; }
    TChannelWindow* Window() const { return window_.get(); }

    // Takes new channel settings at once: the waveform is made again with them, and a
    // running loop draws on from it. A setting out of range throws and changes nothing.
    void Apply(const TChannelSettings& settings);
    // Measures the waveform the frames are drawn from, for the window if it is there.
    void ShowFigures();

private:
    QWidget* mainWindow_;
    std::function<void()> newWaveform_;
    std::unique_ptr<TChannelWindow> window_;
    std::optional<QPoint> firstPlace_;
};
