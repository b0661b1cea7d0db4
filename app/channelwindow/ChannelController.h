#pragma once

// The channel's side of the main window: the present channel and source of the traces,
// held here; the Channel window, made when first asked for, whose settings are applied to
// them; and the figures of the traces being drawn shown in it, a few times a second while
// a stream runs.

#include "Channel.h"

#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;
class TChannelWindow;
class TComponent;
class TSweepWindow;
class TTraceSource;

class TChannelController {
public:
    // The window opens beside mainWindow and shows the figures of traces. newWaveform
    // makes the waveform anew from the present channel, whatever the run loop is doing.
    // Dialogs belong to owner. The channel starts as designed.
    TChannelController(QWidget* mainWindow, TComponent* owner, TTraceSource* traces, std::function<void()> newWaveform);
    ~TChannelController();

    // Opens the Channel window with the present settings and figures, or raises it. The
    // first time, it opens at the place given to OpenFirstAt when that is on a screen.
    void ShowWindow();
    void OpenFirstAt(std::optional<QPoint> place) { firstPlace_ = place; }
    TChannelWindow* Window() const { return window_.get(); }
    // Opens the SNR sweep of the present channel, or raises it.
    void ShowSweep();
    TSweepWindow* Sweep() const { return sweep_.get(); }

    // Takes new settings at once: the waveform is made again with them, and a running
    // loop draws on from it. A setting out of range throws and changes nothing.
    void Apply(const TSignalSettings& settings);
    // Takes new settings without making a waveform, as for a window that has not run yet.
    // A setting out of range throws and changes nothing.
    void Choose(const TSignalSettings& settings);
    const TChannel& Channel() const { return channel_; }
    TSourceKind Source() const { return source_; }
    TSignalSettings Signal() const { return {channel_.Settings(), source_}; }
    // The figures of the traces, for the window if it is there.
    void ShowFigures();
    // What the figures are gathered over, in words.
    std::string FiguresOver() const;

private:
    QWidget* mainWindow_;
    TComponent* owner_;
    TTraceSource* traces_;
    std::function<void()> newWaveform_;
    TChannel channel_;
    TSourceKind source_ = TSourceKind::Run;
    std::unique_ptr<TChannelWindow> window_;
    // After the Channel window, so that it goes first: it may be that window's child.
    std::unique_ptr<TSweepWindow> sweep_;
    QTimer refresh_;
    std::optional<QPoint> firstPlace_;
};
