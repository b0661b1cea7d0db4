#pragma once

// What the user chooses of the channel, the ranges it may be chosen in, and the table of
// the kinds of channel: what each is called where it is chosen, and what makes it. Beside
// the channel, where its traces come from, with a table of its own.

#include "ChannelResponse.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class TChannelKind { IdealEpr4, Lorentzian };

struct TChannelSettings {
    TChannelKind Kind = TChannelKind::IdealEpr4;
    double Density = 2.5;        // PW50/T, Lorentzian only: 1.0 to 3.5 in steps of 0.1
    std::optional<double> SnrDb; // noise off when empty; else 10 to 40 dB
    double JitterPercent = 0;    // 0 = off; else 1 to 20 % of a bit period
    bool operator==(const TChannelSettings&) const = default;
};

// Where the traces come from: one waveform of 800 bit periods made at Run, whose windows
// the frames draw at random (the window's own), or an endless stream of fresh bits, noise
// and jitter, every window new and each frame going on from the last. Not a setting of the
// channel: the same channel gives either.
enum class TSourceKind { Run, Stream };

// What the Channel window chooses: the channel, and where its traces come from.
struct TSignalSettings {
    TChannelSettings Channel;
    TSourceKind Source = TSourceKind::Run;
    bool operator==(const TSignalSettings&) const = default;
};

// Ranges, for the window and the command line.
inline constexpr double MinDensity = 1.0, MaxDensity = 3.5, MinSnrDb = 10, MaxSnrDb = 40, MinJitterPercent = 1,
                        MaxJitterPercent = 20;

// Every setting moves in tenths, as the Channel window shows them: its density box steps by
// 0.1, its SNR and jitter boxes by 1 with one decimal.
inline constexpr double SettingStep = 0.1;
// Whether value is a whole number of SettingSteps (to within rounding of the decimal text).
bool InSettingSteps(double value);
// value to the nearest step, as the settings hold it: 1.2, never 1.2000000000000002.
double ToSettingStep(double value);
// value as a setting from low to high: to its step when it is within the range and a whole
// number of steps, else empty.
std::optional<double> SettingWithin(double value, double low, double high);

// Throws std::out_of_range, naming the setting, for a value outside its range.
void ValidateChannelSettings(const TChannelSettings& settings);

// e.g. "Lorentzian PW50/T 2.5, SNR 25 dB, jitter 5 %"; the default reads "Ideal EPR4, no
// noise, no jitter". Numbers are written as they were set, with a point in any locale.
std::string DescribeChannel(const TChannelSettings& settings);
// The channel's description followed by its source's: a stream's ends in ", stream".
std::string DescribeSignal(const TSignalSettings& signal);

// One kind of channel.
struct TChannelKindRow {
    TChannelKind Kind;
    const char* Caption;     // in the Channel window's list
    const char* CommandName; // the snapshot's --channel value
    bool UsesDensity;        // whether the density setting means anything to it
    const char* SnrReference; // what its SNR is the ratio of
    // The channel's name in a description, e.g. "Lorentzian PW50/T 2.5".
    std::string (*Name)(const TChannelSettings& settings);
    std::shared_ptr<const TChannelResponse> (*Make)(const TChannelSettings& settings);
};

// Every kind of channel, in the order the window lists them.
std::span<const TChannelKindRow> ChannelKinds();
const TChannelKindRow& ChannelKindRow(TChannelKind kind);
// The kind whose CommandName is name, or null.
const TChannelKindRow* ChannelKindNamed(std::string_view name);

// One source of the traces.
struct TSourceRow {
    TSourceKind Kind;
    const char* Caption;     // in the Channel window's list
    const char* CommandName; // as the snapshot's option and the remembered settings name it
    const char* Described;   // what it adds to a description: nothing for the Run's own
};

// Every source, in the order the window lists them; the first is the window's own.
std::span<const TSourceRow> Sources();
const TSourceRow& SourceRow(TSourceKind kind);
// The source whose CommandName is name, or null.
const TSourceRow* SourceNamed(std::string_view name);
