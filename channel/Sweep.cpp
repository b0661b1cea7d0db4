/*
 * Turns sweep and replica texts into ranges, measures one point of a range, writes points as
 * tables, and reads such tables back to pool them. A sweep runs ParseSweep, then SweepValues for
 * the grid, then SettingsAt for each value's channel, then MeasurePoint with SweepPointSeed's
 * seed, and SweepTable renders the points through Columns. MergeSweepTables reverses the last
 * step: it reads CSV, JSON or JSON lines through RowsOfTable, checks every row against the first,
 * and rebuilds each point from the raw totals the table kept. It then pools the rows of each point
 * with PoolPoint and lists the replicas no row holds.
 */
#include "Sweep.h"

#include "Channel.h"
#include "ErrorRate.h"
#include "NoisePredictor.h"
#include "NumberText.h"
#include "Stream.h"
#include "TailFit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// One sweepable setting: the name ParseSweep matches before '=', the table column MergeSweepTables
// reads the swept value from and leaves out of its agreement check, the allowed range, and whether
// 0 is accepted outside that range as the setting switched off.
struct TAxisRow {
    TSweepAxis Axis;
    const char* Name;   // as --sweep names it
    const char* Column; // the table's column of the setting
    double Lowest, Highest;
    bool ZeroIsOff;
};

// Three rows, one per TSweepAxis; the names must stay distinct, since ParseSweep keeps the last
// row whose name equals the text before '='.
const TAxisRow AxisRows[] = {
    {TSweepAxis::Snr, "snr", "snr_db", MinSnrDb, MaxSnrDb, false},
    {TSweepAxis::Density, "density", "density", MinDensity, MaxDensity, false},
    {TSweepAxis::Jitter, "jitter", "jitter_percent", MinJitterPercent, MaxJitterPercent, true},
};

// Linear search; an axis value with no row throws, so every TSweepAxis needs a row here.
const TAxisRow& AxisRowOf(TSweepAxis axis)
{
    for (const TAxisRow& row : AxisRows)
        if (row.Axis == axis)
            return row;
    throw std::out_of_range("unknown sweep axis");
}

// A value on the range's grid, rounded to the grid's own decimals so that 0.1 steps give
// 1.3, not 1.2999999999999998.
double GridValue(double from, double step, std::int64_t i)
{
    // Example: From 1, Step 0.1, i 3 gives 1.3000000000000003, which becomes 1.3 after scaling by
    // 1e9, rounding and dividing back. MergeSweepTables finds points by exact equality with these
    // values, so the same rounding must make both sides.
    return std::round((from + step * static_cast<double>(i)) * 1e9) / 1e9;
}

// How often a point looks whether it has been cancelled, and adds to the progress.
constexpr std::int64_t CheckEvery = 4096;

} // namespace

// A point gives the same row in any range, so that a sweep split over machines or array
// jobs joins into the table one run would have written.
std::uint64_t SweepPointSeed(std::uint64_t seed, TSweepAxis axis, double value)
{
    // The value is taken in millionths, shifted up two bits, and the axis fills the low two bits,
    // so values of different axes never share a place. Example: jitter 12.5 gives 12500000 * 4 +
    // the jitter axis. The +1 keeps place 0 from leaving the seed unmixed, and one draw of the
    // generator scrambles the result.
    const auto place = static_cast<std::uint64_t>(std::llround(value * 1e6)) * 4 + static_cast<std::uint64_t>(axis);
    TNoiseGen mixer(seed ^ (0x9e3779b97f4a7c15u * (place + 1)));
    return mixer.Next();
}

std::optional<TReplicaRange> ParseReplicas(std::string_view text, std::string& why)
{
    // Without a colon, substr(0, npos) is the whole text, and first and last are both parsed from
    // it, so "7" is the range 7:7.
    const std::size_t colon = text.find(':');
    const auto first = WholeNumberFromText<std::uint32_t>(text.substr(0, colon));
    const auto last = colon == std::string_view::npos ? first : WholeNumberFromText<std::uint32_t>(text.substr(colon + 1));
    if (!first || !last || *last < *first) {
        why = "replicas must be R or A:B, whole numbers from 0 with B not below A, not \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    if (*last > HighestReplica) {
        why = "replicas go up to " + std::to_string(HighestReplica) + ", not " + std::to_string(*last);
        return std::nullopt;
    }
    // The count is last - first + 1, so this rejects a range one replica longer than MaxReplicas.
    // Example: with first 0, last may be at most MaxReplicas - 1.
    if (*last - *first >= MaxReplicas) {
        why = "at most " + std::to_string(MaxReplicas) + " replicas at once, not " + std::string(text);
        return std::nullopt;
    }
    return TReplicaRange{*first, *last};
}

// Writes the text ParseReplicas reads back: "4" for a single replica, "2:5" for a run.
std::string ReplicaRangeText(const TReplicaRange& replicas)
{
    return replicas.First == replicas.Last ? std::to_string(replicas.First)
                                           : std::to_string(replicas.First) + ":" + std::to_string(replicas.Last);
}

// Sums every count of both detectors and pools the eye statistics. The result is complete only if
// both parts were. into keeps its own settings and predicted rate. The replica lists are joined
// and sorted so ReplicasText can write them as runs; a replica held by both stays twice.
void PoolPoint(TSweepPoint& into, const TSweepPoint& more)
{
    into.Statistics.Pool(more.Statistics);
    into.Viterbi.Bits += more.Viterbi.Bits;
    into.Viterbi.Errors += more.Viterbi.Errors;
    into.Viterbi.Events += more.Viterbi.Events;
    into.Viterbi.EventSquares += more.Viterbi.EventSquares;
    into.Np.Bits += more.Np.Bits;
    into.Np.Errors += more.Np.Errors;
    into.Np.Events += more.Np.Events;
    into.Np.EventSquares += more.Np.EventSquares;
    into.Complete = into.Complete && more.Complete;
    into.Replicas.insert(into.Replicas.end(), more.Replicas.begin(), more.Replicas.end());
    std::sort(into.Replicas.begin(), into.Replicas.end());
}

