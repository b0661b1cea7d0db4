#pragma once

// What one frame of the eye diagram draws into the picture's pixels, through its row
// table (row 0 at the bottom).

#include "RowTable.h"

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

// Hands draw the segments of fifteen random two-bit windows of Wave, each a trace of 20
// segments, cut where they leave the picture; segments wholly outside are left out.
void ForEachTraceSegment(void (*draw)(const TSegment& segment, void* context), void* context);

// The fifteen traces at the brightest step of the ramp.
void DrawTraces(RowTable rows);
// The fifteen traces as hits: each pixel a trace covers gains amount.
void CountTraces(CountTable counts, std::uint32_t amount);
// The frame border and the crosses at the two sampling instants, halfway between the
// five ideal levels.
void DrawBorderAndMarkers(RowTable rows);
