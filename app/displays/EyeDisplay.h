#pragma once

// How the picture shows the traces. The main form holds one display at a time; Displays.h
// lists them, and a new one is a class of its own and a row there.

#include "DensityScale.h"
#include "DisplayClock.h"
#include "RowTable.h"
#include "TraceSource.h"
#include "XImage3.h"

#include <optional>
#include <string>

// What a display draws on and goes by: bitmap 0 of the picture, its way to the screen,
// the clock, and where the traces come from.
struct TDisplayTarget {
    TXImage3* Picture;
    const TDisplayClock* Clock;
    TTraceSource* Traces;

    RowTable Rows() const { return Picture->Rows[0]; }
    // Copies bitmap 0 to the picture control, which shows it at the screen's next refresh.
    void Show() const { Picture->Canvas()->Draw(0, 0, Picture->Bmp[0]); }
};

// The displays' settings, kept whichever display is shown.
struct TDisplayOptions {
    // The density display's half-life in seconds; empty for one that never fades.
    std::optional<double> Persistence = 1.0;
    // How the density display maps its counts to the ramp.
    TDensityMapping Mapping;
    // Whether the error-rate contours are drawn over the picture.
    bool Contours = false;
};

class TEyeDisplay {
public:
    virtual ~TEyeDisplay() = default;

    // Becomes the picture's display, running or stopped: its picture starts afresh and is
    // shown at once.
    virtual void Reset() = 0;
    // One frame of the run loop: TracesPerFrame traces from the source, shown when due.
    virtual void DrawFrame() = 0;
    // The signal is about to be made anew (a Run, other settings): a display that gathers
    // the traces of the past starts afresh.
    virtual void SignalAboutToChange() {}
    // Shows everything drawn so far; the run loop's end calls it.
    virtual void Present() {}
    virtual void OptionsChanged(const TDisplayOptions&) {}
    // How the display shows the traces, for saved pictures, e.g. "phosphor display".
    virtual std::string Describe() const = 0;
};
