#pragma once

// The eye figures in words, as the Channel window shows them and the snapshot program
// reports them.

#include "BitDecisions.h"
#include "EyeMeasurement.h"
#include "EyeStatistics.h"

#include <string>
#include <utility>
#include <vector>

// The waveform's figures a name and a text each, in this order: "RMS deviation",
// "Eye +1.5", "Eye +0.5", "Eye -0.5", "Eye -1.5", "Decision errors".
std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures);

// One figure of the statistical eye: its name as the report gives it ("error rate",
// "eye +1.5 q", "level -2"), its text, and what it is.
struct TStatisticalFigure {
    std::string Name;
    std::string Text;
    std::string Tip;
};

// The figures of the statistical eye, in this order: "bit instants", "error rate", for
// each eye from the top "q", "height 3 sigma", "height at 1e-6" and "observed", "eye width
// at 1e-3", and each level's from -2. over says what they were gathered over, for the tips.
std::vector<TStatisticalFigure> StatisticalFigures(const TEyeStatistics& statistics, const std::string& over);

// The Viterbi detector's figures over the same instants: "viterbi bit errors", "viterbi
// error rate" (its interval that of errors in events), "viterbi error events" and "viterbi
// bits per event".
std::vector<TStatisticalFigure> ViterbiFigures(const TBitCount& count, const std::string& over);

// Every figure of the traces, as the Channel window shows them and the report writes
// them: the waveform's figures under their report names, the statistical eye's, then the
// Viterbi detector's, each with what it is.
std::vector<TStatisticalFigure> AllFigures(const TEyeStatistics& statistics, const TBitCount& viterbi,
                                           const std::string& over);

// A figure's name as the report gives it: "RMS deviation" is "rms deviation".
std::string ReportName(std::string name);
