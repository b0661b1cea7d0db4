#pragma once

// What one frame of the eye diagram draws into the picture's pixels, through its row
// table (row 0 at the bottom).

#include "RandomSources.h"
#include "RowTable.h"
#include "Waveform.h"

#include <cstdint>

// A straight piece of a trace, in picture columns and rows; rows may lie outside the
// picture when the signal does.
struct TSegment {
    int x0, y0, x1, y1;
};

// Cuts a segment to the rows of the picture: the part outside is left off where the
// segment crosses the picture's top or bottom row, so the rest runs on in the same
// direction. False when nothing of it is inside. A segment inside is left as it is.
bool ClipToPicture(TSegment& segment);

// A frame draws this many traces, each a window of two bit periods: WindowSamples (21)
// samples, 20 intervals. Of a Run's waveform there are WindowCount windows, starting at
// FirstWindowStart, FirstWindowStart + 10, ...
inline constexpr int TracesPerFrame = 15;
inline constexpr int WindowCount = 700;
inline constexpr int FirstWindowStart = 200;

inline constexpr int WindowSegments = WindowSamples - 1;

// The start of a window of a Run's waveform chosen at random, drawn from windows.
int NextWindowStart(TRandomGen& windows);
// The WindowSegments segments of the window of samples, cut where they leave the picture,
// into segments, left to right; segments wholly outside are left out. Returns how many
// there are.
int SegmentsOf(const float* samples, TSegment* segments);

// The trace of a window of samples at the brightest step of the ramp.
void DrawTrace(RowTable rows, const float* samples);
// The trace of a window of samples as hits: each pixel it covers gains amount.
void CountTrace(CountTable counts, const float* samples, std::uint32_t amount);

// The frame border and the crosses at the two sampling instants, halfway between the
// five ideal levels.
void DrawBorderAndMarkers(RowTable rows);
