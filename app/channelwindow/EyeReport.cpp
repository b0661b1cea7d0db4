/*
 * Builds the one table of figures that the channel window, the report and the eye figures all
 * read, together with their inputs and a few texts for the report. Each TFigure carries a name, a
 * report key, a place (list row, eye-table cell or report only), whether it needs only the
 * waveform, and two functions that turn a TFigureInputs into its text and its tip. A TFigureInputs
 * is built once per update from the eye statistics, the two detectors' bit counts and the phrase
 * saying what they were gathered over. Every figure's text and tip then read from that one object.
 * Figures() makes the table on its first call, and AllFigures and EyeFigureTexts render it in the
 * table's own order.
 */
#include "EyeReport.h"

#include "ErrorRate.h"
#include "NoisePredictor.h"
#include "NpViterbi.h"
#include "NumberText.h"
#include "Viterbi.h"
#include "Waveform.h"

#include <algorithm>
#include <cmath>

namespace {

// Above this Q the deviations sum to less than a millionth of the levels' distance. The
// samples are single-precision values made by sums of several terms, and the deviation
// comes from sums of squares less the squared mean: a channel without noise or jitter
// leaves the levels spread by that rounding alone, some 1e-7 of their distance, which
// would read as a Q of millions. What any setting spreads them by reads in the hundreds at
// most (the Lorentzian channel's residual interference at its lowest density about 150,
// 1 % of jitter 33, 40 dB of noise 25), so nothing measured is lost.
constexpr double LargestFiniteQ = 1e6;

// A height that is not above 0 leaves no eye.
std::string HeightText(double height)
{
    // The test is height > 0, so a NaN height reads "closed" as well.
    return height > 0 ? FixedText(height, 3) : "closed";
}

// Three figures and the power of ten, "1.53e-7", in any locale.
std::string Scientific(double value)
{
    // Zero, negative, NaN and infinite values skip the log10 below and are written as they are.
    if (!(value > 0) || !std::isfinite(value))
        return ShortestText(value);
    // For 1.53e-7, log10 gives -6.815, the floor is -7 and the mantissa is 1.53, so the text is
    // "1.53e-7".
    int exponent = static_cast<int>(std::floor(std::log10(value)));
    double mantissa = value / std::pow(10.0, exponent);
    // A mantissa from 9.995 up would print as "10.00" at two decimals. For 9.996e-8 the floor is
    // -8 and the mantissa 9.996, so it becomes 0.9996 at -7 and reads "1.00e-7".
    if (mantissa >= 9.995) {
        mantissa /= 10;
        ++exponent;
    }
    return FixedText(mantissa, 2) + "e" + std::to_string(exponent);
}

std::string EyeLevels(int eye)
{
    // Eye 0 lies between levels 2 and 1, and each later eye is one level lower.
    return "the eye between levels " + std::to_string(2 - eye) + " and " + std::to_string(1 - eye);
}

std::string ViterbiWhat()
{
    return "An 8-state Viterbi detector matched to the EPR4 target 1 + D - D^2 - D^3, deciding each written bit " +
           std::to_string(TViterbiDetector::Depth) +
           " bit periods after its sample from the whole sequence of samples, as a read channel's detector does";
}

std::string NpWhat()
{
    // Eight EPR4 states times two for each predictor tap: with two taps the text would say 32.
    return "A " + std::to_string(1 << (3 + DefaultPredictorTaps)) +
           "-state noise-predictive detector: the EPR4 Viterbi detector whose branches whiten the noise the "
           "equaliser colours, each sample's noise predicted from the " +
           std::to_string(DefaultPredictorTaps) +
           " before it along the path by a predictor worked out from the channel's noise filter, deciding each "
           "written bit " +
           std::to_string(TNpViterbiDetector::DefaultDepth) + " bit periods after its sample";
}

using TText = std::function<std::string(const TFigureInputs&)>;

// A tip that ends in what the figures were gathered over.
TText TipOver(std::string what, std::string before, std::string after = ".")
{
    // The three strings are moved into the lambda, so the tip is what + before + over + after,
    // with over taken fresh from each inputs.
    return [what = std::move(what), before = std::move(before), after = std::move(after)](const TFigureInputs& in) {
        return what + before + in.Over + after;
    };
}

TText Always(std::string tip)
{
    // For tips that do not depend on what was gathered.
    return [tip = std::move(tip)](const TFigureInputs&) { return tip; };
}

// One kind of figure of each eye: its column in the eye table, its heading, the report
// key's ending, its text and its tip when the eye's levels have occurred.
struct TEyeColumn {
    const char* Heading;
    const char* KeyEnd;
    // Plain function pointers, so the table's lambdas must not capture anything.
    std::string (*Text)(const TEyeOpening&);
    std::string (*Tip)(const std::string& levels);
};

// The position in this array is the figure's column in the eye table. Each heading is shown once,
// in row 0 of the grid, and the key's ending follows the eye's key, as in "eye " + name + " q".
const TEyeColumn EyeColumns[] = {
    {"Q", " q", [](const TEyeOpening& o) { return o.Q <= LargestFiniteQ ? FixedText(o.Q, 2) : std::string("infinite"); },
     [](const std::string& levels) {
         // Q above LargestFiniteQ is written "infinite" by the text function just above.
         return "Q of " + levels + ": the distance of the two levels' means over the sum of their deviations; 3.1 is "
                "an error rate of 1e-3, 4.75 of 1e-6 for Gaussian noise. Infinite when the deviations sum to less "
                "than a millionth of the distance: the rounding of the samples, not noise.";
     }},
    {"Height 3\u03c3", " height 3 sigma", [](const TEyeOpening& o) { return HeightText(o.Height3Sigma); },
     [](const std::string& levels) {
         return "Height of " + levels + " three deviations inside each level's mean: (mu_u - 3 sigma_u) - (mu_l + 3 "
                "sigma_l), in signal units.";
     }},
    {"Height at 1e-6", " height at 1e-6", [](const TEyeOpening& o) { return HeightText(o.HeightAt1e6); },
     [](const std::string& levels) {
         return "Height of " + levels + " where the Gaussian tails reach an error rate of 1e-6: (mu_u - 4.753 "
                "sigma_u) - (mu_l + 4.753 sigma_l), in signal units.";
     }},
    {"Observed", " observed", [](const TEyeOpening& o) { return FixedText(o.Observed, 3); },
     [](const std::string& levels) {
         return "Opening of " + levels + " as observed: the lowest sample of the upper level less the highest of the "
                "lower one. It shrinks as more samples come.";
     }},
};

// The rate the eye width is read at.
constexpr double WidthRate = 1e-3;

// Whether the instants tell every phase the width counts as inside its walls (from the
// instant outwards up to the first phase measured at or above rate) from one at rate: a
// phase with errors is measured, one without only when its 95 % bound is below rate.
bool WidthResolved(const TEyeStatistics& statistics, double rate)
{
    // With at least this many instants, a phase with no errors at all counts as below rate.
    const std::int64_t instants = statistics.Instants();
    const bool noneIsBelow = instants >= InstantsToBound(rate);
    const auto n = static_cast<double>(instants);
    // Walks left from phase 0 and right from phase 1, so phase 0 is checked once. Each walk stops
    // at the first phase whose counted rate reaches rate, because that phase is a wall and the
    // phases beyond it are not inside the width.
    for (const int step : {-1, 1})
        for (int phase = step == -1 ? 0 : 1; phase >= -PhaseReach && phase <= PhaseReach; phase += step) {
            const std::int64_t errors = statistics.ErrorsAt(phase);
            if (static_cast<double>(errors) / n >= rate)
                break;
            // A clean phase inside the walls is only known to be below rate once there are enough
            // instants. Until then one such phase makes the width unresolved.
            if (errors == 0 && !noneIsBelow)
                return false;
        }
    return true;
}

std::vector<TFigure> MakeFigures()
{
    std::vector<TFigure> figures;
    // Adds a figure to the window's list, in column 0 and at the given row. The window sorts the
    // list by row, so the order of the calls here does not decide where a figure is shown.
    const auto list = [&](std::string name, std::string key, int row, bool ofWaveform, TText text, TText tip) {
        figures.push_back({std::move(name), std::move(key), TFigurePlace::List, row, 0, ofWaveform, std::move(text),
                           std::move(tip)});
    };

    // The waveform's figures.
    list("RMS deviation", "rms deviation", 0, true,
         [](const TFigureInputs& in) { return FixedText(in.Waveform.RmsDeviation, 4); },
         TipOver("Root mean square of the samples at the bit instants less their ideal levels.", " Over "));
    // The waveform's eyes take list rows 1 and up, before "Decision errors" at row 5.
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        list(std::string("Eye ") + EyeName(eye), std::string("eye ") + EyeName(eye), 1 + eye, true,
             [eye](const TFigureInputs& in) {
                 const std::optional<double>& opening = in.Waveform.Eye[static_cast<std::size_t>(eye)];
                 return opening ? FixedText(*opening, 3) : std::string("n/a");
             },
             TipOver("Observed opening: the lowest sample of the upper level less the highest of the lower one.",
                     " Over "));
    // Waveform figures read only in.Waveform, which is what lets EyeFigureTexts evaluate them
    // without any statistics.
    list("Decision errors", "decision errors", 5, true,
         [](const TFigureInputs& in) {
             return std::to_string(in.Waveform.DecisionErrors) + " of " + std::to_string(in.Waveform.Instants);
         },
         TipOver("Bit instants whose sample the five-level slicer misjudges.", " Over "));

    // The statistical eye's.
    list("Bit instants", "bit instants", 6, false,
         [](const TFigureInputs& in) { return std::to_string(in.Statistics->Instants()); },
         TipOver("The bit instants measured", ": "));
    // Also reads in.Statistics, so it is marked as not of the waveform.
    list("Slicer error rate", "error rate", 7, false,
         [](const TFigureInputs& in) {
             return ErrorRateText(static_cast<std::uint64_t>(in.Statistics->Errors()),
                                  static_cast<std::uint64_t>(in.Statistics->Instants()));
         },
         TipOver("Decisions of a five-level slicer (thresholds at the crosses, +-0.5 and +-1.5) that differ from the "
                 "written level, as a share of the bit instants, with the exact (Clopper-Pearson) 95 % interval",
                 "; over "));
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        for (int column = 0; column < int(std::size(EyeColumns)); ++column) {
            const TEyeColumn& kind = EyeColumns[column];
            // One cell per eye and column, with the eye as its row. kind is a reference into the
            // namespace-scope EyeColumns array, which lasts as long as the table does.
            figures.push_back(
                {kind.Heading, std::string("eye ") + EyeName(eye) + kind.KeyEnd, TFigurePlace::EyeTable, eye, column,
                 false,
                 [eye, &kind](const TFigureInputs& in) {
                     // Openings holds nothing for an eye whose levels have not both occurred, and
                     // the cell then reads "n/a".
                     const std::optional<TEyeOpening>& opening = in.Openings[static_cast<std::size_t>(eye)];
                     return opening ? kind.Text(*opening) : std::string("n/a");
                 },
                 [eye, &kind](const TFigureInputs& in) {
                     // The tip changes with the data as well: it explains the missing level
                     // instead of the figure.
                     return in.Openings[static_cast<std::size_t>(eye)]
                                ? kind.Tip(EyeLevels(eye))
                                : "A level of " + EyeLevels(eye) + " has not occurred.";
                 }});
        }
    // Row 10 places it between the Viterbi rows and the NP rows in the window. In the report it
    // comes after the eye table, because AllFigures follows the push order.
    list("Eye width at 1e-3", "eye width at 1e-3", 10, false,
         [](const TFigureInputs& in) {
             const std::optional<double>& width = in.WidthAt1e3;
             // The order of the checks matters. With no instants the text is "n/a". A width
             // measured at or below 0 reads "closed" even if it is unresolved. Otherwise an
             // unresolved width names the count it still needs, and a width that was never reached
             // comes last.
             if (in.Statistics->Instants() == 0)
                 return std::string("n/a");
             if (width && *width <= 0)
                 return std::string("closed");
             if (!WidthResolved(*in.Statistics, WidthRate))
                 return "not resolvable: needs at least " + std::to_string(InstantsToBound(WidthRate)) + " instants";
             return !width ? std::string("not reached") : FixedText(*width, 2) + " UI";
         },
         TipOver("The part of the bit period (UI) in which sampling keeps the slicer's error rate below 1e-3, from "
                 "the bathtub's walls interpolated between the waveform's ten sample phases. A phase without "
                 "errors is known to be below 1e-3 only when its exact 95 % bound, 1 - 0.025^(1/N), is: from " +
                     std::to_string(InstantsToBound(WidthRate)) +
                     " instants on; until then a width with such a phase inside it is not resolvable",
                 "; over "));
    // One report-only line for each written level from -2 to 2, with keys such as "level -2".
    for (int level = -2; level <= 2; ++level)
        figures.push_back({"", "level " + std::to_string(level), TFigurePlace::ReportOnly, 0, 0, false,
                           [level](const TFigureInputs& in) {
                               const TLevelStatistics& stats = in.Statistics->Level(level);
                               return "mean " + FixedText(stats.Mean(), 3) + ", sigma " + FixedText(stats.Sigma(), 3) +
                                      ", count " + std::to_string(stats.Count);
                           },
                           Always("The samples at the bit instants whose written level is " + std::to_string(level) +
                                  ": their mean, deviation and number.")});

    // The Viterbi detector's, over the same instants.
    list("Viterbi bit errors", "viterbi bit errors", 8, false,
         [](const TFigureInputs& in) {
             return std::to_string(static_cast<std::uint64_t>(in.Viterbi.Errors)) + " of " +
                    std::to_string(static_cast<std::uint64_t>(in.Viterbi.Bits));
         },
         TipOver(ViterbiWhat(), ": the bits it decided wrong, over "));
    list("Viterbi error rate", "viterbi error rate", 9, false,
         [](const TFigureInputs& in) {
             return EventErrorRateText(static_cast<std::uint64_t>(in.Viterbi.Errors),
                                       static_cast<std::uint64_t>(in.Viterbi.Bits),
                                       static_cast<std::uint64_t>(in.Viterbi.EventSquares));
         },
         TipOver(ViterbiWhat(), ": its bit error rate with the 95 % interval of errors that come in events: the "
                                "exact (Clopper-Pearson) interval of the count over its variance, the sum of each "
                                "event's errors squared; over "));
    // Shared by the event tips of both detectors.
    const std::string event = "an error event, a run of decisions from a wrong one up to the first " +
                              std::to_string(EventEndsAfterRight) +
                              " right ones in a row, when the decided path is back on the written states";
    figures.push_back({"", "viterbi error events", TFigurePlace::ReportOnly, 0, 0, false,
                       [](const TFigureInputs& in) {
                           return std::to_string(static_cast<std::uint64_t>(in.Viterbi.Events));
                       },
                       TipOver(ViterbiWhat(), ": its errors told into events, each " + event + "; over ")});
    figures.push_back({"", "viterbi bits per event", TFigurePlace::ReportOnly, 0, 0, false,
                       [](const TFigureInputs& in) {
                           // With no events the text is "n/a", which avoids dividing by zero. For
                           // example, 6 wrong bits in 2 events read "3.00".
                           return in.Viterbi.Events > 0 ? FixedText(static_cast<double>(in.Viterbi.Errors) /
                                                                        static_cast<double>(in.Viterbi.Events),
                                                                    2)
                                                        : std::string("n/a");
                       },
                       TipOver(ViterbiWhat(), ": the mean of the wrong bits in " + event + "; over ")});

    // The noise-predictive detector's, over the same instants, as the Viterbi detector's.
    list("NP detector bit errors", "np bit errors", 11, false,
         [](const TFigureInputs& in) {
             return std::to_string(static_cast<std::uint64_t>(in.Np.Errors)) + " of " +
                    std::to_string(static_cast<std::uint64_t>(in.Np.Bits));
         },
         TipOver(NpWhat(), ": the bits it decided wrong, over "));
    list("NP detector error rate", "np error rate", 12, false,
         [](const TFigureInputs& in) {
             return EventErrorRateText(static_cast<std::uint64_t>(in.Np.Errors), static_cast<std::uint64_t>(in.Np.Bits),
                                       static_cast<std::uint64_t>(in.Np.EventSquares));
         },
         TipOver(NpWhat(), ": its bit error rate with the 95 % interval of errors that come in events, as the "
                           "Viterbi detector's; over "));
    figures.push_back({"", "np error events", TFigurePlace::ReportOnly, 0, 0, false,
                       [](const TFigureInputs& in) { return std::to_string(static_cast<std::uint64_t>(in.Np.Events)); },
                       TipOver(NpWhat(), ": its errors told into events, each " + event + "; over ")});
    figures.push_back({"", "np bits per event", TFigurePlace::ReportOnly, 0, 0, false,
                       [](const TFigureInputs& in) {
                           return in.Np.Events > 0 ? FixedText(static_cast<double>(in.Np.Errors) /
                                                                   static_cast<double>(in.Np.Events),
                                                               2)
                                                   : std::string("n/a");
                       },
                       TipOver(NpWhat(), ": the mean of the wrong bits in " + event + "; over ")});
    // Beyond what was counted: extrapolated from the tails fitted to the counts, and said
    // to be, with the rates the fits covered.
    const std::string fitted = "Extrapolated, not counted: from the tails of each eye's two levels at the bit "
                               "instants, fitted on the Q scale where they hold ";
    figures.push_back({"", "extrapolated error rate", TFigurePlace::ReportOnly, 0, 0, false,
                       [](const TFigureInputs& in) {
                           const TExtrapolation& x = in.Extrapolated;
                           // With no fitted slicer rate the text is "n/a". Otherwise it shows the
                           // rate together with the range of rates the tails were fitted over.
                           return x.SlicerRate ? Scientific(*x.SlicerRate) + " (extrapolated; tails fitted over " +
                                                     Scientific(x.FittedFrom) + " to " + Scientific(x.FittedTo) + ")"
                                               : std::string("n/a");
                       },
                       TipOver(fitted + "10 samples to 5 % of them, jitter and interference included as they widen "
                                        "them: the slicer's error rate at the instant; over ",
                               "")});
    // Only these two rates are made. The name and, below, the array are chosen by exact comparison
    // with the same literals.
    for (const double rate : {1e-9, 1e-12}) {
        const std::string name = rate == 1e-9 ? "1e-9" : "1e-12";
        figures.push_back({"", "extrapolated heights at " + name, TFigurePlace::ReportOnly, 0, 0, false,
                           [rate](const TFigureInputs& in) {
                               const auto& heights =
                                   rate == 1e-9 ? in.Extrapolated.HeightAt1e9 : in.Extrapolated.HeightAt1e12;
                               std::string text;
                               for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
                                   const std::optional<double>& height = heights[static_cast<std::size_t>(eye)];
                                   // Each eye's name is followed by its height, with ", " before
                                   // every eye but the first. An eye without a height reads "n/a".
                                   text += (eye ? ", " : "") + std::string(EyeName(eye)) + " " +
                                           (height ? FixedText(*height, 3) : std::string("n/a"));
                               }
                               return text + " (extrapolated)";
                           },
                           TipOver(fitted + "10 samples to 5 % of them: each eye's opening from the top where each "
                                            "tail holds " + name + " of its samples; over ",
                                   "")});
        figures.push_back({"", "extrapolated eye width at " + name, TFigurePlace::ReportOnly, 0, 0, false,
                           [rate](const TFigureInputs& in) {
                               const std::optional<double>& width =
                                   rate == 1e-9 ? in.Extrapolated.WidthAt1e9 : in.Extrapolated.WidthAt1e12;
                               // An empty width reads "n/a". The tip's rule that the width is 0
                               // where the rate at the instant exceeds the target is applied
                               // before this point, in Extrapolate.
                               return width ? FixedText(*width, 2) + " UI (extrapolated)" : std::string("n/a");
                           },
                           TipOver("Extrapolated, not counted: the bathtub's walls fitted on the Q scale against the "
                                   "phase (random jitter about a deterministic edge) where they hold 10 errors to 10 % "
                                   "of the instants; the width where the slicer's rate stays below " + name +
                                       ", 0 where the rate at the instant is above it; over ",
                                   "")});
    }
    return figures;
}

} // namespace

