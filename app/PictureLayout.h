#pragma once

// The eye diagram's picture: where it sits on the form, its size, and what the indices of
// its palette stand for. Everything that draws, saves, recolours or checks the picture
// takes these from here.

// Placed on the form with its top-left corner at (PictureLeft, PictureTop).
inline constexpr int PictureLeft = 50;
inline constexpr int PictureTop = 20;
inline constexpr int PictureWidth = 500;
inline constexpr int PictureHeight = 400;
inline constexpr int PictureRightColumn = PictureWidth - 1;
inline constexpr int PictureTopRow = PictureHeight - 1;
// The bitmap behind the picture: its width rounded up to a multiple of 8, which is also
// the distance between its rows.
inline constexpr int PictureBitmapWidth = (PictureWidth + 7) / 8 * 8;

// Palette indices.
inline constexpr int BackgroundIndex = 0;
inline constexpr int MarkerIndex = 2;
inline constexpr int BorderIndex = 10;
// The persistence ramp, black at RampFirst to the trace colour at RampLast: the fade
// takes a pixel one step down it per frame.
inline constexpr int RampFirst = 96;
inline constexpr int RampSteps = 32;
inline constexpr int RampLast = RampFirst + RampSteps - 1;
inline constexpr int TraceIndex = RampLast;
