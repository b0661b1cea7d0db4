#include "PhosphorDisplay.h"

#include "DensityContours.h"
#include "EyeFrame.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

void TPhosphorDisplay::Reset()
{
    const RowTable rows = target_.Rows();
    std::fill_n(rows[0], std::size_t{PictureBitmapWidth} * PictureHeight, std::uint8_t{BackgroundIndex});
    DrawBorderAndMarkers(rows);
    target_.Show();
}

void TPhosphorDisplay::DrawFrame()
{
    const RowTable rows = target_.Rows();
    // The last frame fades before this one is drawn, so that between frames the bitmap
    // holds the frame shown, which the picture repaints from. The whole block, rows of
    // the bitmap's full width: a run of the picture's width per row would stop 1,600
    // bytes short of the top, where a trace of a noisy channel can reach and would then
    // never fade.
    FadeBmp(rows, PictureHeight, PictureBitmapWidth);
    for (int trace = 0; trace < TracesPerFrame; ++trace)
        DrawTrace(rows, target_.Traces->Next().Samples);
    // At the border's index, which no palette changes and the fade takes off the ramp.
    if (contours_)
        DrawContours(rows, ExtractContours(FittedRateField(target_.Traces->Statistics())), BorderIndex);
    DrawBorderAndMarkers(rows);
    // Shown unfaded, so the newest traces appear at the brightest step.
    target_.Show();
}