// Computes the waveform figures, the width at 1e-3, the tail fit and its extrapolation once, so
// every figure's text and tip shares them and no figure computes them again. The statistics are
// kept by pointer and must outlive this object.
TFigureInputs::TFigureInputs(const TEyeStatistics& statistics, const TBitCount& viterbi, const TBitCount& np,
                             std::string over)
    : Statistics(&statistics), Waveform(EyeFiguresOf(statistics)), WidthAt1e3(statistics.EyeWidthAt(1e-3)),
      Viterbi(viterbi), Np(np), Extrapolated(Extrapolate(FitTails(statistics))), Over(std::move(over))
{
    // Each eye's opening, empty when its levels have not occurred, as the eye-table figures
    // expect.
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        Openings[static_cast<std::size_t>(eye)] = statistics.Eye(eye);
}

// Waveform-only inputs. Only the text of OfWaveform figures may be called on them, since every
// other figure reads Statistics, Openings or counts that this constructor leaves at their
// defaults.
TFigureInputs::TFigureInputs(const TEyeFigures& waveform) : Waveform(waveform) {}

const std::vector<TFigure>& Figures()
{
    // A function-local static, so the table is built once, on the first call. By the language's
    // rule the construction runs once even when first calls overlap. Pointers into the vector stay
    // valid for the rest of the program.
    static const std::vector<TFigure> figures = MakeFigures();
    return figures;
}

