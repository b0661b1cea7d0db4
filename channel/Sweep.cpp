#include "Sweep.h"

#include "Channel.h"
#include "ErrorRate.h"
#include "NumberText.h"
#include "Stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

struct TAxisRow {
    TSweepAxis Axis;
    const char* Name;
    double Lowest, Highest;
    bool ZeroIsOff;
};

const TAxisRow AxisRows[] = {
    {TSweepAxis::Snr, "snr", MinSnrDb, MaxSnrDb, false},
    {TSweepAxis::Density, "density", MinDensity, MaxDensity, false},
    {TSweepAxis::Jitter, "jitter", MinJitterPercent, MaxJitterPercent, true},
};

// A value on the range's grid, rounded to the grid's own decimals so that 0.1 steps give
// 1.3, not 1.2999999999999998.
double GridValue(double from, double step, std::int64_t i)
{
    return std::round((from + step * static_cast<double>(i)) * 1e9) / 1e9;
}

// How often a point looks whether it has been cancelled, and adds to the progress.
constexpr std::int64_t CheckEvery = 4096;

} // namespace

// A point gives the same row in any range, so that a sweep split over machines or array
// jobs joins into the table one run would have written.
std::uint64_t SweepPointSeed(std::uint64_t seed, TSweepAxis axis, double value)
{
    const auto place = static_cast<std::uint64_t>(std::llround(value * 1e6)) * 4 + static_cast<std::uint64_t>(axis);
    TNoiseGen mixer(seed ^ (0x9e3779b97f4a7c15u * (place + 1)));
    return mixer.Next();
}

double GaussianTail(double x)
{
    return 0.5 * std::erfc(x / std::sqrt(2.0));
}

std::optional<TSweepRange> ParseSweep(std::string_view text, std::string& why)
{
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
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest = rest.substr(colon + 1))
        numbers.push_back(NumberFromText(rest.substr(0, colon)));
    numbers.push_back(NumberFromText(rest));
    const std::string name = "--sweep " + std::string(row->Name);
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
    if (SweepPointCount(range) > MaxSweepPoints) {
        why = name + " would measure more than " + std::to_string(MaxSweepPoints) +
              " points, the most a sweep takes; take a larger STEP";
        return std::nullopt;
    }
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
    const double count = SweepPointCount(range);
    if (!(count <= static_cast<double>(MaxSweepPoints)))
        throw std::length_error("a sweep of more than " + std::to_string(MaxSweepPoints) + " points");
    std::vector<double> values;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(count); ++i)
        values.push_back(GridValue(range.From, range.Step, i));
    return values;
}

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
                         const std::atomic<bool>& cancel, std::atomic<std::int64_t>& bitsDone)
{
    const TChannel channel(settings);
    TSweepPoint point{settings, {}, {}, 0};
    const double sigma = channel.DetectorNoiseSigma();
    point.PredictedSlicerRate = sigma > 0 ? 1.875 * GaussianTail(0.5 / sigma) : 0.0;

    TStream stream(channel, seed, 1024);
    TStreamDecisions decisions;
    decisions.Start(stream.NextWindowIndex());
    // The detector's count lags the slicer's by its decision delay, so it is looked at as
    // it stands at each instant.
    const auto enoughErrors = [&] {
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
        }
        return slicer;
    };
    std::int64_t sinceCheck = 0;
    for (std::int64_t n = 0; n < limits.Bits; ++n) {
        const std::int64_t instant = stream.NextWindowIndex();
        const float* window = stream.NextWindow();
        point.Statistics.Add(stream.LevelAt(instant), window + SamplesPerBit / 2 - PhaseReach);
        decisions.Add(stream, window[SamplesPerBit / 2]);
        ++sinceCheck;
        if (enoughErrors())
            break;
        if (sinceCheck == CheckEvery) {
            bitsDone += sinceCheck;
            sinceCheck = 0;
            if (cancel)
                break;
        }
    }
    bitsDone += sinceCheck;
    point.Viterbi = decisions.Count();
    point.Complete = point.Statistics.Instants() == limits.Bits || enoughErrors();
    return point;
}