double GaussianTail(double x)
{
    // The standard normal's upper tail, P(Z > x), from the complementary error function.
    return 0.5 * std::erfc(x / std::sqrt(2.0));
}

std::optional<TSweepRange> ParseSweep(std::string_view text, std::string& why)
{
    // A text without '=' compares whole against each name and then fails on equals being npos, so
    // "snr" alone is rejected here.
    const std::size_t equals = text.find('=');
    const TAxisRow* row = nullptr;
    for (const TAxisRow& candidate : AxisRows)
        if (text.substr(0, equals) == candidate.Name)
            row = &candidate;
    if (equals == std::string_view::npos || !row) {
        why = "--sweep must be snr=FROM:TO:STEP, density=FROM:TO:STEP or jitter=FROM:TO:STEP";
        return std::nullopt;
    }
    std::vector<std::optional<double>> numbers;
    std::string_view rest = text.substr(equals + 1);
    // Splits what follows '=' at every colon, so "1:2:3:4" gives four numbers and fails the count
    // check below. A piece NumberFromText cannot read stays as an empty optional.
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest = rest.substr(colon + 1))
        numbers.push_back(NumberFromText(rest.substr(0, colon)));
    numbers.push_back(NumberFromText(rest));
    const std::string name = "--sweep " + std::string(row->Name);
    // !(step > 0) also rejects a NaN step, which a plain step <= 0 would let through.
    if (numbers.size() != 3 || !numbers[0] || !numbers[1] || !numbers[2] || !(*numbers[2] > 0) ||
        *numbers[1] < *numbers[0]) {
        why = name + "=FROM:TO:STEP needs three numbers, STEP above 0 and TO not below FROM";
        return std::nullopt;
    }
    // The channel takes its settings in tenths; a range off that grid would measure and
    // label points the channel never shows.
    const char* const parts[] = {"FROM", "TO", "STEP"};
    for (int i = 0; i < 3; ++i)
        if (!InSettingSteps(*numbers[i])) {
            why = name + " goes in steps of " + ShortestText(SettingStep) + ": its " + parts[i] + " " +
                  ShortestText(*numbers[i]) + " is not a whole number of tenths";
            return std::nullopt;
        }
    const TSweepRange range{row->Axis, ToSettingStep(*numbers[0]), ToSettingStep(*numbers[1]),
                            ToSettingStep(*numbers[2])};
    // SweepPointCount returns infinity for a step too small to count, and infinity exceeds the
    // limit, so such a range fails here before SweepValues could throw.
    if (SweepPointCount(range) > MaxSweepPoints) {
        why = name + " would measure more than " + std::to_string(MaxSweepPoints) +
              " points, the most a sweep takes; take a larger STEP";
        return std::nullopt;
    }
    // Every grid value is checked, not only FROM and TO. Jitter's ZeroIsOff lets 0 pass even where
    // 0 lies below the axis's lowest value.
    for (const double value : SweepValues(range))
        if (!((row->ZeroIsOff && value == 0) || (value >= row->Lowest && value <= row->Highest))) {
            why = name + " reaches " + ShortestText(value) + ", outside " + ShortestText(row->Lowest) + " to " +
                  ShortestText(row->Highest);
            return std::nullopt;
        }
    return range;
}

double SweepPointCount(const TSweepRange& range)
{
    // Counted in doubles: a tiny or odd step must not wrap an integer round to a small count.
    // A range that ends before it starts has no point.
    const double steps = std::floor((range.To - range.From) / range.Step + 1e-9);
    if (!std::isfinite(steps))
        return std::numeric_limits<double>::infinity();
    return steps >= 0 ? steps + 1 : 0;
}

std::vector<double> SweepValues(const TSweepRange& range)
{
    // The negated comparison also throws on a NaN count, since NaN is not <= anything.
    const double count = SweepPointCount(range);
    if (!(count <= static_cast<double>(MaxSweepPoints)))
        throw std::length_error("a sweep of more than " + std::to_string(MaxSweepPoints) + " points");
    std::vector<double> values;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(count); ++i)
        values.push_back(GridValue(range.From, range.Step, i));
    return values;
}

// base is taken by value, so the caller's settings stay as they were. Sweeping density also sets
// the kind to Lorentzian, whatever kind base had.
TChannelSettings SettingsAt(TChannelSettings base, TSweepAxis axis, double value)
{
    switch (axis) {
    case TSweepAxis::Snr:
        base.SnrDb = value;
        break;
    case TSweepAxis::Density:
        base.Kind = TChannelKind::Lorentzian;
        base.Density = value;
        break;
    case TSweepAxis::Jitter:
        base.JitterPercent = value;
        break;
    }
    return base;
}

