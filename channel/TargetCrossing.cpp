/*
 * Reads where each detector's error-rate curve over a sweep crosses a target rate and turns the
 * results into report lines. DetectorCurve builds a curve from the sweep points through a
 * TSweepDetector's rate function. FindCrossing runs CrossingOf three times over that curve, on the
 * rate and on each interval bound, and merges the bounds' reaches into the crossing's span.
 * GainBetween compares two crossings. CrossingLines gives one line per detector in table order,
 * then one gain line for each later detector against the first.
 */
#include "TargetCrossing.h"

#include "ErrorRate.h"
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The crossing of one curve, rates taken from rate of each point; no span.
TTargetCrossing CrossingOf(std::span<const TRatePoint> points, double target, TRateTrend trend,
                           double TRatePoint::*rate)
{
    TTargetCrossing crossing;
    const std::size_t n = points.size();
    if (n == 0)
        return crossing;
    // Scanned from the low-rate end: the first point at or above the target and the one
    // before it, below, bracket the crossing.
    const auto at = [&](std::size_t k) -> const TRatePoint& {
        // rate selects Rate, Low or High, so one scan serves the curve and both bounds. The index
        // runs from the low-rate end, which under a falling trend is the last, highest-setting
        // point.
        return points[trend == TRateTrend::Falling ? n - 1 - k : k];
    };
    std::size_t k = 0;
    // The scan stops at the first point at or above the target and never looks past it, so the
    // crossing taken is the one nearest the low-rate end.
    while (k < n && at(k).*rate < target)
        ++k;
    if (k == n) {
        crossing.Kind = TCrossingKind::StaysBelow;
        return crossing;
    }
    const TRatePoint& above = at(k);
    // A point exactly on the target is the crossing itself, bracketed with its low-rate neighbour
    // when it has one.
    if (above.*rate == target) {
        crossing.Kind = TCrossingKind::Crossed;
        crossing.X = above.X;
        crossing.Left = crossing.Right = above.X;
        if (k > 0) {
            crossing.Left = std::min(above.X, at(k - 1).X);
            crossing.Right = std::max(above.X, at(k - 1).X);
        }
        return crossing;
    }
    if (k == 0) {
        crossing.Kind = TCrossingKind::StaysAbove;
        return crossing;
    }
    const TRatePoint& below = at(k - 1);
    crossing.Kind = TCrossingKind::Crossed;
    crossing.Left = std::min(above.X, below.X);
    crossing.Right = std::max(above.X, below.X);
    // A zero-rate point has no logarithm, so X stays NaN and only Left and Right bracket the
    // crossing.
    if (below.*rate > 0) {
        const double a = std::log(above.*rate), b = std::log(below.*rate);
        // For example, above 1e-3 at 20, below 1e-5 at 22 and target 1e-4 give 21. Because below <
        // target < above, b - a is never zero.
        crossing.X = above.X + (std::log(target) - a) / (b - a) * (below.X - above.X);
    }
    return crossing;
}

// Where a bound's curve says the crossing may lie: its crossing, the bracket it was not
// interpolated in, or beyond the end of the range its rates stay on the wrong side of.
std::vector<double> BoundReach(const TTargetCrossing& bound, TRateTrend trend)
{
    // Under a falling trend low rates lie at high settings, so the low-rate end is +infinity;
    // under a rising trend it is -infinity.
    const double lowRateEnd = trend == TRateTrend::Falling ? Infinity : -Infinity;
    switch (bound.Kind) {
    case TCrossingKind::Crossed:
        // A bracketed bound can lie anywhere between its two points, so both ends count.
        return bound.Interpolated() ? std::vector<double>{bound.X} : std::vector<double>{bound.Left, bound.Right};
    case TCrossingKind::StaysAbove:
        return {lowRateEnd};
    case TCrossingKind::StaysBelow:
        return {-lowRateEnd};
    case TCrossingKind::Empty:
        break;
    }
    return {-Infinity, Infinity};
}

// "1e-04", "2.5e-05": the shortest text that reads back as the rate, in any locale.
std::string RateText(double rate)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, rate, std::chars_format::scientific).ptr;
    return std::string(text, end);
}

std::string SettingText(double x)
{
    return FixedText(x, 2);
}

