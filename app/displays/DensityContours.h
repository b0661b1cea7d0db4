#pragma once

// Error-rate contours over the eye: lines where the slicer's error rate would be 1e-3,
// 1e-6, 1e-9 and 1e-12 were the sampling instant and the threshold there. They are found
// by marching squares on a grid of phases and thresholds over each eye, in the log of
// the rate, and drawn over the picture at both sampling instants, each labelled with its
// rate's exponent.

#include "EyeStatistics.h"
#include "RowTable.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The slicer's error rate for decisions between eye `eye`'s two levels (0 the top eye,
// between +2 and +1) were the instant phaseUi bit periods from nominal (-0.5 to +0.5) and
// the threshold at the level `threshold`; empty where it is not known.
using TEyeErrorRate = std::function<std::optional<double>(int eye, double phaseUi, double threshold)>;

inline constexpr std::array<double, 4> ContourRates = {1e-3, 1e-6, 1e-9, 1e-12};

// A piece of a contour, in phase (bit periods from the instant) and threshold (signal
// level).
struct TContourSegment {
    double Phase0, Threshold0, Phase1, Threshold1;
};

struct TContour {
    int Eye;
    double Rate;
    std::vector<TContourSegment> Segments;
};

// The grid's steps: phases from -0.5 to +0.5 and thresholds across each eye's two levels.
inline constexpr int ContourPhaseSteps = 50;
inline constexpr int ContourThresholdSteps = 40;

// Every eye's contours at ContourRates; a contour that does not cross the grid has no
// segments.
std::vector<TContour> ExtractContours(const TEyeErrorRate& rate);

// Draws the contours in colour over the picture, at both sampling instants, clipped
// inside the border, each with its rate's exponent ("3", "6", "9", "12") beside its left
// end.
void DrawContours(RowTable picture, const std::vector<TContour>& contours, std::uint8_t colour);

// The field the statistics' fitted tails and bathtub walls give (TailFit.h): where they
// have no fit, nothing, so that no line is drawn where nothing was measured.
TEyeErrorRate FittedRateField(const TEyeStatistics& statistics);
