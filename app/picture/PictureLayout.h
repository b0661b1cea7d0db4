#pragma once

// The eye diagram's picture: where it sits on the form, its size, how signal levels map
// to its rows, and what the indices of its palette stand for. Everything that draws,
// saves, recolours or checks the picture takes these from here.

#include <array>
#include <cstdint>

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

// The vertical mapping. Rows count up from the bottom of the picture; a signal level v
// lies on row 80 v + 200, so the picture spans -2.5 to 2.4875 and the five ideal levels
// -2..+2 fall on rows 40, 120, 200, 280 and 360.
inline constexpr int RowsPerUnit = 80;
inline constexpr int ZeroLevelRow = 200;
// Levels between rows (the samples of a waveform) are SampleRow's concern; this is for
// the levels the picture marks, to the nearest row.
constexpr int RowOf(double level)
{
    const double rows = RowsPerUnit * level;
    return ZeroLevelRow + static_cast<int>(rows < 0 ? rows - 0.5 : rows + 0.5);
}
// The form's y of a picture row: the picture's top row is the form's y PictureTop.
constexpr int FormYOfRow(int row)
{
    return PictureTop + PictureTopRow - row;
}
// The scale's tick for a value stands one pixel below the form's y of the value's row:
// the scale was laid out with +2.0 at y 60 and -2.0 at y 380, the picture with +2 on
// form y 59 and -2 on 379.
inline constexpr int ScaleTickBelowLevel = 1;
constexpr int ScaleTickY(double level)
{
    return FormYOfRow(RowOf(level)) + ScaleTickBelowLevel;
}

// The two bit-rate sampling instants of a window, a quarter and three quarters of the
// way across: samples 5 and 15 of 20, at 25 columns a sample.
inline constexpr std::array<int, 2> SamplingColumns = {125, 375};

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

// A palette as the picture holds it and palette files store it: 256 entries of red, green,
// blue and a fourth byte nothing uses.
using TPaletteBytes = std::array<std::uint8_t, 1024>;

constexpr void SetPaletteEntry(TPaletteBytes& palette, int index, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue)
{
    palette[4 * index] = red;
    palette[4 * index + 1] = green;
    palette[4 * index + 2] = blue;
}

// Black but for the colours that no palette changes: the markers dark green, the border
// bright green.
constexpr TPaletteBytes FixedColours()
{
    TPaletteBytes palette{};
    SetPaletteEntry(palette, BackgroundIndex, 0, 0, 0);
    SetPaletteEntry(palette, MarkerIndex, 0, 128, 0);
    SetPaletteEntry(palette, BorderIndex, 0, 255, 0);
    return palette;
}

// The window's own colours: the fixed ones and the persistence ramp from black to cyan
// (0, 248, 248), which the fade walks down one step a frame.
constexpr TPaletteBytes DesignedPalette()
{
    TPaletteBytes palette = FixedColours();
    for (int i = 0; i < RampSteps; ++i)
        SetPaletteEntry(palette, RampFirst + i, 0, static_cast<std::uint8_t>(8 * i), static_cast<std::uint8_t>(8 * i));
    return palette;
}
