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
// ends once each has made them), or the noise-predictive detector's.
enum class TErrorsOn { Slicer, Viterbi, Both, Np };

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
    // The replicas whose streams the figures pool, in increasing order.
    std::vector<std::uint32_t> Replicas{0};
    // The noise-predictive detector's decisions (NpViterbi.h), its predictor made for the
    // channel's noise with DefaultPredictorTaps taps, counted as the Viterbi detector's.
    TBitCount Np{};
};

// Replicas First to Last of every point: each an independent stream of the point, replica
// 0 the point's own stream.
struct TReplicaRange {
    std::uint32_t First = 0, Last = 0;
    std::uint32_t Count() const { return Last - First + 1; }
};
// The most replicas a run takes at once, and the highest replica (the streams' lanes).
inline constexpr std::uint32_t MaxReplicas = 100000;
inline constexpr std::uint32_t HighestReplica = (1u << 20) - 1;
// Reads "R" or "A:B" (A not above B, B at most HighestReplica, at most MaxReplicas of
// them); on a mistake says why.
std::optional<TReplicaRange> ParseReplicas(std::string_view text, std::string& why);
// "R", or "A:B" for more than one.
std::string ReplicaRangeText(const TReplicaRange& replicas);
// A replica's stream is the point's stream in lane Replica (TStream): each of its
// generators starts 2^44 draws further along than the last replica's, and each draws at
// most about one value a bit, so replicas of a point never share a draw as long as none
// measures more than this many bits.
inline constexpr std::int64_t MaxReplicaBits = 10'000'000'000'000;
// Adds more's counts to into's, as one measurement of both replicas' bits: rates and
// figures made from the pooled counts. Complete only when both are.
void PoolPoint(TSweepPoint& into, const TSweepPoint& more);

// One point, on the stream of seed in the replica's lane. bitsDone grows as its instants are measured; it stops early, with what it
// has and not Complete, once cancel is set.
TSweepPoint MeasurePoint(const TChannelSettings& settings, const TSweepLimits& limits, std::uint64_t seed,
                         const std::atomic<bool>& cancel, std::atomic<std::int64_t>& bitsDone,
                         std::uint32_t replica = 0);
// The seed of the point of a sweep with seed where axis is at value: its own, whatever
// range it is measured in.
std::uint64_t SweepPointSeed(std::uint64_t seed, TSweepAxis axis, double value);

// The curve as a table, a line a point after a heading line, or as a JSON array of
// objects with the same names: the settings, the bit instants, the slicer's and the
// Viterbi detector's errors and rates with their 95 % intervals, each eye's Q and height
// at 3 sigma, the eye width at 1e-3 and the Gaussian prediction, then the Viterbi
// detector's error events and their mean errors. The Viterbi detector's interval is that of
// errors in events (EventErrorRateInterval). Last, the noise-predictive detector's bits,
// errors, rate and interval, events and mean errors, made as the Viterbi detector's are.
std::string SweepCsv(const std::vector<TSweepPoint>& points);
std::string SweepJson(const std::vector<TSweepPoint>& points);

// What a table says, on every row, of how its rows were made: the sweep's range, seed,
// replicas, limits and the program's version.
struct TSweepInfo {
    TSweepRange Range{TSweepAxis::Snr, 0, 0, 1};
    std::uint64_t Seed = 0;
    TReplicaRange Replicas;
    TSweepLimits Limits{0, std::nullopt};
    std::string Version;
};
// "snr=10:30:1": the range as --sweep takes it.
std::string SweepRangeText(const TSweepRange& range);
enum class TSweepFormat { Csv, Json, Jsonl };
// The table of SweepCsv or SweepJson, or one JSON object a line (so that files join by
// cat), each row followed by: the replicas it pools ("3", "0:7", "0:2+5"), whether it ran
// to its stopping rule, the seed, the bits and errors asked, the sweep, its replicas, the
// version; then the counts its figures are made from, so that rows of one point pool into
// the row of their replicas together: each level's count, sum and sum of squares at the
// instants, the slicer's errors at each phase, and the squares of the Viterbi and then the
// noise-predictive detector's events; last what the SNR is the ratio of (the channel kind's
// SnrReference, a semicolon for each comma).
std::string SweepTable(const std::vector<TSweepPoint>& points, const TSweepInfo& info, TSweepFormat format);

// The tables of one sweep merged: the rows of each point, one a replica or several, pooled
// into the row of all their replicas, as a run measuring those replicas writes it. The
// tables are CSV, JSON or JSON lines as SweepTable writes them, in any order.
struct TSweepMerge {
    TSweepInfo Info;
    // Every point of which some replica was found, in the order of the range.
    std::vector<TSweepPoint> Points;
    // A line for each point some of whose replicas are in no table.
    std::vector<std::string> Missing;
    // Why the tables cannot be merged (unreadable, of other sweeps, a replica twice);
    // empty when they can.
    std::string Failure;
};
// tables holds each file's name and text.
TSweepMerge MergeSweepTables(const std::vector<std::pair<std::string, std::string>>& tables);

// The Gaussian tail beyond x deviations.
double GaussianTail(double x);
