#pragma once

// The eye figures of a waveform, measured at the 701 bit instants 205, 215, ..., 7205 that
// the run loop's windows show under their markers, each against the level the ideal EPR4
// channel gives for the same transitions (-2..+2).

#include "EyeStatistics.h"
#include "Waveform.h"

#include <array>
#include <optional>

// The measured instants are those under the run loop's markers: windows start at samples
// 200, 210, ..., 7190, and samples 5 and 15 of each are bit instants, so the instants are
// those of cells 20 to 720, cell n's at sample 10 n + 5.
inline constexpr int FirstMeasuredCell = 20;
inline constexpr int MeasuredInstants = 701;
// The instant of cell n observes the bit written in cell n - BitBehindInstant: its level
// comes of the transitions of that cell and the two before it.
inline constexpr int BitBehindInstant = 9;

struct TEyeFigures {
    double RmsDeviation;                      // root mean square of sample minus ideal level
    std::array<std::optional<double>, 4> Eye; // crosses +1.5, +0.5, -0.5, -1.5, in that order: smallest sample of the upper level minus largest sample of the lower level; empty if a level does not occur
    int DecisionErrors;                       // samples that the nearest level (thresholds +-0.5, +-1.5) misjudges
    int Instants;                             // 701
};

// The statistical eye over the waveform's measured instants.
TEyeStatistics EyeStatisticsOf(const TWaveformView& waveform);
TEyeFigures EyeFiguresOf(const TWaveformView& waveform);
// The same figures, of statistics gathered anywhere.
TEyeFigures EyeFiguresOf(const TEyeStatistics& statistics);