TSweepPoint MeasurePoint(const TChannelSettings& settings, const TSweepLimits& limits, std::uint64_t seed,
                         const std::atomic<bool>& cancel, std::atomic<std::int64_t>& bitsDone, std::uint32_t replica)
{
    // One channel and one stream per point; the stream's lane is the replica, so the replicas of
    // one seed and point draw separate sequences.
    const TChannel channel(settings);
    TSweepPoint point{settings, {}, {}, 0};
    point.Replicas = {replica};
    const double sigma = channel.DetectorNoiseSigma();
    // No detector noise gives a predicted rate of 0 rather than dividing by a zero sigma.
    point.PredictedSlicerRate = sigma > 0 ? 1.875 * GaussianTail(0.5 / sigma) : 0.0;

    // The Viterbi detector and the noise-predictive one are both started at the stream's next
    // window, so their counts cover the same instants as the eye statistics.
    TStream stream(channel, seed, 1024, replica);
    TStreamDecisions decisions;
    decisions.Start(stream.NextWindowIndex());
    const TNoisePredictor predictor = PredictorForNoiseTaps(channel.NoiseTaps());
    TNpStreamDecisions npDecisions(predictor.Taps);
    npDecisions.Start(stream.NextWindowIndex());
    // The detector's count lags the slicer's by its decision delay, so it is looked at as
    // it stands at each instant.
    const auto enoughErrors = [&] {
        // With no error limit, only the bit count or cancellation ends the loop.
        if (!limits.Errors)
            return false;
        const bool slicer = point.Statistics.Errors() >= *limits.Errors;
        const bool viterbi = decisions.Count().Errors >= *limits.Errors;
        switch (limits.ErrorsOn) {
        case TErrorsOn::Slicer:
            return slicer;
        case TErrorsOn::Viterbi:
            return viterbi;
        case TErrorsOn::Both:
            return slicer && viterbi;
        case TErrorsOn::Np:
            return npDecisions.Count().Errors >= *limits.Errors;
        }
        // Reached only by an ErrorsOn value no case names, which is then judged as the slicer.
        return slicer;
    };
    std::int64_t sinceCheck = 0;
    for (std::int64_t n = 0; n < limits.Bits; ++n) {
        // The instant must be read before NextWindow, which advances the index past it.
        const std::int64_t instant = stream.NextWindowIndex();
        const float* window = stream.NextWindow();
        // The noise-free level at this instant is the reference every decision below is scored
        // against.
        const int level = stream.LevelAt(instant);
        // The window's sample SamplesPerBit / 2 is the instant; starting PhaseReach earlier hands
        // the statistics the phases on both sides of it.
        point.Statistics.Add(level, window + SamplesPerBit / 2 - PhaseReach);
        // Each instant costs a few dozen products evaluated between the samples, so only
        // every BetweenEvery-th is.
        if (n % BetweenEvery == 0)
            point.Statistics.AddBetween(
                level, stream.SignalAt(instant, TTailCounts::FinePhaseOf(point.Statistics.Tails().NextBetween())));
        // Both detectors take only the sample at the instant itself.
        decisions.Add(stream, window[SamplesPerBit / 2]);
        npDecisions.Add(stream, window[SamplesPerBit / 2]);
        ++sinceCheck;
        if (enoughErrors())
            break;
        // Cancellation and progress are polled every CheckEvery bits; the error limit, by
        // contrast, is checked after every bit.
        if (sinceCheck == CheckEvery) {
            bitsDone += sinceCheck;
            sinceCheck = 0;
            if (cancel)
                break;
        }
    }
    // Adds the bits since the last poll, so bitsDone ends up having grown by every bit this point
    // measured, whether the loop broke early or ran out.
    bitsDone += sinceCheck;
    point.Viterbi = decisions.Count();
    point.Np = npDecisions.Count();
    // A cancelled run that reached neither the bit count nor the error limit is marked incomplete,
    // which MergeSweepTables carries into pooled rows.
    point.Complete = point.Statistics.Instants() == limits.Bits || enoughErrors();
    return point;
}