std::vector<TStatisticalFigure> AllFigures(const TEyeStatistics& statistics, const TBitCount& viterbi,
                                           const TBitCount& np, const std::string& over)
{
    const TFigureInputs inputs(statistics, viterbi, np, over);
    // Every figure in the table's order, report-only ones included, each with its key, its text
    // and its tip.
    std::vector<TStatisticalFigure> written;
    for (const TFigure& figure : Figures())
        written.push_back({figure.Key, figure.Text(inputs), figure.Tip(inputs)});
    return written;
}

std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures)
{
    // Only the waveform figures are asked, and these read nothing but the waveform.
    const TFigureInputs inputs(figures);
    std::vector<std::pair<std::string, std::string>> texts;
    for (const TFigure& figure : Figures())
        if (figure.OfWaveform)
            texts.emplace_back(figure.Name, figure.Text(inputs));
    return texts;
}

// Returns the count from which zero errors over that many instants give a 95 % upper bound below
// rate. Below that count, a phase with no errors cannot be told to be under rate.
std::int64_t InstantsToBound(double rate)
{
    // From the bound's closed form, then by the interval itself to the count where it
    // first falls below rate.
    const auto noneBelow = [rate](std::int64_t instants) {
        return ErrorRateInterval(0, static_cast<std::uint64_t>(instants)).Upper < rate;
    };
    // The closed form N = ln(0.025) / ln(1 - rate) is truncated: 1e-3 gives 3687. The floor of 1
    // covers rates near or at 1, where the quotient truncates to 0.
    auto instants = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::log(0.025) / std::log1p(-rate)));
    // The closed form is only a start. This loop steps down while one fewer instant still bounds
    // below rate, and the next steps up until the count does, so the result is the first count for
    // which the interval itself holds.
    while (instants > 1 && noneBelow(instants - 1))
        --instants;
    while (!noneBelow(instants))
        ++instants;
    return instants;
}

