// EPR4 read-channel model: the sampled transition response, the pseudo-random
// transition source, the synthesised readback waveform and the mapping of a
// sample value to a picture row; the channel's settings (ideal EPR4 or an
// equalised Lorentzian head, noise, jitter) and the eye figures measured on
// the waveform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Ten samples per bit period; the response spans 20 bit periods and the
// waveform 800, of which the first 780 cells can start a full response.
inline constexpr int SamplesPerBit = 10;
inline constexpr int PulseLength = 200;
inline constexpr int WaveLength = 8000;
inline constexpr int TransitionCells = (WaveLength - PulseLength) / SamplesPerBit;

// Transition response: bit-rate samples 1, 2, 1 at indices 95, 105, 115.
extern float Pulse[PulseLength];
// Readback waveform; cell n starts at sample 10 n.
extern float Wave[WaveLength];
// The transition SynthWave wrote at each cell: +1, -1 or 0. The ideal EPR4
// level at bit instant 10 n + 5 is t[n - 9] + 2 t[n - 10] + t[n - 11].
extern std::int8_t Transitions[TransitionCells];
// How late, in bit periods, SynthWave wrote the transition of each cell (0
// without jitter, and for cells without a transition).
extern double TransitionDelays[TransitionCells];

// Linear congruential generator with a 32-bit state. A fresh generator holds
// state 1. Seed() discards one draw so that a seeded sequence begins exactly
// where the program's own start-up sequence begins.
class TRandomGen {
public:
    constexpr TRandomGen() = default;

    void Seed(std::uint32_t value);
    // Returns 0..32767.
    int Next();

private:
    std::uint32_t State = 1;
};

// One process-wide instance rather than one per thread: the GUI thread is the
// only one that ever draws from it, so there is nothing to share or guard.
// It is seeded with 1 before main() runs; nothing reseeds it in the program.
extern TRandomGen RandomGen;

// Source of the noise and the jitter, apart from RandomGen so that turning
// them on leaves every transition and every window of the run loop where it
// was. SplitMix64 with Box-Muller on top: both are a few lines of integer and
// libm arithmetic, so a seed gives the same values with any standard library,
// which std::normal_distribution does not promise.
class TNoiseGen {
public:
    constexpr TNoiseGen() = default;

    // Starts the sequence anew from value, dropping a held second normal value.
    void Seed(std::uint64_t value);
    std::uint64_t Next();
    // Standard normal: mean 0, standard deviation 1.
    double Normal();

private:
    std::uint64_t State = 0;
    std::optional<double> Held;
};

// Seeded with NoiseGenStartupSeed before main() runs, like RandomGen.
inline constexpr std::uint64_t NoiseGenStartupSeed = 0x45505234u; // "EPR4"
extern TNoiseGen NoiseGen;

enum class TChannelKind { IdealEpr4, Lorentzian };
struct TChannelSettings {
    TChannelKind Channel = TChannelKind::IdealEpr4;
    double Density = 2.5;            // PW50/T, Lorentzian only: 1.0 to 3.5 in steps of 0.1
    std::optional<double> SnrDb;     // noise off when empty; else 10 to 40 dB
    double JitterPercent = 0;        // 0 = off; else 1 to 20 % of a bit period
    bool operator==(const TChannelSettings&) const = default;
};
// Ranges, for the window and the command line.
inline constexpr double MinDensity = 1.0, MaxDensity = 3.5, MinSnrDb = 10, MaxSnrDb = 40, MinJitterPercent = 1,
                        MaxJitterPercent = 20;

// The settings SynthWave uses. Changing them rebuilds Pulse for the channel chosen
// (BuildPulse() itself for the ideal channel, so its table is the same whatever
// was chosen before). A value outside its range throws std::out_of_range and
// changes nothing.
const TChannelSettings& ChannelSettings();
void SetChannelSettings(const TChannelSettings& settings);
// e.g. "Lorentzian PW50/T 2.5, SNR 25 dB, jitter 5 %"; the default reads "Ideal EPR4, no noise, no jitter".
std::string DescribeChannel(const TChannelSettings& settings);

// The Lorentzian head's transition response g(t) = 1 / (1 + (2 t / D)^2), t in
// bit periods, peak 1.
double HeadResponse(double t, double density);

// The T-spaced equaliser that shapes the Lorentzian head's response into EPR4:
// least squares over the bit instants k = -40..40 against 1, 2, 1 at k = -1, 0, 1.
inline constexpr int EqualiserReach = 10;
inline constexpr int EqualiserTapCount = 2 * EqualiserReach + 1;
struct TEqualiser {
    std::array<double, EqualiserTapCount> Taps; // f[-10..10], index m + 10
    double NoiseGain;                           // sqrt(sum f^2): white noise in, its deviation out
    double Residual;                            // sqrt of the least sum of squares left
};
TEqualiser DesignEqualiser(double density);
// The equaliser for the Lorentzian channel at the present settings' density.
const TEqualiser& Equaliser();

// The present channel's response to a transition written delay bit periods
// late, at the table's instants: entry j is h((j - 105) / 10 - delay). Worked
// out from h itself, so delays of a fraction of a sample move it smoothly.
std::array<double, PulseLength> DelayedResponse(double delay);

// Figures measured on the present Wave at its 701 bit instants 205, 215, ..., 7205,
// each against the level the ideal EPR4 channel gives for the same transitions (-2..+2).
struct TEyeFigures {
    double RmsDeviation;                       // root mean square of sample minus ideal level
    std::array<std::optional<double>, 4> Eye;  // crosses +1.5, +0.5, -0.5, -1.5, in that order: smallest sample of the upper level minus largest sample of the lower level; empty if a level does not occur
    int DecisionErrors;                        // samples that the nearest level (thresholds +-0.5, +-1.5) misjudges
    int Instants;                              // 701
};
TEyeFigures MeasureEye();

void BuildPulse();
void SynthWave();
int SampleRow(float v);
