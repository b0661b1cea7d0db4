#pragma once

// Where a measured error-rate curve reaches a target rate: the setting at which a detector
// first does as well as asked (1e-4 at an SNR of 25.7 dB), read between the two points
// that bracket it, with how far the points' 95 % intervals let it move, and the gain of
// one detector over another there.
//
// Between the bracketing points the rate is taken as exponential in the setting (a
// straight line on the plot's log scale), which error-rate curves nearly are over a
// step. A point of no errors has no place on a log scale: it is below any target, but
// the crossing beside it cannot be interpolated, only bracketed.

#include "Sweep.h"

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Whether the rate falls as the setting grows (SNR) or rises (density, jitter).
enum class TRateTrend { Falling, Rising };
TRateTrend RateTrendOf(TSweepAxis axis);

// A point of a curve: its setting, and a rate with its 95 % interval.
struct TRatePoint {
    double X;
    double Rate, Low, High;
};

enum class TCrossingKind {
    // The curve reaches the target within the points.
    Crossed,
    // Even its lowest-rate point is above the target: the crossing lies beyond the
    // range's low-rate end.
    StaysAbove,
    // Every point is below the target: the crossing lies beyond the high-rate end.
    StaysBelow,
    // No points.
    Empty,
};

struct TTargetCrossing {
    TCrossingKind Kind = TCrossingKind::Empty;
    // Where the rate reaches the target; NaN when it was not crossed, or only bracketed
    // by a point of no errors.
    double X = std::numeric_limits<double>::quiet_NaN();
    // When crossed, the settings of the two points that bracket it, in increasing order.
    double Left = std::numeric_limits<double>::quiet_NaN();
    double Right = std::numeric_limits<double>::quiet_NaN();
    // The span the crossing lies in: from where the curve of the intervals' one bound
    // crosses the target to where the other's does, in increasing order; an end whose
    // bound does not cross within the points is -infinity or +infinity.
    double From = -std::numeric_limits<double>::infinity();
    double To = std::numeric_limits<double>::infinity();

    bool Crossed() const { return Kind == TCrossingKind::Crossed; }
    bool Interpolated() const { return Crossed() && std::isfinite(X); }
};

// Where the rates of points (in increasing X) cross target (above 0). A non-monotone
// curve may cross several times: the crossing taken is the one nearest the low-rate end,
// the setting from which on every point measured is below the target. A point exactly at
// the target is its own crossing.
TTargetCrossing FindCrossing(std::span<const TRatePoint> points, double target, TRateTrend trend);

// How much less of the setting (SNR), or how much more (density, jitter), better needs
// than worse to reach the target: a gain in the setting's unit, with the widest span
// the two crossings' spans allow (infinite where one of them is open). Empty unless both
// crossings are interpolated.
struct TCrossingGain {
    double Gain, From, To;
};
std::optional<TCrossingGain> GainBetween(const TTargetCrossing& worse, const TTargetCrossing& better, TRateTrend trend);

// A detector of the sweep's table: its name as the table's columns begin, the caption a
// reader sees, and its rate with the interval the table writes at a point (nullopt when
// it decided nothing there). Adding a detector to the curves and the read-offs is a row
// of SweepDetectors.
struct TSweepDetector {
    const char* Name;
    const char* Caption;
    std::optional<TRatePoint> (*RateAt)(const TSweepPoint& point);
};
std::span<const TSweepDetector> SweepDetectors();

// The setting axis sets in settings.
double SweptValue(const TChannelSettings& settings, TSweepAxis axis);
// The detector's curve over the points of a sweep of axis, in increasing setting.
std::vector<TRatePoint> DetectorCurve(const std::vector<TSweepPoint>& points, TSweepAxis axis,
                                      const TSweepDetector& detector);

// The unit a setting of axis is given in ("dB", "%"; PW50/T has none), and its name as
// --sweep takes it.
const char* SweptUnit(TSweepAxis axis);
const char* SweptName(TSweepAxis axis);

// Lines saying where each detector's curve crosses target and the gain of each over the
// first, e.g. "slicer reaches 1e-04 at snr 25.71 dB (95 % 25.55 to 25.86)" and "Viterbi
// gains 4.12 dB over the slicer at 1e-04 (95 % 3.82 to 4.41)".
std::vector<std::string> CrossingLines(const std::vector<TSweepPoint>& points, TSweepAxis axis, double target);