namespace {

// A figure without a value (an eye without its levels, a rate of no trials, a deviation of
// nothing) is an empty column: a null, not "nan", in JSON.
std::string Figure(double value)
{
    // ShortestText is used for finite values only; infinities and NaN become empty.
    return std::isfinite(value) ? ShortestText(value) : "";
}

// Like Figure, but with a fixed count of decimals.
std::string FixedFigure(double value, int decimals)
{
    return std::isfinite(value) ? FixedText(value, decimals) : "";
}

// Expects increasing replicas and writes each run of consecutive ones as A:B, joined by '+'.
// Example: {0, 1, 2, 5} gives "0:2+5", which ReplicasFromText reads back.
std::string ReplicasText(const std::vector<std::uint32_t>& replicas)
{
    std::string text;
    for (std::size_t i = 0; i < replicas.size();) {
        std::size_t end = i + 1;
        while (end < replicas.size() && replicas[end] == replicas[end - 1] + 1)
            ++end;
        if (i > 0)
            text += '+';
        text += ReplicaRangeText({replicas[i], replicas[end - 1]});
        i = end;
    }
    return text;
}

std::string SignedName(int value)
{
    // Positive values get an explicit '+'; zero and negatives are written as std::to_string gives
    // them, e.g. "+2", "0", "-1".
    return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

std::string TailColumn(int eye, int step)
{
    // Example: an eye named by EyeName and step 3 give "tail_" + that name + "_step_3";
    // MergeSweepTables reads the same names.
    return std::string("tail_") + EyeName(eye) + "_step_" + std::to_string(step);
}

// The errors at fine phase f, in fiftieths of a bit period from the instant.
std::string BetweenColumn(int between)
{
    // Names the column by the signed fine phase FinePhaseOf gives for the index, not by the index
    // itself.
    return "slicer_errors_fine_phase_" + SignedName(TTailCounts::FinePhaseOf(between));
}

// A point's columns, in order: name and text; with info, those that say how the row was
// made and the counts it pools from after the figures.
std::vector<std::pair<std::string, std::string>> Columns(const TSweepPoint& point, const TSweepInfo* info = nullptr)
{
    // The set and order of names depend only on whether info is given, so every row of one table
    // has the same columns and Csv can take its heading from the first point. MergeSweepTables
    // reads columns by name, not by position.
    const TChannelSettings& s = point.Settings;
    std::vector<std::pair<std::string, std::string>> columns;
    columns.emplace_back("channel", ChannelKindRow(s.Kind).CommandName);
    // Density is left empty for a channel kind that does not use it, and snr_db for settings
    // without an SNR.
    columns.emplace_back("density", ChannelKindRow(s.Kind).UsesDensity ? ShortestText(s.Density) : "");
    columns.emplace_back("snr_db", s.SnrDb ? ShortestText(*s.SnrDb) : "");
    columns.emplace_back("jitter_percent", ShortestText(s.JitterPercent));
    const auto instants = static_cast<std::uint64_t>(point.Statistics.Instants());
    // Writes four columns: errors, rate, and the interval's low and high bounds. With no trials,
    // the rate columns are empty rather than a division by zero.
    const auto rate = [](std::uint64_t errors, std::uint64_t trials, const char* prefix,
                         std::vector<std::pair<std::string, std::string>>& into) {
        into.emplace_back(std::string(prefix) + "_errors", std::to_string(errors));
        if (trials == 0) {
            for (const char* part : {"_rate", "_rate_low", "_rate_high"})
                into.emplace_back(std::string(prefix) + part, "");
            return;
        }
        const TErrorRateInterval interval = ErrorRateInterval(errors, trials);
        into.emplace_back(std::string(prefix) + "_rate", Figure(static_cast<double>(errors) / trials));
        into.emplace_back(std::string(prefix) + "_rate_low", Figure(interval.Lower));
        into.emplace_back(std::string(prefix) + "_rate_high", Figure(interval.Upper));
    };
    columns.emplace_back("bit_instants", std::to_string(instants));
    rate(static_cast<std::uint64_t>(point.Statistics.Errors()), instants, "slicer", columns);
    columns.emplace_back("viterbi_bits", std::to_string(point.Viterbi.Bits));
    // A detector's errors come in events, and its interval is that of the events.
    const auto detectorRate = [&](const TBitCount& count, const char* prefix) {
        rate(static_cast<std::uint64_t>(count.Errors), static_cast<std::uint64_t>(count.Bits), prefix, columns);
        if (count.Bits > 0) {
            const TErrorRateInterval events =
                EventErrorRateInterval(static_cast<std::uint64_t>(count.Errors), static_cast<std::uint64_t>(count.Bits),
                                       static_cast<std::uint64_t>(count.EventSquares));
            columns[columns.size() - 2].second = Figure(events.Lower);
            columns[columns.size() - 1].second = Figure(events.Upper);
        }
    };
    // Errors per event to three decimals; empty when no event was counted.
    const auto bitsPerEvent = [](const TBitCount& count) {
        return count.Events ? FixedFigure(static_cast<double>(count.Errors) / static_cast<double>(count.Events), 3)
                            : std::string();
    };
    detectorRate(point.Viterbi, "viterbi");
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        const std::optional<TEyeOpening> opening = point.Statistics.Eye(eye);
        columns.emplace_back(std::string("q_") + EyeName(eye),
                             opening ? FixedFigure(opening->Q, 3) : "");
        columns.emplace_back(std::string("height_3sigma_") + EyeName(eye),
                             opening ? FixedFigure(opening->Height3Sigma, 4) : "");
    }
    const std::optional<double> width = CountedEyeWidthAt(point.Statistics, 1e-3);
    columns.emplace_back("eye_width_1e-3_ui", width ? FixedFigure(*width, 3) : "");
    columns.emplace_back("predicted_slicer_rate", Figure(point.PredictedSlicerRate));
    // The Viterbi detector's error events, and their mean errors.
    columns.emplace_back("viterbi_events", std::to_string(point.Viterbi.Events));
    columns.emplace_back("viterbi_bits_per_event", bitsPerEvent(point.Viterbi));
    // The noise-predictive detector's, defined as the Viterbi detector's are.
    columns.emplace_back("np_bits", std::to_string(point.Np.Bits));
    detectorRate(point.Np, "np");
    columns.emplace_back("np_events", std::to_string(point.Np.Events));
    columns.emplace_back("np_bits_per_event", bitsPerEvent(point.Np));
    // Extrapolated from the fitted tails and walls (TailFit.h), with the tail fractions the
    // fits at the instant covered.
    const TExtrapolation extrapolated = Extrapolate(FitTails(point.Statistics));
    // A negative decimal count selects ShortestText; otherwise the value gets that many decimals.
    // An absent value is an empty column.
    const auto optional = [](const std::optional<double>& value, int decimals) {
        return value ? (decimals < 0 ? Figure(*value) : FixedFigure(*value, decimals)) : std::string();
    };
    columns.emplace_back("extrapolated_slicer_rate", optional(extrapolated.SlicerRate, -1));
    // The fitted span is written only with a fitted rate, so both are empty together.
    columns.emplace_back("extrapolated_fitted_from",
                         extrapolated.SlicerRate ? Figure(extrapolated.FittedFrom) : std::string());
    columns.emplace_back("extrapolated_fitted_to", extrapolated.SlicerRate ? Figure(extrapolated.FittedTo) : std::string());
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        columns.emplace_back(std::string("extrapolated_height_1e-9_") + EyeName(eye),
                             optional(extrapolated.HeightAt1e9[static_cast<std::size_t>(eye)], 4));
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        columns.emplace_back(std::string("extrapolated_height_1e-12_") + EyeName(eye),
                             optional(extrapolated.HeightAt1e12[static_cast<std::size_t>(eye)], 4));
    columns.emplace_back("extrapolated_eye_width_1e-9_ui", optional(extrapolated.WidthAt1e9, 3));
    columns.emplace_back("extrapolated_eye_width_1e-12_ui", optional(extrapolated.WidthAt1e12, 3));
    // Without info the table ends here, before the replica, version and totals columns
    // MergeSweepTables requires, so only SweepTable's output can be merged.
    if (!info)
        return columns;
    columns.emplace_back("replica", ReplicasText(point.Replicas));
    columns.emplace_back("complete", point.Complete ? "true" : "false");
    columns.emplace_back("seed", std::to_string(info->Seed));
    columns.emplace_back("bits_asked", std::to_string(info->Limits.Bits));
    columns.emplace_back("errors_asked", info->Limits.Errors ? std::to_string(*info->Limits.Errors) : "");
    columns.emplace_back("sweep", SweepRangeText(info->Range));
    columns.emplace_back("replicas", ReplicaRangeText(info->Replicas));
    columns.emplace_back("version", info->Version);
    // The raw per-level totals, from which MergeSweepTables rebuilds the statistics with
    // TEyeStatistics::FromTotals; the figures above are not read back.
    for (int level = -2; level <= 2; ++level) {
        const TLevelStatistics& stats = point.Statistics.Level(level);
        const std::string name = "level_" + SignedName(level);
        columns.emplace_back(name + "_count", std::to_string(stats.Count));
        columns.emplace_back(name + "_sum", ShortestText(stats.Sum));
        columns.emplace_back(name + "_sum_squares", ShortestText(stats.SumOfSquares));
    }
    for (int phase = -PhaseReach; phase <= PhaseReach; ++phase)
        columns.emplace_back("slicer_errors_phase_" + SignedName(phase), std::to_string(point.Statistics.ErrorsAt(phase)));
    // What the Viterbi interval of pooled rows is made from, beside the events above.
    columns.emplace_back("viterbi_event_squares", std::to_string(point.Viterbi.EventSquares));
    columns.emplace_back("np_event_squares", std::to_string(point.Np.EventSquares));
    // What the tails are fitted to: per eye the samples that strayed each step towards its
    // other level, and the slicer's errors at the phases between the samples with the
    // cycles that measured them.
    const TTailCounts& tails = point.Statistics.Tails();
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        for (int step = 1; step <= TTailCounts::Steps; ++step)
            columns.emplace_back(TailColumn(eye, step), std::to_string(tails.Excursions(eye, step)));
    columns.emplace_back("fine_phase_cycles", std::to_string(tails.Cycles()));
    for (int between = 0; between < BetweenPhases; ++between)
        columns.emplace_back(BetweenColumn(between), std::to_string(tails.BetweenErrors(between)));
    // What the SNR is the ratio of, for the channel's kind, without the commas a CSV
    // column cannot hold.
    std::string reference = ChannelKindRow(s.Kind).SnrReference;
    // RowsOfTable splits CSV cells at every comma without quoting, so no cell may hold one.
    std::replace(reference.begin(), reference.end(), ',', ';');
    columns.emplace_back("snr_reference", reference);
    return columns;
}

} // namespace

