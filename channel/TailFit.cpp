/*
 * Fits Q-scale lines to the counted tails of each eye's levels and to the walls of the counted
 * bathtub, then reads error rates, heights and widths off those lines beyond what was counted.
 * FitTails turns TEyeStatistics counts into TQPoint lists, and FitLine turns each list into a
 * TQLine that is kept only when its slope has the expected sign. FittedEyeErrorRate and
 * Extrapolate then work from the TTailFit alone, through TQLine's RateAt and At, which rest on
 * GaussianTailOf and its bisected inverse. CountAtFinePhase and CountedEyeWidthAt read the counts
 * directly, without a fit.
 */
#include "TailFit.h"

#include "Waveform.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Q(x): 0.5 at 0, about 1e-9 at 6, and 1 far below zero.
double GaussianTailOf(double x)
{
    return 0.5 * std::erfc(x / std::sqrt(2.0));
}

double LogGaussianTail(double x)
{
    // erfc underflows beyond about 37 deviations; the asymptotic series is exact to a
    // part in a thousand from 30 on.
    if (x < 30)
        return std::log(GaussianTailOf(x));
    // This branch is reached only for x of 30 or more; the last logarithm holds the series'
    // correction terms, which at x = 30 add about -1/900.
    const double x2 = x * x;
    return -0.5 * x2 - std::log(x * std::sqrt(2 * 3.141592653589793)) + std::log1p(-1 / x2 + 3 / (x2 * x2));
}

