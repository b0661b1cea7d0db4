#pragma once

// The voltage scale left of the picture: an axis with a tick every 0.1 and a labelled one
// every 0.5, from +2.0 at the top to -2.0, each tick where the picture's vertical mapping
// puts its value (PictureLayout.h).

#include "Graphics.h"

// Draws on canvas, whose blank is background. The labels' strip is cleared first, so
// that drawing the scale again leaves it as it was drawn the first time.
void DrawScaleOn(TCanvas& canvas, TColor background);