namespace {

bool TextColumn(const std::string& name)
{
    // The columns JSON writes as strings; every other column is written bare, so "complete" comes
    // out as true or false.
    for (const char* text : {"channel", "replica", "sweep", "replicas", "version", "snr_reference"})
        if (name == text)
            return true;
    return false;
}

// An object of the row's columns: numbers as numbers, names and replicas as strings,
// whether complete as true or false, an empty column as null.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& columns)
{
    std::string json = "{";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& [name, text] = columns[c];
        // An empty text column is written as "", an empty numeric one as null; a text is written
        // as it stands, without escaping.
        json += (c ? ", \"" : "\"") + name + "\": " +
                (text.empty() && !TextColumn(name) ? std::string("null")
                 : TextColumn(name)               ? "\"" + text + "\""
                                                  : text);
    }
    return json + "}";
}

std::string Csv(const std::vector<TSweepPoint>& points, const TSweepInfo* info)
{
    std::string csv;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto columns = Columns(points[i], info);
        // The heading is written once, from the first point; no points give an empty text.
        if (i == 0) {
            for (std::size_t c = 0; c < columns.size(); ++c)
                csv += (c ? "," : "") + columns[c].first;
            csv += '\n';
        }
        for (std::size_t c = 0; c < columns.size(); ++c)
            csv += (c ? "," : "") + columns[c].second;
        csv += '\n';
    }
    return csv;
}

std::string Json(const std::vector<TSweepPoint>& points, const TSweepInfo* info)
{
    std::string json = "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        json += i ? ",\n {" : "\n {";
        // The prefix already opened the object with " {", so substr(1) drops JsonObject's own
        // brace. Example: two points give "[\n {...},\n {...}\n]\n".
        json += JsonObject(Columns(points[i], info)).substr(1);
    }
    // An empty array is written as "[]" on one line.
    json += points.empty() ? "]\n" : "\n]\n";
    return json;
}

} // namespace

std::string SweepCsv(const std::vector<TSweepPoint>& points)
{
    return Csv(points, nullptr);
}

std::string SweepJson(const std::vector<TSweepPoint>& points)
{
    return Json(points, nullptr);
}

std::string SweepRangeText(const TSweepRange& range)
{
    return std::string(AxisRowOf(range.Axis).Name) + "=" + ShortestText(range.From) + ":" + ShortestText(range.To) +
           ":" + ShortestText(range.Step);
}