// "25.55 to 25.86", "at least 25.55", "at most 25.86".
std::string SpanText(double from, double to)
{
    if (std::isfinite(from) && std::isfinite(to))
        return SettingText(from) + " to " + SettingText(to);
    if (std::isfinite(from))
        return "at least " + SettingText(from);
    if (std::isfinite(to))
        return "at most " + SettingText(to);
    // When both ends are infinite, equal ends lie on one side (+infinity is above the range,
    // -infinity below), and unequal ends leave the span open both ways.
    return from == to ? std::string(from > 0 ? "above" : "below") + " the range" : std::string("anywhere");
}

std::optional<TRatePoint> SlicerRate(const TSweepPoint& point)
{
    const std::int64_t instants = point.Statistics.Instants();
    if (instants <= 0)
        return std::nullopt;
    const auto errors = static_cast<std::uint64_t>(point.Statistics.Errors());
    const TErrorRateInterval interval = ErrorRateInterval(errors, static_cast<std::uint64_t>(instants));
    // X is filled in later by DetectorCurve from the point's settings.
    return TRatePoint{0, static_cast<double>(errors) / static_cast<double>(instants), interval.Lower, interval.Upper};
}

// A detector's rate: its errors come in events, so the interval is that of the events,
// as the table's.
std::optional<TRatePoint> DetectorRate(const TBitCount& count)
{
    if (count.Bits <= 0)
        return std::nullopt;
    const TErrorRateInterval interval =
        EventErrorRateInterval(static_cast<std::uint64_t>(count.Errors), static_cast<std::uint64_t>(count.Bits),
                               static_cast<std::uint64_t>(count.EventSquares));
    return TRatePoint{0, static_cast<double>(count.Errors) / static_cast<double>(count.Bits), interval.Lower,
                      interval.Upper};
}

std::optional<TRatePoint> ViterbiRate(const TSweepPoint& point)
{
    return DetectorRate(point.Viterbi);
}

std::optional<TRatePoint> NpRate(const TSweepPoint& point)
{
    return DetectorRate(point.Np);
}

// The first row is the baseline that every gain in CrossingLines is measured against.
const TSweepDetector Detectors[] = {
    {"slicer", "slicer", SlicerRate},
    {"viterbi", "Viterbi", ViterbiRate},
    {"np", "noise-predictive", NpRate},
};

} // namespace

TRateTrend RateTrendOf(TSweepAxis axis)
{
    return axis == TSweepAxis::Snr ? TRateTrend::Falling : TRateTrend::Rising;
}

TTargetCrossing FindCrossing(std::span<const TRatePoint> points, double target, TRateTrend trend)
{
    TTargetCrossing crossing = CrossingOf(points, target, trend, &TRatePoint::Rate);
    // An empty curve keeps From and To at -infinity and +infinity.
    if (crossing.Kind == TCrossingKind::Empty)
        return crossing;
    // The span: from the nearest to the farthest place the bounds' curves allow, and
    // never without the crossing read off.
    std::vector<double> reach = BoundReach(CrossingOf(points, target, trend, &TRatePoint::Low), trend);
    for (const double x : BoundReach(CrossingOf(points, target, trend, &TRatePoint::High), trend))
        reach.push_back(x);
    if (crossing.Interpolated())
        reach.push_back(crossing.X);
    // For example, a low-bound crossing at 25.55, a high-bound crossing at 25.86 and a read-off of
    // 25.71 give the span 25.55 to 25.86.
    crossing.From = *std::min_element(reach.begin(), reach.end());
    crossing.To = *std::max_element(reach.begin(), reach.end());
    return crossing;
}

std::optional<TCrossingGain> GainBetween(const TTargetCrossing& worse, const TTargetCrossing& better, TRateTrend trend)
{
    if (!worse.Interpolated() || !better.Interpolated())
        return std::nullopt;
    // For SNR, less is better, so the gain is worse minus better, and each span end pairs with the
    // other span's opposite end. From is never above X and To never below it, so the differences
    // never form infinity minus infinity.
    if (trend == TRateTrend::Falling)
        return TCrossingGain{worse.X - better.X, worse.From - better.To, worse.To - better.From};
    return TCrossingGain{better.X - worse.X, better.From - worse.To, better.To - worse.From};
}

std::span<const TSweepDetector> SweepDetectors()
{
    return Detectors;
}

