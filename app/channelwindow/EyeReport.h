#pragma once

// The eye figures in words, as the Channel window shows them and the snapshot program
// reports them: one list names each figure once, and says where the window shows it, what
// it is and how it is written.

#include "BitDecisions.h"
#include "ChannelSettings.h"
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
    TFigureInputs(const TEyeStatistics& statistics, const TBitCount& viterbi, const TBitCount& np, std::string over);
    TFigureInputs(TEyeStatistics&&, const TBitCount&, const TBitCount&, std::string) = delete;
    explicit TFigureInputs(const TEyeFigures& waveform);

    const TEyeStatistics* Statistics = nullptr;
    TEyeFigures Waveform{};
    std::array<std::optional<TEyeOpening>, TEyeStatistics::Eyes> Openings{};
    std::optional<double> WidthAt1e3;
    TBitCount Viterbi;
    // The noise-predictive detector's, over the same instants.
    TBitCount Np;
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
// top, the eye width at 1e-3, each level's from -2), the Viterbi detector's and the
// noise-predictive detector's.
const std::vector<TFigure>& Figures();

// A figure written out: its report key, its text, and what it is.
struct TStatisticalFigure {
    std::string Name;
    std::string Text;
    std::string Tip;
};

// Every figure of the traces in the report's order, gathered over what over says.
std::vector<TStatisticalFigure> AllFigures(const TEyeStatistics& statistics, const TBitCount& viterbi,
                                           const TBitCount& np, const std::string& over);

// The least count of instants whose exact 95 % bound for no errors, 1 - 0.025^(1/N) (the
// Clopper-Pearson upper end, as ErrorRateInterval gives it), is below rate: with fewer, a
// sampling phase without errors cannot be told from one at rate. 3688 for 1e-3.
std::int64_t InstantsToBound(double rate);

// What a report was made with, in its order, as "key: text" lines before its figures: the
// channel, its density, the SNR and what it is the ratio of, the jitter, the source of the
// traces, the stream's seed (streamSeed; a Run's waveform comes from the generators'
// start-up seeds) and the bits the traces were made of (a stream's: instants, each shown
// once).
std::vector<std::pair<std::string, std::string>> ReportSettings(const TSignalSettings& signal,
                                                                std::uint64_t streamSeed, std::int64_t instants);

// The waveform's figures as the window names them and their texts, in the report's order:
// "RMS deviation", "Eye +1.5", "Eye +0.5", "Eye -0.5", "Eye -1.5", "Decision errors".
std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures);

// The density display's scale in words, for the report's "density scale" line and the
// Channel window: what the ramp's top and first steps stand for, in hits, and the
// busiest pixel's share of the top, e.g. "log scale over 3 decades: top step from 41.2
// hits (99.5th percentile; busiest pixel 88.1 hits), first step 0.0412 hits and below".
std::string DensityScaleText(const std::string& mapping, double topHits, double bottomHits, double busiestHits);
