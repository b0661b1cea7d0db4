#pragma once

// What one frame of the eye diagram draws into the picture's pixels, through its row
// table (row 0 at the bottom).

#include "RowTable.h"

// Fifteen random two-bit windows of Wave, each a trace of 20 segments at the brightest
// step of the ramp.
void DrawTraces(RowTable rows);
// The frame border and the crosses at the two sampling instants, halfway between the
// five ideal levels.
void DrawBorderAndMarkers(RowTable rows);
