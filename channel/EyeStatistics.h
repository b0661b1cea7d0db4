#pragma once

// The statistical eye: what the samples at the bit instants, and around them, say of the
// channel, accumulated instant by instant, each counted once.
//
// - per ideal level -2..+2: how many samples, their mean and deviation, lowest and highest;
// - per eye (between adjacent levels): Q, the height 3 deviations out, the height at an
//   error rate of 1e-6 by extrapolating the Gaussian tails, and the observed opening;
// - the decisions of a five-level slicer (thresholds +-0.5, +-1.5) against the written
//   level, at the instant and at every sample phase across the bit period (the bathtub);
// - a histogram of the samples at the instants;
// - the counts the tails are fitted to (TTailCounts, TailFit.h).

#include "TailCounts.h"

#include <array>
#include <cstdint>
#include <optional>

// The samples an instant is judged by: from half a bit period before it to half a bit
// period after it, the instant in the middle.
inline constexpr int PhaseReach = 5;
inline constexpr int Phases = 2 * PhaseReach + 1;
static_assert(FinePhaseReach == PhaseReach * FineStepsPerSample &&
              BetweenPhases == (Phases - 1) * (FineStepsPerSample - 1));

struct TLevelStatistics {
    std::int64_t Count = 0;
    double Sum = 0, SumOfSquares = 0;
    double Lowest = 0, Highest = 0;

    double Mean() const { return Count > 0 ? Sum / static_cast<double>(Count) : 0.0; }
    // The deviation about the mean (the population's, 0 for fewer than two samples).
    double Sigma() const;
};

// One eye, between an upper and a lower level.
struct TEyeOpening {
    double Q;            // (mu_u - mu_l) / (sigma_u + sigma_l)
    double Height3Sigma; // (mu_u - 3 sigma_u) - (mu_l + 3 sigma_l)
    double HeightAt1e6;  // (mu_u - 4.753 sigma_u) - (mu_l + 4.753 sigma_l)
    double Observed;     // lowest sample of the upper level minus highest of the lower
};

// The eyes' names from the top, as figures and tables give them: "+1.5", "+0.5", "-0.5",
// "-1.5".
const char* EyeName(int eye);

class TEyeStatistics {
public:
    static constexpr int Levels = 5; // -2..+2, index level + 2
    static constexpr int Eyes = 4;   // +1.5, +0.5, -0.5, -1.5: index 0 the top eye
    // The histogram's bins: HistogramBins of HistogramBinWidth from HistogramLowest; values
    // beyond fall into the end bins. Half a bin below -3, so that every ideal level is a
    // bin's centre (levels 1 apart, 50 bins) and noise-free samples fill one bin, not two.
    static constexpr int HistogramBins = 301;
    static constexpr double HistogramLowest = -3.01;
    static constexpr double HistogramBinWidth = 0.02;

    // Counts one instant whose written level is level (-2..+2); around points at its
    // Phases samples, the instant itself at around[PhaseReach].
    void Add(int level, const float* around);
    // Counts the slicer's decision for an instant of level at the between-phase
    // Tails().NextBetween(), value the signal there.
    void AddBetween(int level, double value) { tails_.AddBetween(Decide(value) != level); }
    void Clear() { *this = TEyeStatistics(); }
    // Counts other's instants as well, as if they had been added here after these.
    void Pool(const TEyeStatistics& other);
    // Statistics of which only these totals are known: the histogram is empty, and the
    // levels' lowest and highest are as given.
    static TEyeStatistics FromTotals(const std::array<TLevelStatistics, Levels>& levels,
                                     const std::array<std::int64_t, Phases>& errorsAt,
                                     const TTailCounts& tails = {});

    std::int64_t Instants() const { return instants_; }
    // The slicer's errors at the instant, and at phase p (-PhaseReach..PhaseReach samples).
    std::int64_t Errors() const { return errorsAt_[PhaseReach]; }
    std::int64_t ErrorsAt(int phase) const { return errorsAt_[static_cast<std::size_t>(phase + PhaseReach)]; }
    const TLevelStatistics& Level(int level) const { return levels_[static_cast<std::size_t>(level + 2)]; }
    // Root mean square of the samples at the instants less their levels.
    double RmsDeviation() const;
    // Empty if either of its levels has not occurred.
    std::optional<TEyeOpening> Eye(int eye) const;
    // The width, in bit periods, of the phases where the slicer's error rate stays below
    // rate, its walls found by log-linear interpolation between phases (a phase without
    // errors counting half an error): 0 when the rate is reached at the instant itself,
    // empty when it is not reached on both sides or is too low for the instants counted.
    std::optional<double> EyeWidthAt(double rate) const;
    const TTailCounts& Tails() const { return tails_; }
    std::int64_t HistogramCount(int bin) const { return histogram_[static_cast<std::size_t>(bin)]; }
    static double HistogramBinCentre(int bin) { return HistogramLowest + (bin + 0.5) * HistogramBinWidth; }

    // The level the slicer decides for a sample: the nearest of -2..+2, a sample exactly
    // halfway going to the level further from zero.
    static int Decide(double sample);

private:
    std::int64_t instants_ = 0;
    double sumOfSquares_ = 0;
    std::array<TLevelStatistics, Levels> levels_{};
    std::array<std::int64_t, Phases> errorsAt_{};
    std::array<std::int64_t, HistogramBins> histogram_{};
    TTailCounts tails_;
};
