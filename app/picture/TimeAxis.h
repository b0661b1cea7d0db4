#pragma once

// The time axis under the picture: a trace spans two bit periods, from the picture's left
// edge to its right, and a label every half bit period says where in them a column lies,
// with the two sampling instants at 0.5 and 1.5; below them, what the numbers count. Drawn
// on the form outside the picture, as the scale is, in the canvas's font.

#include "Graphics.h"

#include <string>
#include <vector>

// Where a label stands on the form: its text's box, centred under its column but kept
// within the picture's width, so that nothing is drawn left of the picture, where the
// scale is.
struct TTimeLabel {
    std::string Text;
    int Left, Top, Width;
};

// The labels, then the axis's title last.
std::vector<TTimeLabel> TimeAxisLabels(const TCanvas& canvas);

// Draws on canvas, whose blank is background. The strip is cleared first, so that drawing
// the axis again leaves it as it was drawn the first time.
void DrawTimeAxisOn(TCanvas& canvas, TColor background);
