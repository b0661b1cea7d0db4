#pragma once

// The picture control: shows what its canvas draws, made on first use at the control's
// size, at the pace of the screen's refresh.
//
// A bitmap drawn over the whole picture is kept as its indices and the colours its
// palette had then; the picture's repaint converts them straight into the window, so a
// frame is converted once on its way to the screen. The 32-bit display bitmap is made
// from them only when something needs it: other drawing on the canvas, DisplayBitmap(),
// or a repaint that does not go to the window (a grab, a scaled screen).

#include "Controls.h"
#include "Graphics.h"

#include <memory>

class QImage;
class PictureWidget;

class TImage : public TControl, private TCanvasSurface {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    static const char* ClassName() { return "TImage"; }

    TCanvas* Canvas();
    // What the control shows, as 32-bit pixels; null until the canvas was first drawn on.
    const QImage* DisplayBitmap() const;
    // Seconds between two refreshes of the screen the control is on (a 60 Hz screen's
    // when the screen does not say). What is drawn on the canvas reaches the screen at
    // most this often, the latest drawing each time.
    double RefreshInterval() const;

private:
    QImage& Surface() override;
    void SurfaceChanged() override;
    PictureWidget& Picture() const;

    std::unique_ptr<TCanvas> canvas_;
};