std::string SweepTable(const std::vector<TSweepPoint>& points, const TSweepInfo& info, TSweepFormat format)
{
    if (format == TSweepFormat::Csv)
        return Csv(points, &info);
    if (format == TSweepFormat::Json)
        return Json(points, &info);
    // The third format, JSON lines: one object per line, with no enclosing array.
    std::string lines;
    for (const TSweepPoint& point : points)
        lines += JsonObject(Columns(point, &info)) + "\n";
    return lines;
}

namespace {

using TRow = std::vector<std::pair<std::string, std::string>>;

// A table's rows as names and texts: a JSON null, or an empty CSV column, as an empty text.
// Reads what SweepTable writes, not JSON at large: flat objects of plain strings, numbers,
// true, false and null.
std::optional<std::vector<TRow>> RowsOfTable(const std::string& text)
{
    std::vector<TRow> rows;
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    // Whitespace alone is a table with no rows, not a failure.
    if (start == std::string::npos)
        return rows;
    // The first visible character picks the format: '[' or '{' is JSON or JSON lines, anything
    // else is CSV.
    if (text[start] != '[' && text[start] != '{') {
        std::vector<std::string> heading;
        std::size_t line = 0;
        // A text ending in '\n' stops once at passes its end, so no empty row follows the last
        // line.
        for (std::size_t at = 0; at < text.size(); ++line) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::vector<std::string> cells;
            for (std::size_t cell = at;;) {
                // The cell ends at the next comma or at the end of the line, whichever comes
                // first; the last cell of a line runs to the line's end.
                const std::size_t comma = std::min(text.find(',', cell), end);
                cells.push_back(text.substr(cell, comma - cell));
                if (comma == end)
                    break;
                cell = comma + 1;
            }
            at = end + 1;
            if (line == 0) {
                heading = cells;
                continue;
            }
            // Tables joined under the first one's heading may repeat it.
            if (cells == heading || (cells.size() == 1 && cells[0].empty()))
                continue;
            // A row with more or fewer cells than the heading fails the whole table.
            if (cells.size() != heading.size())
                return std::nullopt;
            TRow row;
            for (std::size_t c = 0; c < cells.size(); ++c)
                row.emplace_back(heading[c], cells[c]);
            rows.push_back(std::move(row));
        }
        return rows;
    }
    std::size_t at = start;
    // Between objects, commas, whitespace and brackets are all skipped, so an array of objects and
    // one object per line are read alike.
    const auto skip = [&] {
        while (at < text.size() && std::string_view(" \t\r\n,[]").find(text[at]) != std::string_view::npos)
            ++at;
    };
    // Reads up to the next quote; escapes are not recognised.
    const auto quoted = [&](std::string& into) {
        if (at >= text.size() || text[at] != '"')
            return false;
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            return false;
        into = text.substr(at + 1, end - at - 1);
        at = end + 1;
        return true;
    };
    for (skip(); at < text.size(); skip()) {
        // Anything but '{' where an object should begin fails the table.
        if (text[at++] != '{')
            return std::nullopt;
        TRow row;
        for (;;) {
            // Only spaces and commas separate members, which matches what JsonObject writes on one
            // line.
            while (at < text.size() && (text[at] == ' ' || text[at] == ','))
                ++at;
            if (at < text.size() && text[at] == '}') {
                ++at;
                break;
            }
            std::string name, value;
            if (!quoted(name))
                return std::nullopt;
            while (at < text.size() && (text[at] == ' ' || text[at] == ':'))
                ++at;
            if (at < text.size() && text[at] == '"') {
                if (!quoted(value))
                    return std::nullopt;
            } else {
                // A bare value runs to the next ',' or '}' and loses trailing spaces; one with
                // neither after it fails the table. The text null becomes empty, so null and ""
                // read back the same.
                const std::size_t end = text.find_first_of(",}", at);
                if (end == std::string::npos)
                    return std::nullopt;
                value = text.substr(at, end - at);
                while (!value.empty() && value.back() == ' ')
                    value.pop_back();
                at = end;
                if (value == "null")
                    value.clear();
            }
            row.emplace_back(std::move(name), std::move(value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::string* Cell(const TRow& row, std::string_view name)
{
    // The first column of that name, or null when the row has none.
    for (const auto& [key, text] : row)
        if (key == name)
            return &text;
    return nullptr;
}

// "0:2+5" read back: the replicas in increasing order, or empty when it is no such text.
std::vector<std::uint32_t> ReplicasFromText(std::string_view text)
{
    std::vector<std::uint32_t> replicas;
    // The loop takes the last piece as well: once the final '+' is consumed, find gives npos, plus
    // becomes the text's size, and at then moves past the end.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t plus = std::min(text.find('+', at), text.size());
        std::string why;
        const std::optional<TReplicaRange> run = ParseReplicas(text.substr(at, plus - at), why);
        // Each run must start above the previous one's end, so overlapping or unordered runs such
        // as "3+1" give an empty list, which MergeSweepTables rejects.
        if (!run || (!replicas.empty() && run->First <= replicas.back()))
            return {};
        for (std::uint64_t r = run->First; r <= run->Last; ++r)
            replicas.push_back(static_cast<std::uint32_t>(r));
        at = plus + 1;
    }
    return replicas;
}

// The columns a row must agree on with every other of the sweep, the swept setting's
// apart.
const char* const SweepColumns[] = {"sweep", "seed", "replicas", "bits_asked", "errors_asked", "version",
                                    "channel", "density", "snr_db", "jitter_percent"};

} // namespace

// Stops at the first fault with Failure set and the merge filled only so far. The first row of the
// first table fixes the sweep's identity, and every later row, that one included, must agree with
// it on the SweepColumns.
TSweepMerge MergeSweepTables(const std::vector<std::pair<std::string, std::string>>& tables)
{
    TSweepMerge merge;
    std::optional<TRow> first;
    std::string firstName;
    std::vector<double> values;
    TChannelSettings base;
    // Each point's rows and the table each came from.
    std::vector<std::vector<std::pair<TSweepPoint, std::string>>> found;
    for (const auto& [name, text] : tables) {
        const std::optional<std::vector<TRow>> rows = RowsOfTable(text);
        if (!rows) {
            merge.Failure = name + " is no sweep table (CSV, JSON or JSON lines)";
            return merge;
        }
        for (std::size_t r = 0; r < rows->size(); ++r) {
            const TRow& row = (*rows)[r];
            const std::string where = name + " row " + std::to_string(r + 1);
            const auto number = [&](std::string_view column) -> std::optional<double> {
                const std::string* cell = Cell(row, column);
                return cell ? NumberFromText(*cell) : std::nullopt;
            };
            const auto whole = [&](std::string_view column) -> std::optional<std::int64_t> {
                const std::string* cell = Cell(row, column);
                return cell ? WholeNumberFromText<std::int64_t>(*cell) : std::nullopt;
            };
            // Columns only a SweepTable with info writes; a short table fails here.
            for (const char* column : {"sweep", "replica", "complete", "version", "bit_instants", "viterbi_bits"})
                if (!Cell(row, column)) {
                    merge.Failure = where + " has no " + column + " column: it was not written to be merged";
                    return merge;
                }
            if (!first) {
                first = row;
                firstName = name;
                std::string why;
                const std::optional<TSweepRange> range = ParseSweep(*Cell(row, "sweep"), why);
                const std::optional<TReplicaRange> replicas =
                    Cell(row, "replicas") ? ParseReplicas(*Cell(row, "replicas"), why) : std::nullopt;
                const auto seed = Cell(row, "seed") ? WholeNumberFromText<std::uint64_t>(*Cell(row, "seed"))
                                                    : std::nullopt;
                const auto bits = whole("bits_asked");
                const std::string* errors = Cell(row, "errors_asked");
                const TChannelKindRow* kind = Cell(row, "channel") ? ChannelKindNamed(*Cell(row, "channel")) : nullptr;
                // errors_asked may be empty but must be present; an empty one leaves the merge
                // without an error limit.
                if (!range || !replicas || !seed || !bits || !errors || !kind) {
                    merge.Failure = where + " does not say its sweep, replicas, seed, limits and channel";
                    return merge;
                }
                merge.Info = {*range, *seed, *replicas, {*bits, std::nullopt}, *Cell(row, "version")};
                if (!errors->empty())
                    merge.Info.Limits.Errors = WholeNumberFromText<std::int64_t>(*errors);
                // The grid of the first row's sweep; found holds one list of rows per grid value,
                // in the same order.
                values = SweepValues(*range);
                found.resize(values.size());
                base.Kind = kind->Kind;
                // The base settings come from the first row. An empty density keeps the default,
                // an empty SNR stays unset, and an empty jitter is 0.
                base.Density = number("density").value_or(base.Density);
                base.SnrDb = number("snr_db");
                base.JitterPercent = number("jitter_percent").value_or(0);
            }
            // The swept setting's own column is skipped, since it is the one thing rows of
            // different points differ in. A column missing from either row counts as a
            // disagreement.
            for (const char* column : SweepColumns) {
                if (column == std::string_view(AxisRowOf(merge.Info.Range.Axis).Column))
                    continue;
                const std::string* mine = Cell(row, column);
                const std::string* theirs = Cell(*first, column);
                if (!mine || !theirs || *mine != *theirs) {
                    merge.Failure = where + " is of another sweep than " + firstName + " row 1: its " + column +
                                    " is \"" + (mine ? *mine : "") + "\", not \"" + (theirs ? *theirs : "") + "\"";
                    return merge;
                }
            }
            const std::optional<double> value = number(AxisRowOf(merge.Info.Range.Axis).Column);
            // A missing or unreadable value becomes NaN, which equals no grid value, so point is
            // end. An off-grid value ends there too; both then fail below as not whole rows.
            const auto point = std::find(values.begin(), values.end(), value.value_or(NAN));
            TSweepPoint measured;
            measured.Replicas = ReplicasFromText(*Cell(row, "replica"));
            std::array<TLevelStatistics, TEyeStatistics::Levels> levels{};
            std::array<std::int64_t, Phases> errorsAt{};
            // Each group of totals is read only while everything before it parsed, so counted ends
            // false at the first missing or unreadable total.
            bool counted = point != values.end() && !measured.Replicas.empty();
            for (int level = -2; level <= 2 && counted; ++level) {
                const std::string prefix = "level_" + SignedName(level);
                TLevelStatistics& stats = levels[static_cast<std::size_t>(level + 2)];
                const auto count = whole(prefix + "_count");
                const auto sum = number(prefix + "_sum");
                const auto squares = number(prefix + "_sum_squares");
                counted = count && sum && squares;
                if (counted)
                    stats = {*count, *sum, *squares, 0, 0};
            }
            for (int phase = -PhaseReach; phase <= PhaseReach && counted; ++phase) {
                const auto errors = whole("slicer_errors_phase_" + SignedName(phase));
                counted = errors.has_value();
                errorsAt[static_cast<std::size_t>(phase + PhaseReach)] = errors.value_or(0);
            }
            // Tables from before the tails were counted have none: their points have no
            // fit and their widths the samples' phases alone.
            std::array<std::int64_t, TTailCounts::Eyes * TTailCounts::Steps> excursions{};
            std::array<std::int64_t, BetweenPhases> betweenErrors{};
            std::int64_t cycles = 0;
            // When fine_phase_cycles is absent, the tails stay zero; when it is present, every
            // tail and fine-phase column must parse as well.
            if (counted && Cell(row, "fine_phase_cycles")) {
                const auto fineCycles = whole("fine_phase_cycles");
                counted = fineCycles.has_value();
                cycles = fineCycles.value_or(0);
                for (int eye = 0; eye < TEyeStatistics::Eyes && counted; ++eye)
                    for (int step = 1; step <= TTailCounts::Steps && counted; ++step) {
                        const auto count = whole(TailColumn(eye, step));
                        counted = count.has_value();
                        excursions[static_cast<std::size_t>(eye * TTailCounts::Steps + step - 1)] = count.value_or(0);
                    }
                for (int between = 0; between < BetweenPhases && counted; ++between) {
                    const auto errors = whole(BetweenColumn(between));
                    counted = errors.has_value();
                    betweenErrors[static_cast<std::size_t>(between)] = errors.value_or(0);
                }
            }
            const auto viterbiBits = whole("viterbi_bits");
            const auto viterbiErrors = whole("viterbi_errors");
            const auto viterbiEvents = whole("viterbi_events");
            const auto viterbiEventSquares = whole("viterbi_event_squares");
            const auto npBits = whole("np_bits");
            const auto npErrors = whole("np_errors");
            const auto npEvents = whole("np_events");
            const auto npEventSquares = whole("np_event_squares");
            const std::string* complete = Cell(row, "complete");
            // Rebuilds the statistics from the totals, then checks them against the row's own
            // bit_instants and slicer_errors. A row whose totals disagree with its figures fails,
            // as does one whose counts are missing, since an empty optional compares unequal.
            if (counted)
                measured.Statistics = TEyeStatistics::FromTotals(
                    levels, errorsAt, TTailCounts::FromTotals(excursions, betweenErrors, cycles));
            if (!counted || !viterbiBits || !viterbiErrors || !viterbiEvents || !viterbiEventSquares || !npBits || !npErrors || !npEvents || !npEventSquares || (*complete != "true" && *complete != "false") ||
                measured.Statistics.Instants() != whole("bit_instants") ||
                measured.Statistics.Errors() != whole("slicer_errors")) {
                merge.Failure = where + " is not a whole row of the sweep's points and counts";
                return merge;
            }
            // Each replica a row holds must lie within the sweep's replica range.
            for (const std::uint32_t replica : measured.Replicas)
                if (replica < merge.Info.Replicas.First || replica > merge.Info.Replicas.Last) {
                    merge.Failure = where + " holds replica " + std::to_string(replica) + ", not among the sweep's " +
                                    ReplicaRangeText(merge.Info.Replicas);
                    return merge;
                }
            measured.Settings = SettingsAt(base, merge.Info.Range.Axis, *value);
            measured.Viterbi = {*viterbiBits, *viterbiErrors, *viterbiEvents, *viterbiEventSquares};
            measured.Np = {*npBits, *npErrors, *npEvents, *npEventSquares};
            measured.PredictedSlicerRate = number("predicted_slicer_rate").value_or(NAN);
            measured.Complete = *complete == "true";
            // The row goes to its point's list, with its table and row number for the messages
            // below.
            found[static_cast<std::size_t>(point - values.begin())].emplace_back(std::move(measured), where);
        }
    }
    if (!first) {
        merge.Failure = "the tables hold no rows";
        return merge;
    }
    const TAxisRow* axis = &AxisRowOf(merge.Info.Range.Axis);
    // Rows are sorted by first replica and walked with next, the lowest replica no row has taken
    // yet. Example: range 0:3, rows {0, 1} and {3}: next becomes 2, then the second row reports 2
    // missing and moves next to 4.
    for (std::size_t p = 0; p < found.size(); ++p) {
        auto& rows = found[p];
        std::stable_sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.first.Replicas[0] < b.first.Replicas[0]; });
        std::vector<std::uint32_t> missing;
        std::uint64_t next = merge.Info.Replicas.First;
        for (const auto& [row, where] : rows) {
            for (; next < row.Replicas[0]; ++next)
                missing.push_back(static_cast<std::uint32_t>(next));
            // A row whose first replica is below next repeats one an earlier row held; each row's
            // own list is already increasing by ReplicasFromText.
            if (row.Replicas[0] < next) {
                merge.Failure = where + " holds replica " + std::to_string(row.Replicas[0]) + " of " + axis->Name +
                                " " + ShortestText(values[p]) + ", which another row holds too";
                return merge;
            }
            next = row.Replicas.back() + std::uint64_t{1};
        }
        for (; next <= merge.Info.Replicas.Last; ++next)
            missing.push_back(static_cast<std::uint32_t>(next));
        if (!missing.empty())
            merge.Missing.push_back(std::string(axis->Name) + " " + ShortestText(values[p]) + ": replica " +
                                    ReplicasText(missing) + " missing");
        // A point with no rows is only listed as missing and gets no entry in Points.
        if (rows.empty())
            continue;
        // The first row's settings and predicted rate stand for the pooled point.
        TSweepPoint pooled = rows[0].first;
        for (std::size_t r = 1; r < rows.size(); ++r)
            PoolPoint(pooled, rows[r].first);
        // A point whose pooled replicas are fewer than the sweep's range is incomplete, even if
        // each row was complete.
        if (pooled.Replicas.size() != merge.Info.Replicas.Count())
            pooled.Complete = false;
        merge.Points.push_back(std::move(pooled));
    }
    return merge;
}
