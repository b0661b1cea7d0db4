#pragma once

// The eye figures in words, as the Channel window shows them and the snapshot program
// reports them: one list names each figure once, and says where the window shows it, what
// it is and how it is written.

#include "BitDecisions.h"
#include "EyeMeasurement.h"
#include "EyeStatistics.h"
#include "TailFit.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the figures are read from, each worked out once. Of a waveform's figures alone
// (no statistics) only the waveform's figures can be read.
struct TFigureInputs {
    // statistics is read as the figures are written, so must outlive the inputs.
    TFigureInputs(const TEyeStatistics& statistics, const TBitCount& viterbi, std::string over);
    TFigureInputs(TEyeStatistics&&, const TBitCount&, std::string) = delete;
    explicit TFigureInputs(const TEyeFigures& waveform);

    const TEyeStatistics* Statistics = nullptr;
    TEyeFigures Waveform{};
    std::array<std::optional<TEyeOpening>, TEyeStatistics::Eyes> Openings{};
    std::optional<double> WidthAt1e3;
    TBitCount Viterbi;
    // The figures extrapolated from the statistics' fitted tails (TailFit.h).
    TExtrapolation Extrapolated;
    // What the figures were gathered over, for the tips: "the last 3 frames".
    std::string Over;
};

// Where the Channel window shows a figure: in its list of figures, in the table of the eyes
// (a row per eye, a column per kind of figure), or nowhere (the report alone has it).
enum class TFigurePlace { List, EyeTable, ReportOnly };

struct TFigure {
    // As the window shows it: the caption in the list without its colon ("Slicer error
    // rate"), the column's heading in the eye table ("Height 3\u03c3"); empty for ReportOnly.
    std::string Name;
    // As the report prints it and the window's label is found by: "error rate".
    std::string Key;
    TFigurePlace Place;
    // In the list, the row from the top; in the eye table, the eye (0 the top one).
    int Row;
    // In the eye table, the column; 0 elsewhere.
    int Column;
    // Whether it is one of the waveform's figures, which TEyeFigures holds.
    bool OfWaveform;
    std::function<std::string(const TFigureInputs&)> Text;
    std::function<std::string(const TFigureInputs&)> Tip;
};

// Every figure, in the report's order: the waveform's (RMS deviation, the four eyes,
// decision errors), the statistical eye's (bit instants, error rate, each eye's from the
// top, the eye width at 1e-3, each level's from -2) and the Viterbi detector's.
const std::vector<TFigure>& Figures();

// A figure written out: its report key, its text, and what it is.
struct TStatisticalFigure {
    std::string Name;
    std::string Text;
    std::string Tip;
};

// Every figure of the traces in the report's order, gathered over what over says.
std::vector<TStatisticalFigure> AllFigures(const TEyeStatistics& statistics, const TBitCount& viterbi,
                                           const std::string& over);

// The waveform's figures as the window names them and their texts, in the report's order:
// "RMS deviation", "Eye +1.5", "Eye +0.5", "Eye -0.5", "Eye -1.5", "Decision errors".
std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures);
