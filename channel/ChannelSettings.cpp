/*
 * Holds the tables of channel kinds and trace sources, looks their rows up by kind or by command
 * name, checks settings against their ranges and tenths, and turns settings into descriptions.
 * Each kind's row carries function pointers that name the channel and make its response. TChannel
 * and DescribeChannel reach a kind only through ChannelKindRow, which throws for a kind missing
 * from the table. Lookups by name return null instead, so the caller reports an unknown name.
 */
#include "ChannelSettings.h"

#include "IdealResponse.h"
#include "LorentzianResponse.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Rows in the order ChannelKinds gives them; each lambda captures nothing, so it converts to the
// row's plain function pointer.
const TChannelKindRow Kinds[] = {
    {TChannelKind::IdealEpr4, "Ideal EPR4", "ideal", false, "peak 2 / sigma at the detector",
     [](const TChannelSettings&) { return std::string("Ideal EPR4"); },
     [](const TChannelSettings&) -> std::shared_ptr<const TChannelResponse> {
         return std::make_shared<TIdealResponse>();
     }},
    {TChannelKind::Lorentzian, "Lorentzian, equalised to EPR4", "lorentzian", true,
     "peak / sigma at the head, Nyquist-band noise",
     [](const TChannelSettings& settings) {
         std::string density = ShortestText(settings.Density);
         // When the shortest text has no point, e.g. "3", ".0" is added so the name reads
         // "Lorentzian PW50/T 3.0".
         if (density.find('.') == std::string::npos)
             density += ".0";
         return "Lorentzian PW50/T " + density;
     },
     [](const TChannelSettings& settings) -> std::shared_ptr<const TChannelResponse> {
         return std::make_shared<TLorentzianResponse>(settings.Density);
     }},
};

const TSourceRow SourceRows[] = {
    {TSourceKind::Run, "Run: one waveform, random windows", "run", ""},
    {TSourceKind::Stream, "Stream: fresh bits, noise and jitter", "stream", ", stream"},
};

// The first matching row, or null; taking the array by reference lets N and std::end come from its
// type.
template <typename Row, std::size_t N, typename Matches>
const Row* FindRow(const Row (&rows)[N], Matches matches)
{
    const auto row = std::find_if(std::begin(rows), std::end(rows), matches);
    return row == std::end(rows) ? nullptr : row;
}

void RequireWithin(double value, double low, double high, const char* what)
{
    // Written so that NaN fails too.
    if (!(value >= low && value <= high))
        throw std::out_of_range(std::string(what) + " out of range");
}

} // namespace

bool InSettingSteps(double value)
{
    // The tolerance scales with the quotient so division error passes: 1.2 / 0.1 lands a hair off
    // 12 and counts, while 1.25 gives 12.5 and fails.
    const double steps = value / SettingStep;
    return std::isfinite(steps) && std::abs(steps - std::round(steps)) <= 1e-9 * std::max(1.0, std::abs(steps));
}

static_assert(SettingStep == 0.1, "the settings move in tenths");

double ToSettingStep(double value)
{
    // Tenths divided out rather than steps multiplied in: 12 * 0.1 is not 1.2.
    return std::round(value * 10) / 10;
}

std::optional<double> SettingWithin(double value, double low, double high)
{
    // NaN fails the negated range test before the step check is reached.
    if (!(value >= low && value <= high) || !InSettingSteps(value))
        return std::nullopt;
    return ToSettingStep(value);
}

void ValidateChannelSettings(const TChannelSettings& settings)
{
    // Density is checked for every kind, the ideal one included, though only the Lorentzian uses
    // it.
    RequireWithin(settings.Density, MinDensity, MaxDensity, "density");
    if (settings.SnrDb)
        RequireWithin(*settings.SnrDb, MinSnrDb, MaxSnrDb, "SNR");
    // A jitter of 0 means off and skips the range, but any other value must lie from 1 to 20, so
    // 0.5 throws.
    if (settings.JitterPercent != 0)
        RequireWithin(settings.JitterPercent, MinJitterPercent, MaxJitterPercent, "jitter");
}

std::string DescribeChannel(const TChannelSettings& settings)
{
    std::string text = ChannelKindRow(settings.Kind).Name(settings);
    text += settings.SnrDb ? ", SNR " + ShortestText(*settings.SnrDb) + " dB" : ", no noise";
    text += settings.JitterPercent != 0 ? ", jitter " + ShortestText(settings.JitterPercent) + " %" : ", no jitter";
    return text;
}

std::string DescribeSignal(const TSignalSettings& signal)
{
    // The Run's row adds an empty string, so its description is the channel's alone.
    return DescribeChannel(signal.Channel) + SourceRow(signal.Source).Described;
}

std::span<const TChannelKindRow> ChannelKinds()
{
    return Kinds;
}

const TChannelKindRow* ChannelKindNamed(std::string_view name)
{
    return FindRow(Kinds, [name](const auto& k) { return name == k.CommandName; });
}

const TChannelKindRow& ChannelKindRow(TChannelKind kind)
{
    const TChannelKindRow* row = FindRow(Kinds, [kind](const auto& k) { return k.Kind == kind; });
    if (!row)
        throw std::out_of_range("unknown kind of channel");
    return *row;
}

std::span<const TSourceRow> Sources()
{
    return SourceRows;
}

const TSourceRow* SourceNamed(std::string_view name)
{
    return FindRow(SourceRows, [name](const auto& s) { return name == s.CommandName; });
}

const TSourceRow& SourceRow(TSourceKind kind)
{
    const TSourceRow* row = FindRow(SourceRows, [kind](const auto& s) { return s.Kind == kind; });
    if (!row)
        throw std::out_of_range("unknown source");
    return *row;
}