double SweptValue(const TChannelSettings& settings, TSweepAxis axis)
{
    switch (axis) {
    case TSweepAxis::Snr:
        // An absent SNR reads as NaN.
        return settings.SnrDb.value_or(std::numeric_limits<double>::quiet_NaN());
    case TSweepAxis::Density:
        return settings.Density;
    case TSweepAxis::Jitter:
        return settings.JitterPercent;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::vector<TRatePoint> DetectorCurve(const std::vector<TSweepPoint>& points, TSweepAxis axis,
                                      const TSweepDetector& detector)
{
    std::vector<TRatePoint> curve;
    for (const TSweepPoint& point : points)
        if (std::optional<TRatePoint> rate = detector.RateAt(point)) {
            rate->X = SweptValue(point.Settings, axis);
            curve.push_back(*rate);
        }
    // CrossingOf needs increasing X; stable_sort keeps repeated settings in the sweep's order.
    std::stable_sort(curve.begin(), curve.end(), [](const TRatePoint& a, const TRatePoint& b) { return a.X < b.X; });
    return curve;
}

const char* SweptUnit(TSweepAxis axis)
{
    switch (axis) {
    case TSweepAxis::Snr:
        return "dB";
    case TSweepAxis::Density:
        return "";
    case TSweepAxis::Jitter:
        return "%";
    }
    return "";
}

const char* SweptName(TSweepAxis axis)
{
    switch (axis) {
    case TSweepAxis::Snr:
        return "snr";
    case TSweepAxis::Density:
        return "density";
    case TSweepAxis::Jitter:
        return "jitter";
    }
    return "";
}

std::vector<std::string> CrossingLines(const std::vector<TSweepPoint>& points, TSweepAxis axis, double target)
{
    const TRateTrend trend = RateTrendOf(axis);
    // The unit gets a leading space only when there is one; density has none.
    const std::string unit = *SweptUnit(axis) ? std::string(" ") + SweptUnit(axis) : std::string();
    const std::string rate = RateText(target);
    std::vector<std::string> lines;
    std::vector<TTargetCrossing> crossings;
    for (const TSweepDetector& detector : SweepDetectors()) {
        const std::vector<TRatePoint> curve = DetectorCurve(points, axis, detector);
        const TTargetCrossing crossing = FindCrossing(curve, target, trend);
        crossings.push_back(crossing);
        const std::string name = detector.Caption;
        std::string range;
        // range stays empty without points; only the StaysAbove and StaysBelow lines use it, and
        // those need points.
        if (!curve.empty())
            range = std::string(SweptName(axis)) + " " + ShortestText(curve.front().X) + " to " +
                    ShortestText(curve.back().X) + unit;
        switch (crossing.Kind) {
        case TCrossingKind::Crossed:
            if (crossing.Interpolated())
                lines.push_back(name + " reaches " + rate + " at " + SweptName(axis) + " " + SettingText(crossing.X) +
                                unit + " (95 % " + SpanText(crossing.From, crossing.To) + ")");
            else
                lines.push_back(name + " reaches " + rate + " between " + SweptName(axis) + " " +
                                ShortestText(crossing.Left) + " and " + ShortestText(crossing.Right) + unit +
                                ", beside a point without errors (95 % " + SpanText(crossing.From, crossing.To) + ")");
            break;
        case TCrossingKind::StaysAbove:
            lines.push_back(name + " does not reach " + rate + " within " + range + " (95 % " +
                            SpanText(crossing.From, crossing.To) + ")");
            break;
        case TCrossingKind::StaysBelow:
            lines.push_back(name + " is below " + rate + " throughout " + range + " (95 % " +
                            SpanText(crossing.From, crossing.To) + ")");
            break;
        case TCrossingKind::Empty:
            lines.push_back(name + " has no points");
            break;
        }
    }
    const std::string first = SweepDetectors().front().Caption;
    for (std::size_t d = 1; d < crossings.size(); ++d) {
        const std::string name = SweepDetectors()[d].Caption;
        // crossings follows SweepDetectors order, so front() is the first detector's crossing.
        if (const std::optional<TCrossingGain> gain = GainBetween(crossings.front(), crossings[d], trend))
            lines.push_back(name + " gains " + SettingText(gain->Gain) + unit + " over the " + first + " at " + rate +
                            " (95 % " + SpanText(gain->From, gain->To) + ")");
        else
            lines.push_back(name + "'s gain over the " + first + " at " + rate +
                            " needs both curves to cross it within the points");
    }
    return lines;
}
