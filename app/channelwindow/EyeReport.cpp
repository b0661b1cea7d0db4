#include "EyeReport.h"

#include "ErrorRate.h"
#include "NumberText.h"

#include <cctype>
#include <cmath>

namespace {

// A height that is not above 0 leaves no eye.
std::string HeightText(double height)
{
    return height > 0 ? FixedText(height, 3) : "closed";
}

} // namespace

std::string ReportName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::vector<TStatisticalFigure> ViterbiFigures(const TBitCount& count, const std::string& over)
{
    const auto bits = static_cast<std::uint64_t>(count.Bits);
    const auto errors = static_cast<std::uint64_t>(count.Errors);
    const std::string what =
        "An 8-state Viterbi detector matched to the EPR4 target 1 + D - D^2 - D^3, deciding each written bit "
        "48 bit periods after its sample from the whole sequence of samples, as a read channel's detector does";
    const auto events = static_cast<std::uint64_t>(count.Events);
    const std::string event = "an error event, a run of decisions from a wrong one up to the first " +
                              std::to_string(EventEndsAfterRight) +
                              " right ones in a row, when the decided path is back on the written states";
    return {{"viterbi bit errors", std::to_string(errors) + " of " + std::to_string(bits),
             what + ": the bits it decided wrong, over " + over + "."},
            {"viterbi error rate", EventErrorRateText(errors, bits, static_cast<std::uint64_t>(count.EventSquares)),
             what + ": its bit error rate with the 95 % interval of errors that come in events: the exact "
                    "(Clopper-Pearson) interval of the count over its variance, the sum of each event's errors "
                    "squared; over " + over + "."},
            {"viterbi error events", std::to_string(events),
             what + ": its errors told into events, each " + event + "; over " + over + "."},
            {"viterbi bits per event",
             events ? FixedText(static_cast<double>(errors) / static_cast<double>(events), 2) : "n/a",
             what + ": the mean of the wrong bits in " + event + "; over " + over + "."}};
}

std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures)
{
    std::vector<std::pair<std::string, std::string>> texts;
    texts.emplace_back("RMS deviation", FixedText(figures.RmsDeviation, 4));
    for (std::size_t i = 0; i < figures.Eye.size(); ++i)
        texts.emplace_back(std::string("Eye ") + EyeName(static_cast<int>(i)),
                           figures.Eye[i] ? FixedText(*figures.Eye[i], 3) : "n/a");
    texts.emplace_back("Decision errors",
                       std::to_string(figures.DecisionErrors) + " of " + std::to_string(figures.Instants));
    return texts;
}

std::vector<TStatisticalFigure> StatisticalFigures(const TEyeStatistics& statistics, const std::string& over)
{
    std::vector<TStatisticalFigure> figures;
    const auto instants = static_cast<std::uint64_t>(statistics.Instants());
    figures.push_back({"bit instants", std::to_string(instants), "The bit instants measured: " + over + "."});
    figures.push_back({"error rate", ErrorRateText(static_cast<std::uint64_t>(statistics.Errors()), instants),
                       "Decisions of a five-level slicer (thresholds at the crosses, +-0.5 and +-1.5) that differ "
                       "from the written level, as a share of the bit instants, with the exact (Clopper-Pearson) "
                       "95 % interval; over " + over + "."});
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        const std::string name = std::string("eye ") + EyeName(eye);
        const std::string levels = "the eye between levels " + std::to_string(2 - eye) + " and " +
                                   std::to_string(1 - eye);
        const std::optional<TEyeOpening> opening = statistics.Eye(eye);
        if (!opening) {
            for (const char* part : {" q", " height 3 sigma", " height at 1e-6", " observed"})
                figures.push_back({name + part, "n/a", "A level of " + levels + " has not occurred."});
            continue;
        }
        figures.push_back({name + " q", std::isfinite(opening->Q) ? FixedText(opening->Q, 2) : "infinite",
                           "Q of " + levels + ": the distance of the two levels' means over the sum of their "
                           "deviations; 3.1 is an error rate of 1e-3, 4.75 of 1e-6 for Gaussian noise."});
        figures.push_back({name + " height 3 sigma", HeightText(opening->Height3Sigma),
                           "Height of " + levels + " three deviations inside each level's mean: (mu_u - 3 "
                           "sigma_u) - (mu_l + 3 sigma_l), in signal units."});
        figures.push_back({name + " height at 1e-6", HeightText(opening->HeightAt1e6),
                           "Height of " + levels + " where the Gaussian tails reach an error rate of 1e-6: "
                           "(mu_u - 4.753 sigma_u) - (mu_l + 4.753 sigma_l), in signal units."});
        figures.push_back({name + " observed", FixedText(opening->Observed, 3),
                           "Opening of " + levels + " as observed: the lowest sample of the upper level less "
                           "the highest of the lower one. It shrinks as more samples come."});
    }
    const std::optional<double> width = statistics.EyeWidthAt(1e-3);
    figures.push_back({"eye width at 1e-3",
                       instants == 0 ? "n/a" : !width ? "not reached" : *width <= 0 ? "closed" : FixedText(*width, 2) + " UI",
                       "The part of the bit period (UI) in which sampling keeps the slicer's error rate below "
                       "1e-3, from the bathtub's walls interpolated between the waveform's ten sample phases; "
                       "over " + over + "."});
    for (int level = -2; level <= 2; ++level) {
        const TLevelStatistics& stats = statistics.Level(level);
        figures.push_back({"level " + std::to_string(level),
                           "mean " + FixedText(stats.Mean(), 3) + ", sigma " + FixedText(stats.Sigma(), 3) +
                               ", count " + std::to_string(stats.Count),
                           "The samples at the bit instants whose written level is " + std::to_string(level) +
                               ": their mean, deviation and number."});
    }
    return figures;
}

std::vector<TStatisticalFigure> AllFigures(const TEyeStatistics& statistics, const TBitCount& viterbi,
                                           const std::string& over)
{
    static constexpr const char* RmsTip =
        "Root mean square of the samples at the bit instants less their ideal levels.";
    static constexpr const char* OpeningTip =
        "Observed opening: the lowest sample of the upper level less the highest of the lower one.";
    static constexpr const char* ErrorsTip = "Bit instants whose sample the five-level slicer misjudges.";
    std::vector<TStatisticalFigure> figures;
    const auto classic = EyeFigureTexts(EyeFiguresOf(statistics));
    for (std::size_t i = 0; i < classic.size(); ++i) {
        const char* what = i == 0 ? RmsTip : i + 1 == classic.size() ? ErrorsTip : OpeningTip;
        figures.push_back({ReportName(classic[i].first), classic[i].second, what + std::string(" Over ") + over + "."});
    }
    const std::vector<TStatisticalFigure> eye = StatisticalFigures(statistics, over);
    const std::vector<TStatisticalFigure> detector = ViterbiFigures(viterbi, over);
    figures.insert(figures.end(), eye.begin(), eye.end());
    figures.insert(figures.end(), detector.begin(), detector.end());
    return figures;
}
