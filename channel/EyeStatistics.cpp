/*
 * Accumulates, one instant per Add, per-level sums and extremes, slicer error counts per phase, a
 * histogram and tail counts. Pool and FromTotals build the same state from other statistics or
 * from bare totals. The queries derive every figure from these sums alone: level means and
 * deviations give the eye openings, and the per-phase error counts give the eye width by
 * interpolating log error rates.
 */
#include "EyeStatistics.h"

#include "StatisticsPaths.h"
#include "Waveform.h"

#include <algorithm>
#include <cmath>

const char* EyeName(int eye)
{
    static const char* const Names[TEyeStatistics::Eyes] = {"+1.5", "+0.5", "-0.5", "-1.5"};
    // eye must lie in 0..Eyes - 1.
    return Names[eye];
}

namespace {

// The Gaussian tail beyond 4.753 deviations holds 1e-6.
constexpr double DeviationsAt1e6 = 4.753;

} // namespace

double TLevelStatistics::Sigma() const
{
    if (Count < 2)
        return 0;
    const double mean = Mean();
    // The mean of squares less the squared mean can round slightly below zero when all samples are
    // equal; max keeps the square root real.
    return std::sqrt(std::max(0.0, SumOfSquares / static_cast<double>(Count) - mean * mean));
}

static_assert(Phases == SlicerPhases, "the slicer's count covers every phase");

int TEyeStatistics::Decide(double sample)
{
    return SlicerLevel(sample);
}

void TEyeStatistics::Add(int level, const float* around)
{
    const double value = around[PhaseReach];
    ++instants_;
    sumOfSquares_ += (value - level) * (value - level);
    TLevelStatistics& stats = levels_[static_cast<std::size_t>(level + 2)];
    // The first sample sets both extremes, so the zero initial Lowest and Highest never take part
    // in the min and max.
    if (stats.Count == 0) {
        stats.Lowest = stats.Highest = value;
    } else {
        stats.Lowest = std::min(stats.Lowest, value);
        stats.Highest = std::max(stats.Highest, value);
    }
    ++stats.Count;
    stats.Sum += value;
    stats.SumOfSquares += value * value;
    CountSlicerErrors(level, around, errorsAt_.data());
    // A value of 0 gives (0 + 3.01) / 0.02 = 150.5, bin 150, whose centre is exactly 0; values
    // past either end are clamped into the end bins.
    const int bin = static_cast<int>(std::floor((value - HistogramLowest) / HistogramBinWidth));
    ++histogram_[static_cast<std::size_t>(std::clamp(bin, 0, HistogramBins - 1))];
    tails_.AddInstant(level, value);
}

void TEyeStatistics::Pool(const TEyeStatistics& other)
{
    instants_ += other.instants_;
    sumOfSquares_ += other.sumOfSquares_;
    for (std::size_t l = 0; l < levels_.size(); ++l) {
        TLevelStatistics& stats = levels_[l];
        const TLevelStatistics& more = other.levels_[l];
        if (more.Count == 0)
            continue;
        // Where this side has no samples its zero extremes are not real, so the other side's are
        // taken as they stand.
        stats.Lowest = stats.Count == 0 ? more.Lowest : std::min(stats.Lowest, more.Lowest);
        stats.Highest = stats.Count == 0 ? more.Highest : std::max(stats.Highest, more.Highest);
        stats.Count += more.Count;
        stats.Sum += more.Sum;
        stats.SumOfSquares += more.SumOfSquares;
    }
    for (std::size_t p = 0; p < errorsAt_.size(); ++p)
        errorsAt_[p] += other.errorsAt_[p];
    for (std::size_t b = 0; b < histogram_.size(); ++b)
        histogram_[b] += other.histogram_[b];
    tails_.Pool(other.tails_);
}

TEyeStatistics TEyeStatistics::FromTotals(const std::array<TLevelStatistics, Levels>& levels,
                                          const std::array<std::int64_t, Phases>& errorsAt,
                                          const TTailCounts& tails)
{
    TEyeStatistics statistics;
    statistics.tails_ = tails;
    statistics.levels_ = levels;
    statistics.errorsAt_ = errorsAt;
    for (int l = 0; l < Levels; ++l) {
        const TLevelStatistics& level = levels[static_cast<std::size_t>(l)];
        const double written = l - 2;
        statistics.instants_ += level.Count;
        // The sum of (v - written)^2 over the level, from its sums: equal to what Add
        // accumulates up to rounding.
        statistics.sumOfSquares_ += level.SumOfSquares - 2 * written * level.Sum +
                                    written * written * static_cast<double>(level.Count);
    }
    return statistics;
}

double TEyeStatistics::RmsDeviation() const
{
    return instants_ > 0 ? std::sqrt(sumOfSquares_ / static_cast<double>(instants_)) : 0.0;
}

std::optional<TEyeOpening> TEyeStatistics::Eye(int eye) const
{
    // Eye 0 lies between index 4 (level +2) and index 3 (level +1); each further eye sits one
    // level lower.
    const TLevelStatistics& upper = levels_[static_cast<std::size_t>(Levels - 1 - eye)];
    const TLevelStatistics& lower = levels_[static_cast<std::size_t>(Levels - 2 - eye)];
    if (upper.Count == 0 || lower.Count == 0)
        return std::nullopt;
    const double mu = upper.Mean() - lower.Mean();
    const double su = upper.Sigma(), sl = lower.Sigma();
    TEyeOpening opening{};
    // With both deviations zero, Q is infinite rather than a division by zero.
    opening.Q = su + sl > 0 ? mu / (su + sl) : INFINITY;
    opening.Height3Sigma = mu - 3 * (su + sl);
    opening.HeightAt1e6 = mu - DeviationsAt1e6 * (su + sl);
    opening.Observed = upper.Lowest - lower.Highest;
    return opening;
}

std::optional<double> TEyeStatistics::EyeWidthAt(double rate) const
{
    if (instants_ == 0)
        return std::nullopt;
    const auto n = static_cast<double>(instants_);
    // A phase without errors counts half an error, so that its logarithm is finite.
    const auto logRate = [&](int p) {
        return std::log10(std::max(0.5, static_cast<double>(errorsAt_[static_cast<std::size_t>(p)])) / n);
    };
    const double target = std::log10(rate);
    // The instant itself already errs at least this often, so no phase stays below the rate.
    if (static_cast<double>(Errors()) / n >= rate)
        return 0.0;
    // Too few instants to tell a rate that low from none.
    if (0.5 / n >= rate)
        return std::nullopt;
    // From the instant outwards to the first phase at or above the rate, then back by
    // the fraction of the step where the logarithm crosses it.
    const auto wall = [&](int step) -> std::optional<double> {
        // The first p tested is next to the instant, whose rate is below the target by the checks
        // above, and the loop goes on only while here is below it; so inside is always below
        // target and here - inside is positive. Example: inside -4, here -2, target -3, step +1 at
        // p = PhaseReach + 1 gives a wall at 1 - 0.5 = 0.5 samples.
        for (int p = PhaseReach + step; p >= 0 && p < Phases; p += step) {
            const double here = logRate(p), inside = logRate(p - step);
            if (here >= target)
                return (p - PhaseReach) - step * (here - target) / (here - inside);
        }
        return std::nullopt;
    };
    const std::optional<double> left = wall(-1), right = wall(1);
    if (!left || !right)
        return std::nullopt;
    // Wall positions are in samples; dividing by SamplesPerBit gives bit periods.
    return (*right - *left) / SamplesPerBit;
}