namespace {

// A figure without a value (an eye without its levels, a rate of no trials, a deviation of
// nothing) is an empty column: a null, not "nan", in JSON.
std::string Figure(double value)
{
    return std::isfinite(value) ? ShortestText(value) : "";
}

std::string FixedFigure(double value, int decimals)
{
    return std::isfinite(value) ? FixedText(value, decimals) : "";
}

// A point's columns, in order: name and text.
std::vector<std::pair<std::string, std::string>> Columns(const TSweepPoint& point)
{
    const TChannelSettings& s = point.Settings;
    std::vector<std::pair<std::string, std::string>> columns;
    columns.emplace_back("channel", ChannelKindRow(s.Kind).CommandName);
    columns.emplace_back("density", ChannelKindRow(s.Kind).UsesDensity ? ShortestText(s.Density) : "");
    columns.emplace_back("snr_db", s.SnrDb ? ShortestText(*s.SnrDb) : "");
    columns.emplace_back("jitter_percent", ShortestText(s.JitterPercent));
    const auto instants = static_cast<std::uint64_t>(point.Statistics.Instants());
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
    rate(static_cast<std::uint64_t>(point.Viterbi.Errors), static_cast<std::uint64_t>(point.Viterbi.Bits), "viterbi",
         columns);
    // The detector's errors come in events, and its interval is that of the events.
    if (point.Viterbi.Bits > 0) {
        const TErrorRateInterval events =
            EventErrorRateInterval(static_cast<std::uint64_t>(point.Viterbi.Errors),
                                   static_cast<std::uint64_t>(point.Viterbi.Bits),
                                   static_cast<std::uint64_t>(point.Viterbi.EventSquares));
        columns[columns.size() - 2].second = Figure(events.Lower);
        columns[columns.size() - 1].second = Figure(events.Upper);
    }
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        const std::optional<TEyeOpening> opening = point.Statistics.Eye(eye);
        columns.emplace_back(std::string("q_") + EyeName(eye),
                             opening ? FixedFigure(opening->Q, 3) : "");
        columns.emplace_back(std::string("height_3sigma_") + EyeName(eye),
                             opening ? FixedFigure(opening->Height3Sigma, 4) : "");
    }
    const std::optional<double> width = point.Statistics.EyeWidthAt(1e-3);
    columns.emplace_back("eye_width_1e-3_ui", width ? FixedFigure(*width, 3) : "");
    columns.emplace_back("predicted_slicer_rate", Figure(point.PredictedSlicerRate));
    // The Viterbi detector's error events, and their mean errors.
    columns.emplace_back("viterbi_events", std::to_string(point.Viterbi.Events));
    columns.emplace_back("viterbi_bits_per_event",
                         point.Viterbi.Events ? FixedFigure(static_cast<double>(point.Viterbi.Errors) /
                                                                static_cast<double>(point.Viterbi.Events),
                                                            3)
                                              : "");
    return columns;
}

} // namespace

std::string SweepCsv(const std::vector<TSweepPoint>& points)
{
    std::string csv;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto columns = Columns(points[i]);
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

std::string SweepJson(const std::vector<TSweepPoint>& points)
{
    std::string json = "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        json += i ? ",\n {" : "\n {";
        const auto columns = Columns(points[i]);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto& [name, text] = columns[c];
            // Numbers as numbers, the channel's name as a string, an empty column as null.
            const bool number = !text.empty() && name != "channel";
            json += (c ? ", \"" : "\"") + name + "\": " +
                    (text.empty() ? std::string("null") : number ? text : "\"" + text + "\"");
        }
        json += "}";
    }
    json += points.empty() ? "]\n" : "\n]\n";
    return json;
}