double InverseGaussianTail(double rate)
{
    // Bisection on the tail, which falls monotonically; the fits call it a few hundred
    // times at most.
    double low = -40, high = 40;
    // The interval starts 80 wide and halves on each pass, so about 50 passes reach the 1e-13
    // width, well before the 200-pass cap; the result always lies within -40..40.
    for (int i = 0; i < 200 && high - low > 1e-13; ++i) {
        const double middle = 0.5 * (low + high);
        (GaussianTailOf(middle) > rate ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

double TQLine::RateAt(double x) const
{
    return GaussianTailOf(Intercept + Slope * x);
}

double TQLine::At(double rate) const
{
    // Inverts RateAt: Q⁻¹(rate) is the line's Q value, solved for x. For example, Intercept 1,
    // Slope 10 and rate 1e-9 (Q about 6.0) give x of about 0.5.
    return (InverseGaussianTail(rate) - Intercept) / Slope;
}

namespace {

// X is the step distance or the phase in bit periods, Count is the samples or errors behind the
// point and serves as its weight, and Fraction is its rate.
struct TQPoint {
    double X, Count, Fraction;
};

// Weighted least squares on the Q scale, each point by its count times Q squared: the
// inverse of its Q's variance when the count is Poisson and the tail nearly Gaussian.
std::optional<TQLine> FitLine(const std::vector<TQPoint>& points)
{
    if (points.size() < 2)
        return std::nullopt;
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    TQLine line;
    // Starting Highest at 0 and Lowest at 1 lets the first point's fraction replace both.
    line.Highest = 0;
    line.Lowest = 1;
    for (const TQPoint& p : points) {
        const double q = InverseGaussianTail(p.Fraction);
        // The 1e-6 floor keeps a point at fraction 0.5, where q is 0, from dropping out of the
        // sums.
        const double w = p.Count * std::max(q * q, 1e-6);
        sw += w;
        sx += w * p.X;
        sy += w * q;
        sxx += w * p.X * p.X;
        sxy += w * p.X * q;
        line.Highest = std::max(line.Highest, p.Fraction);
        line.Lowest = std::min(line.Lowest, p.Fraction);
    }
    const double determinant = sw * sxx - sx * sx;
    // The determinant is zero when every point has the same X, so no slope exists; the negated
    // test also rejects NaN.
    if (!(determinant > 0))
        return std::nullopt;
    // With exactly two points the line passes through both whatever their weights: X 1, q 2 and X
    // 2, q 3 give Slope 1 and Intercept 1.
    line.Slope = (sw * sxy - sx * sy) / determinant;
    line.Intercept = (sy - line.Slope * sx) / sw;
    return line;
}

double PhaseInBits(int finePhase)
{
    // One fine step is 1/(FineStepsPerSample × SamplesPerBit) of a bit period.
    return static_cast<double>(finePhase) / (FineStepsPerSample * SamplesPerBit);
}

bool BetweenUsable(const TEyeStatistics& statistics, double rate)
{
    // The between-phase counts are usable only when their cycles would expect TailFitLeast errors
    // at rate; at 1e-6 that takes 1e7 cycles.
    return static_cast<double>(statistics.Tails().Cycles()) * rate >= TailFitLeast;
}

// The log of the walls' rate at phase.
double LogWallRate(const TTailFit& fit, double phase)
{
    const double left = LogGaussianTail(fit.Left->Intercept + fit.Left->Slope * phase);
    const double right = LogGaussianTail(fit.Right->Intercept + fit.Right->Slope * phase);
    const double high = std::max(left, right);
    // Log-sum-exp: subtracting the larger log first keeps exp from underflowing. For example, left
    // -800 and right -801 give about -799.69.
    return high + std::log(std::exp(left - high) + std::exp(right - high));
}

} // namespace

TPhaseCount CountAtFinePhase(const TEyeStatistics& statistics, int finePhase)
{
    // from shifts the phase to 0..2·FinePhaseReach. Its multiples of FineStepsPerSample are the
    // samples' own phases, counted over every instant; the rest are between-phases, counted over
    // whole cycles.
    const int from = finePhase + FinePhaseReach;
    if (from % FineStepsPerSample == 0)
        return {statistics.ErrorsAt(finePhase / FineStepsPerSample), statistics.Instants()};
    // Numbers the between-phases consecutively, skipping the sample phases: with
    // FineStepsPerSample 4, from 1, 2, 3 map to 0, 1, 2 and from 5, 6, 7 map to 3, 4, 5.
    const int between = from / FineStepsPerSample * (FineStepsPerSample - 1) + from % FineStepsPerSample - 1;
    return {statistics.Tails().BetweenErrors(between), statistics.Tails().Cycles()};
}

std::optional<double> CountedEyeWidthAt(const TEyeStatistics& statistics, double rate)
{
    if (!BetweenUsable(statistics, rate) || statistics.Instants() == 0)
        return statistics.EyeWidthAt(rate);
    const auto logRate = [&](int p) {
        const TPhaseCount count = CountAtFinePhase(statistics, p);
        // A phase without errors counts as half an error, which keeps the log finite.
        return std::log10(std::max(0.5, static_cast<double>(count.Errors)) / static_cast<double>(count.Trials));
    };
    const auto n = static_cast<double>(statistics.Instants());
    if (static_cast<double>(statistics.Errors()) / n >= rate)
        return 0.0;
    // Even half an error over all instants is not below the target, so no phase can be shown below
    // it.
    if (0.5 / n >= rate)
        return std::nullopt;
    const double target = std::log10(rate);
    const auto wall = [&](int step) -> std::optional<double> {
        for (int p = step; std::abs(p) <= FinePhaseReach; p += step) {
            // inside is the previous phase (the instant on the first pass). It is below the target
            // because the walk did not stop there, so here - inside is positive.
            const double here = logRate(p), inside = logRate(p - step);
            if (here >= target)
                return p - step * (here - target) / (here - inside);
        }
        return std::nullopt;
    };
    const std::optional<double> left = wall(-1), right = wall(1);
    if (!left || !right)
        return std::nullopt;
    // The walls are signed fine-step positions; their difference times one fine step gives the
    // width in bits.
    return PhaseInBits(1) * (*right - *left);
}

TTailFit FitTails(const TEyeStatistics& statistics)
{
    TTailFit fit;
    fit.Instants = statistics.Instants();
    for (int level = -2; level <= 2; ++level)
        fit.LevelCounts[static_cast<std::size_t>(level + 2)] = statistics.Level(level).Count;
    const TTailCounts& tails = statistics.Tails();
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        const auto e = static_cast<std::size_t>(eye);
        const auto samples = static_cast<double>(fit.LevelCounts[4 - e] + fit.LevelCounts[3 - e]);
        // Counted for every eye, fitted or not; Extrapolate falls back on this count when no line
        // is kept.
        fit.EyeErrors[e] = tails.Beyond(eye, TTailCounts::Steps);
        if (samples == 0)
            continue;
        std::vector<TQPoint> points;
        for (int step = 1; step <= TTailCounts::Steps; ++step) {
            const auto beyond = static_cast<double>(tails.Beyond(eye, step));
            // Only the outer tail is used: enough samples beyond the step that the count is not
            // noise, and no more than TailFitMost of the eye's samples.
            if (beyond >= TailFitLeast && beyond / samples <= TailFitMost)
                points.push_back({step * TTailCounts::StepWidth, beyond, beyond / samples});
        }
        std::optional<TQLine> line = FitLine(points);
        // A tail must thin out with distance; a line that does not is dropped, leaving the eye
        // unfitted.
        if (line && line->Slope > 0)
            fit.Eyes[e] = line;
    }
    // Each wall from the phases on its side of the instant counted well enough.
    for (const int side : {-1, 1}) {
        std::vector<TQPoint> points;
        for (int p = side; std::abs(p) <= FinePhaseReach; p += side) {
            const TPhaseCount count = CountAtFinePhase(statistics, p);
            const auto errors = static_cast<double>(count.Errors);
            if (count.Trials == 0 || errors < TailFitLeast)
                continue;
            const double rate = errors / static_cast<double>(count.Trials);
            if (rate <= WallFitMost)
                points.push_back({PhaseInBits(p), errors, rate});
        }
        std::optional<TQLine> line = FitLine(points);
        // The rate must rise away from the instant.
        if (line && line->Slope * side < 0)
            (side < 0 ? fit.Left : fit.Right) = line;
    }
    return fit;
}

std::optional<double> FittedEyeErrorRate(const TTailFit& fit, int eye, double phaseUi, double threshold)
{
    if (eye < 0 || eye >= TEyeStatistics::Eyes)
        return std::nullopt;
    const auto e = static_cast<std::size_t>(eye);
    const std::optional<TQLine>& line = fit.Eyes[e];
    const auto upper = static_cast<double>(fit.LevelCounts[4 - e]);
    const auto lower = static_cast<double>(fit.LevelCounts[3 - e]);
    if (!line || upper + lower == 0)
        return std::nullopt;
    // Eye e lies between levels 2 - e and 1 - e, one apart. For example, eye 0 at threshold 1.5
    // reads both tails half a level out.
    const double upperLevel = 2 - eye, lowerLevel = 1 - eye;
    const auto rateAt = [&](double at) {
        return (upper * line->RateAt(upperLevel - at) + lower * line->RateAt(at - lowerLevel)) / (upper + lower);
    };
    double rate = rateAt(threshold);
    if (phaseUi != 0) {
        if (!fit.Left || !fit.Right)
            return std::nullopt;
        // What the walls add as the instant moves off, on top of the eye's own rate at the
        // instant, the two scaled alike as the threshold moves: at the eye's own threshold
        // the line where the walls reach a rate far above the instant's is where the
        // bathtub reaches it.
        const double rise = std::max(0.0, std::exp(LogWallRate(fit, phaseUi)) - std::exp(LogWallRate(fit, 0)));
        // The eye's rate at its midway threshold.
        const double nominal = rateAt((upperLevel + lowerLevel) / 2);
        // Nominal 1e-12, rise 1e-6 and a threshold giving 1e-10 yield about 1e-4; a nominal that
        // underflowed to 0 just adds the rise.
        rate = nominal > 0 ? rate * (nominal + rise) / nominal : rate + rise;
    }
    // Scaling can push the rate past 1, so it is capped.
    return std::min(1.0, rate);
}

TExtrapolation Extrapolate(const TTailFit& fit)
{
    TExtrapolation result;
    if (fit.Instants == 0)
        return result;
    const auto instants = static_cast<double>(fit.Instants);
    double rate = 0;
    // Starting FittedFrom at 1 lets the first fitted line's Lowest replace it.
    result.FittedFrom = 1;
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        const auto e = static_cast<std::size_t>(eye);
        const auto samples = static_cast<double>(fit.LevelCounts[4 - e] + fit.LevelCounts[3 - e]);
        const std::optional<TQLine>& line = fit.Eyes[e];
        if (!line) {
            rate += static_cast<double>(fit.EyeErrors[e]) / instants;
            continue;
        }
        // RateAt(0.5) is the pooled tail half a level out, at the midway threshold, weighted by
        // the eye's share of the instants.
        rate += samples / instants * line->RateAt(0.5);
        // Setting 0 here marks that some eye was fitted; the summed rate replaces it below.
        result.SlicerRate = 0;
        result.FittedFrom = std::min(result.FittedFrom, line->Lowest);
        result.FittedTo = std::max(result.FittedTo, line->Highest);
        // At gives how far each tail reaches at that rate; the level spacing of 1 minus both
        // reaches is the opening, so a reach of 0.3 leaves 0.4.
        result.HeightAt1e9[e] = 1 - 2 * line->At(1e-9);
        result.HeightAt1e12[e] = 1 - 2 * line->At(1e-12);
    }
    if (!result.SlicerRate) {
        // With no eye fitted there is neither a rate nor a fitted range.
        result.FittedFrom = 0;
        return result;
    }
    result.SlicerRate = rate;
    if (fit.Left && fit.Right) {
        const auto width = [&](double target) {
            if (rate >= target)
                return 0.0;
            // Each wall is taken alone: from where the left wall reaches the target to where the
            // right one does, clamped at 0.
            return std::max(0.0, fit.Right->At(target) - fit.Left->At(target));
        };
        result.WidthAt1e9 = width(1e-9);
        result.WidthAt1e12 = width(1e-12);
    }
    return result;
}
