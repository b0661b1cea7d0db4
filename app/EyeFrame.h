#pragma once

// What one frame of the eye diagram draws into the picture's pixels, through its row
// table (row 0 at the bottom).

#include "RowTable.h"

// A straight piece of a trace, in picture columns and rows; rows may lie outside the
// picture when the signal does.
struct TSegment {
    int x0, y0, x1, y1;
};

// Cuts a segment to the rows of the picture: the part outside is left off where the
// segment crosses the picture's top or bottom row, so the rest runs on in the same
// direction. False when nothing of it is inside. A segment inside is left as it is.
bool ClipToPicture(TSegment& segment);

// Fifteen random two-bit windows of Wave, each a trace of 20 segments at the brightest
// step of the ramp, cut where they leave the picture.
void DrawTraces(RowTable rows);
// The frame border and the crosses at the two sampling instants, halfway between the
// five ideal levels.
void DrawBorderAndMarkers(RowTable rows);
