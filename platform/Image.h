#pragma once

// The picture control: shows what its canvas draws, made on first use at the control's
// size, at the pace of the screen's refresh.
//
// A bitmap drawn over the whole picture is not copied: the control keeps the bitmap and
// the colours its palette had then, and converts the indices when it next repaints (or
// its display bitmap is asked for). Frames come many times faster than the screen
// shows them, so most are never converted at all, and none is copied. What is
// converted is kept as the 32-bit display bitmap, which shows from then on until the
// next such bitmap is drawn. So, between drawing a bitmap on the canvas and the next
// message processing, its indices must stay as drawn: draw a frame into it and show it
// again, without processing messages in between, and any repaint shows a whole frame.
// A bitmap that is resized or destroyed first is converted before its pixels go.

#include "Controls.h"
#include "Graphics.h"

#include <chrono>
#include <functional>
#include <memory>

class QImage;
namespace image_detail {
class PictureWidget;
}

class TImage : public TControl, private TCanvasSurface {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    static const char* ClassName() { return "TImage"; }

    TCanvas* Canvas();
    // What the control shows, as 32-bit pixels; null until the canvas was first drawn on.
    const QImage* DisplayBitmap() const;
    // Seconds between two refreshes of the screen the control is on (a 60 Hz screen's
    // when the screen does not say, or says something implausible). What is drawn on
    // the canvas reaches the screen at most this often, the latest drawing each time.
    double RefreshInterval() const;
    // The interval for a screen that says it refreshes hertz times a second: only 24 to
    // 240 are believed, anything else (0 from a screen that does not know, a virtual
    // screen's thousands) is taken for 60.
    static double RefreshIntervalFor(double hertz);

    // The clock the repaints are paced by; the steady clock unless a test gives another.
    using TPacingClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetPacingClock(TPacingClock clock);

private:
    QImage& Surface() override;
    void SurfaceChanged() override;
    image_detail::PictureWidget& Picture() const;

    std::unique_ptr<TCanvas> canvas_;
};
