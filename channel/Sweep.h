#pragma once

// Curves of the error rate against one setting: the stream measured at each point of a
// range of SNR, density or jitter, every point on its own stream, with its own seed made
// from the sweep's seed and the point's setting, so that the curve is the same however
// many threads share the points, and a point the same in whatever range it is measured.

#include "BitDecisions.h"
#include "ChannelSettings.h"
#include "EyeStatistics.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TSweepAxis { Snr, Density, Jitter };

struct TSweepRange {
    TSweepAxis Axis;
    double From, To, Step;
};

// The most points a sweep measures: far more than a curve needs, and few enough that a
// mistyped step is refused at once rather than running for days.
inline constexpr std::int64_t MaxSweepPoints = 10000;

// Reads "snr=10:30:1", "density=1.0:3.5:0.1" or "jitter=0:20:1" (From:To:Step, Step above
// 0, To not below From, all three in the settings' tenths, at most MaxSweepPoints points,
// every point a setting the channel takes); on a mistake says why.
std::optional<TSweepRange> ParseSweep(std::string_view text, std::string& why);
// How many points range has, however many that is (infinity when it has no end).
double SweepPointCount(const TSweepRange& range);
// The points' values, From, From + Step, ... up to To; throws std::length_error for a
// range of more than MaxSweepPoints points.
std::vector<double> SweepValues(const TSweepRange& range);
// base with the swept setting at value; the density makes the channel Lorentzian's, and a
// jitter of 0 is none.
TChannelSettings SettingsAt(TChannelSettings base, TSweepAxis axis, double value);

// Whose errors end a point early: the slicer's, the Viterbi detector's, or both (the point
// ends once each has made them).
enum class TErrorsOn { Slicer, Viterbi, Both };

// How long each point runs: Bits bit instants, or until ErrorsOn has made Errors errors if
// that comes first.
struct TSweepLimits {
    std::int64_t Bits;
    std::optional<std::int64_t> Errors;
    TErrorsOn ErrorsOn = TErrorsOn::Slicer;
};

struct TSweepPoint {
    TChannelSettings Settings;
    TEyeStatistics Statistics;
    TBitCount Viterbi;
    // 1.875 Q(0.5 / sigma): the slicer's error rate if the noise at the detector were
    // Gaussian of the channel's deviation there and nothing else disturbed the levels.
    double PredictedSlicerRate;
    // The point ran to its bits or its errors; a cancel cut it short otherwise, and its
    // figures are of whatever it had reached.
    bool Complete = false;
};

// One point. bitsDone grows as its instants are measured; it stops early, with what it
// has and not Complete, once cancel is set.
TSweepPoint MeasurePoint(const TChannelSettings& settings, const TSweepLimits& limits, std::uint64_t seed,
                         const std::atomic<bool>& cancel, std::atomic<std::int64_t>& bitsDone);
// The seed of the point of a sweep with seed where axis is at value: its own, whatever
// range it is measured in.
std::uint64_t SweepPointSeed(std::uint64_t seed, TSweepAxis axis, double value);

// The curve as a table, a line a point after a heading line, or as a JSON array of
// objects with the same names: the settings, the bit instants, the slicer's and the
// Viterbi detector's errors and rates with their 95 % intervals, each eye's Q and height
// at 3 sigma, the eye width at 1e-3 and the Gaussian prediction, then the Viterbi
// detector's error events and their mean errors. The Viterbi detector's interval is that of
// errors in events (EventErrorRateInterval).
std::string SweepCsv(const std::vector<TSweepPoint>& points);
std::string SweepJson(const std::vector<TSweepPoint>& points);

// The Gaussian tail beyond x deviations.
double GaussianTail(double x);