std::vector<std::pair<std::string, std::string>> ReportSettings(const TSignalSettings& signal,
                                                                std::uint64_t streamSeed, std::int64_t instants)
{
    const TChannelSettings& channel = signal.Channel;
    const TChannelKindRow& kind = ChannelKindRow(channel.Kind);
    // Only a stream has a seed and a growing count of bits. A Run reports the fixed length of its
    // waveform in bit periods.
    const bool stream = signal.Source == TSourceKind::Stream;
    return {
        {"channel", kind.CommandName},
        {"density", kind.UsesDensity ? FixedText(channel.Density, 1) : std::string("n/a")},
        {"snr", channel.SnrDb ? ShortestText(*channel.SnrDb) + " dB (" + kind.SnrReference + ")" : std::string("off")},
        {"jitter", channel.JitterPercent != 0 ? ShortestText(channel.JitterPercent) + " %" : std::string("off")},
        {"source", SourceRow(signal.Source).CommandName},
        {"seed", stream ? std::to_string(streamSeed) : std::string("n/a (the start-up seeds)")},
        {"bits", stream ? std::to_string(instants) : std::to_string(WaveLength / SamplesPerBit)},
    };
}

std::string DensityScaleText(const std::string& mapping, double topHits, double bottomHits, double busiestHits)
{
    // Three significant digits, through a power of ten that is whole either way, so that
    // the rounded value is the double nearest its decimal.
    const auto hits = [](double value) {
        // Rounds only positive finite values, and a count of 0 reads "0 hits". Take 12345: the
        // floor of its log10 is 4 and digits is -2, so it becomes round(123.45) * 100 = 12300.
        // Take 0.012345: digits is 4, so it becomes round(123.45) / 1e4 = 0.0123. Dividing by the
        // exact 1e4, instead of multiplying by an inexact 1e-4, is what gives the double nearest
        // to the decimal.
        if (value > 0 && std::isfinite(value)) {
            const int digits = 2 - static_cast<int>(std::floor(std::log10(value)));
            const double power = std::pow(10.0, std::abs(digits));
            value = digits >= 0 ? std::round(value * power) / power : std::round(value / power) * power;
        }
        return ShortestText(value) + " hits";
    };
    // Reads as "<mapping>: top step from X hits (99.5th percentile; busiest pixel Y hits), first
    // step Z hits and below".
    return mapping + ": top step from " + hits(topHits) + " (99.5th percentile; busiest pixel " + hits(busiestHits) +
           "), first step " + hits(bottomHits) + " and below";
}
