#include "ChannelModel.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <vector>

float Pulse[PulseLength];
float Wave[WaveLength];
std::int8_t Transitions[TransitionCells];
double TransitionDelays[TransitionCells];

TRandomGen RandomGen;
TNoiseGen NoiseGen;

namespace {

// Intermediates are carried in the widest native format (the x87 64-bit
// significand on x86) and rounded to float only at the marked points. Carrying
// them in double instead produces the same 200 response values, so the table
// does not depend on the platform's long double.
using Extended = long double;

constexpr double Pi = 3.141592653589793;
constexpr int PulseCentre = 95;

constexpr std::uint32_t GenMultiplier = 22695477u;
constexpr std::uint32_t GenIncrement = 1u;

constexpr double RowsPerUnitDouble = 80;
constexpr int ZeroRowInt = 200;

float Single(Extended value)
{
    return static_cast<float>(value);
}

// sin is taken of the float argument widened to double; its result is then
// widened without loss, so the quotients below round once, to float.
Extended SinOf(float arg)
{
    return static_cast<Extended>(std::sin(static_cast<double>(arg)));
}

// The program's draw sequence is fixed from start-up: seeding here, during
// static initialisation of this unit, puts the generator in its start-up state
// before any code that draws from it can run.
struct TStartupSeed {
    TStartupSeed()
    {
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
    }
};
const TStartupSeed StartupSeed;

// The response table's centre: entry 105 is the instant of the transition itself.
constexpr int ResponseCentre = 105;
// A jittered transition stays within half a bit period of its cell, so it never
// passes its neighbours.
constexpr double MaxDelay = 0.5;

// The instants the eye is measured at are those under the run loop's markers:
// windows start at samples 200, 210, ..., 7190, and sample 5 and 15 of each window
// are the bit instants.
constexpr int FirstMeasuredInstant = 205;
constexpr int MeasuredInstants = 701;

// Bit instants the noise is drawn for: one per cell of the waveform, at sample 10 k + 5.
constexpr int NoiseInstants = WaveLength / SamplesPerBit;
// The sinc that band-limits the noise reaches 10 bit periods either way, as far as the
// response table does; it is zero at both ends, so 99 samples each side carry it.
constexpr int NoiseKernelReach = 10 * SamplesPerBit - 1;

double Sinc(double x)
{
    return x == 0 ? 1.0 : std::sin(Pi * x) / (Pi * x);
}

// sinc((o - 99) / 10): exactly 1 at its centre and exactly 0 at the other bit instants,
// so a noise value reaches its own instant alone and the noise stays white there.
const std::array<double, 2 * NoiseKernelReach + 1>& NoiseKernel()
{
    static const auto kernel = [] {
        std::array<double, 2 * NoiseKernelReach + 1> table{};
        for (int o = -NoiseKernelReach; o <= NoiseKernelReach; ++o)
            table[o + NoiseKernelReach] = o % SamplesPerBit == 0 ? (o == 0 ? 1.0 : 0.0)
                                                                 : Sinc(static_cast<double>(o) / SamplesPerBit);
        return table;
    }();
    return kernel;
}

// sin and cos of pi (j - 105) / 10 repeat every 20 entries; phase q = (j + 15) mod 20
// holds the angle pi q / 10. The quarter turns are set exactly.
struct TPhaseTable {
    std::array<double, 2 * SamplesPerBit> Sin, Cos;
};

const TPhaseTable& Phases()
{
    static const TPhaseTable table = [] {
        TPhaseTable t{};
        for (int q = 0; q < 2 * SamplesPerBit; ++q) {
            const double angle = Pi * q / SamplesPerBit;
            t.Sin[q] = q % 10 == 0 ? 0.0 : q == 5 ? 1.0 : q == 15 ? -1.0 : std::sin(angle);
            t.Cos[q] = q % 10 == 5 ? 0.0 : q == 0 ? 1.0 : q == 10 ? -1.0 : std::cos(angle);
        }
        return t;
    }();
    return table;
}

// h(x) = sinc(x + 1) + 2 sinc(x) + sinc(x - 1) = 2 sin(pi x) / (pi x (1 - x^2)), with
// sin(pi x) for x = tau_j - delay taken apart into the tabulated sin and cos of pi tau_j
// and one sin and cos of pi delay for the whole table. Within 1e-9 of the removable
// singularities h is its limit there, 2 or 1; further out the quotient is accurate to
// far below float resolution.
void IdealDelayedResponse(double delay, double* out)
{
    const TPhaseTable& phases = Phases();
    const double cosDelay = std::cos(Pi * delay);
    const double sinDelay = std::sin(Pi * delay);
    constexpr double Near = 1e-9;
    for (int j = 0; j < PulseLength; ++j) {
        const int q = (j + 15) % (2 * SamplesPerBit);
        const double x = static_cast<double>(j - ResponseCentre) / SamplesPerBit - delay;
        if (std::abs(x) < Near) {
            out[j] = 2;
        } else if (std::abs(std::abs(x) - 1) < Near) {
            out[j] = 1;
        } else {
            const double sinPiX = phases.Sin[q] * cosDelay - phases.Cos[q] * sinDelay;
            out[j] = 2 * sinPiX / (Pi * x * (1 - x) * (1 + x));
        }
    }
}

// h(t) = sum over m of f_m g(t - m). Entry j with tap m needs g at (j - 10 m - 105) / 10
// - delay, which depends on j - 10 m alone: 400 head values serve all 21 x 200 terms.
void LorentzianDelayedResponse(const TEqualiser& equaliser, double density, double delay, double* out)
{
    constexpr int Span = PulseLength + 2 * EqualiserReach * SamplesPerBit;
    constexpr int Offset = EqualiserReach * SamplesPerBit;
    double head[Span];
    for (int u = 0; u < Span; ++u)
        head[u] = HeadResponse(static_cast<double>(u - Offset - ResponseCentre) / SamplesPerBit - delay, density);
    std::fill(out, out + PulseLength, 0.0);
    for (int m = -EqualiserReach; m <= EqualiserReach; ++m) {
        const double tap = equaliser.Taps[m + EqualiserReach];
        const double* shifted = head + Offset - SamplesPerBit * m;
        for (int j = 0; j < PulseLength; ++j)
            out[j] += tap * shifted[j];
    }
}

struct TChannelState {
    TChannelSettings Settings;
    TEqualiser Equaliser = DesignEqualiser(Settings.Density);
};

// Built on first use, so the equaliser is designed only once the program asks for it.
TChannelState& Channel()
{
    static TChannelState state;
    return state;
}

void FillDelayedResponse(const TChannelState& channel, double delay, double* out)
{
    if (channel.Settings.Channel == TChannelKind::Lorentzian)
        LorentzianDelayedResponse(channel.Equaliser, channel.Settings.Density, delay, out);
    else
        IdealDelayedResponse(delay, out);
}

// Adds the responses of the transitions at the given cells to Wave, in cell order;
// successive ones alternate in sign, the first positive. Without jitter each adds the
// Pulse table; with it, each adds the response delayed by its own draw, limited to half
// a bit period.
void AddTransitions(const TChannelState& channel, const int* cells, int count)
{
    const double jitter = channel.Settings.JitterPercent / 100;
    double response[PulseLength];
    for (int i = 0; i < count; ++i) {
        const float polarity = i % 2 == 0 ? 1.0f : -1.0f;
        float* out = Wave + SamplesPerBit * cells[i];
        if (jitter == 0) {
            for (int j = 0; j < PulseLength; ++j)
                out[j] += polarity * Pulse[j];
            continue;
        }
        const double delay = std::clamp(jitter * NoiseGen.Normal(), -MaxDelay, MaxDelay);
        TransitionDelays[cells[i]] = delay;
        FillDelayedResponse(channel, delay, response);
        for (int j = 0; j < PulseLength; ++j)
            out[j] += polarity * static_cast<float>(response[j]);
    }
}

// Noise values white at the bit instants, band-limited between them by the sinc kernel.
// The ideal channel's noise is drawn at the detector relative to the response's peak of
// 2; the Lorentzian channel's at the head, relative to its peak of 1, and then filtered
// by the equaliser like the signal, which colours it and scales it by the noise gain.
void AddNoise(const TChannelState& channel, double snrDb)
{
    const double amplitude = std::pow(10.0, -snrDb / 20);
    std::vector<double> atInstants(NoiseInstants);
    if (channel.Settings.Channel == TChannelKind::Lorentzian) {
        // The head's noise reaches 10 bit instants beyond each end through the taps.
        std::vector<double> head(NoiseInstants + 2 * EqualiserReach);
        for (double& n : head)
            n = amplitude * NoiseGen.Normal();
        for (int k = 0; k < NoiseInstants; ++k) {
            double sum = 0;
            for (int m = -EqualiserReach; m <= EqualiserReach; ++m)
                sum += channel.Equaliser.Taps[m + EqualiserReach] * head[k - m + EqualiserReach];
            atInstants[k] = sum;
        }
    } else {
        for (double& n : atInstants)
            n = 2 * amplitude * NoiseGen.Normal();
    }

    const auto& kernel = NoiseKernel();
    std::vector<double> noise(WaveLength, 0.0);
    for (int k = 0; k < NoiseInstants; ++k) {
        const int centre = SamplesPerBit * k + SamplesPerBit / 2;
        const int first = std::max(0, centre - NoiseKernelReach);
        const int last = std::min(WaveLength - 1, centre + NoiseKernelReach);
        for (int s = first; s <= last; ++s)
            noise[s] += atInstants[k] * kernel[s - centre + NoiseKernelReach];
    }
    for (int s = 0; s < WaveLength; ++s)
        Wave[s] = static_cast<float>(Wave[s] + noise[s]);
}

void RequireWithin(double value, double low, double high, const char* what)
{
    // Written so that NaN fails too.
    if (!(value >= low && value <= high))
        throw std::out_of_range(std::string(what) + " out of range");
}

// Up to two decimals, without trailing zeros: 25, 12.5, 7.25.
std::string Decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out;
}

} // namespace

void TRandomGen::Seed(std::uint32_t value)
{
    State = value;
    Next();
}

int TRandomGen::Next()
{
    // Unsigned arithmetic wraps, which is exactly the modulo 2^32 step.
    State = State * GenMultiplier + GenIncrement;
    return static_cast<int>((State >> 16) & 0x7FFFu);
}

void TNoiseGen::Seed(std::uint64_t value)
{
    State = value;
    Held.reset();
}

// SplitMix64.
std::uint64_t TNoiseGen::Next()
{
    State += 0x9e3779b97f4a7c15u;
    std::uint64_t z = State;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Box-Muller: two uniform values give two independent normal ones; the second is held
// for the next call. The first uniform value lies in (0, 1], so its logarithm is finite.
double TNoiseGen::Normal()
{
    if (Held) {
        const double value = *Held;
        Held.reset();
        return value;
    }
    constexpr double Unit = 0x1p-53;
    const double u1 = static_cast<double>((Next() >> 11) + 1) * Unit;
    const double u2 = static_cast<double>(Next() >> 11) * Unit;
    const double radius = std::sqrt(-2 * std::log(u1));
    const double angle = 2 * Pi * u2;
    Held = radius * std::sin(angle);
    return radius * std::cos(angle);
}

const TChannelSettings& ChannelSettings()
{
    return Channel().Settings;
}

void SetChannelSettings(const TChannelSettings& settings)
{
    RequireWithin(settings.Density, MinDensity, MaxDensity, "density");
    if (settings.SnrDb)
        RequireWithin(*settings.SnrDb, MinSnrDb, MaxSnrDb, "SNR");
    if (settings.JitterPercent != 0)
        RequireWithin(settings.JitterPercent, MinJitterPercent, MaxJitterPercent, "jitter");

    TChannelState& channel = Channel();
    if (settings.Density != channel.Settings.Density)
        channel.Equaliser = DesignEqualiser(settings.Density);
    channel.Settings = settings;
    if (settings.Channel == TChannelKind::Lorentzian) {
        double response[PulseLength];
        FillDelayedResponse(channel, 0, response);
        std::transform(response, response + PulseLength, Pulse, [](double h) { return static_cast<float>(h); });
    } else {
        BuildPulse();
    }
}

std::string DescribeChannel(const TChannelSettings& settings)
{
    std::string text;
    if (settings.Channel == TChannelKind::Lorentzian) {
        char density[32];
        std::snprintf(density, sizeof density, "%.1f", settings.Density);
        text = std::string("Lorentzian PW50/T ") + density;
    } else {
        text = "Ideal EPR4";
    }
    text += settings.SnrDb ? ", SNR " + Decimal(*settings.SnrDb) + " dB" : ", no noise";
    text += settings.JitterPercent != 0 ? ", jitter " + Decimal(settings.JitterPercent) + " %" : ", no jitter";
    return text;
}

double HeadResponse(double t, double density)
{
    const double x = 2 * t / density;
    return 1 / (1 + x * x);
}

// Least squares over the 81 bit instants for 21 taps, by a rank-revealing QR
// decomposition: the head's samples at high density make the columns nearly
// dependent, which normal equations would square.
TEqualiser DesignEqualiser(double density)
{
    constexpr int TargetReach = 40;
    constexpr int Instants = 2 * TargetReach + 1;
    Eigen::MatrixXd head(Instants, EqualiserTapCount);
    Eigen::VectorXd target = Eigen::VectorXd::Zero(Instants);
    for (int k = -TargetReach; k <= TargetReach; ++k)
        for (int m = -EqualiserReach; m <= EqualiserReach; ++m)
            head(k + TargetReach, m + EqualiserReach) = HeadResponse(k - m, density);
    target(TargetReach - 1) = 1;
    target(TargetReach) = 2;
    target(TargetReach + 1) = 1;
    const Eigen::VectorXd taps = head.colPivHouseholderQr().solve(target);

    TEqualiser equaliser{};
    for (int i = 0; i < EqualiserTapCount; ++i)
        equaliser.Taps[i] = taps(i);
    equaliser.NoiseGain = taps.norm();
    equaliser.Residual = (head * taps - target).norm();
    return equaliser;
}

const TEqualiser& Equaliser()
{
    return Channel().Equaliser;
}

std::array<double, PulseLength> DelayedResponse(double delay)
{
    std::array<double, PulseLength> out;
    FillDelayedResponse(Channel(), delay, out.data());
    return out;
}

TEyeFigures MeasureEye()
{
    constexpr int Levels = 5; // -2..+2, index level + 2
    std::array<double, Levels> lowest{}, highest{};
    std::array<bool, Levels> seen{};
    double sumOfSquares = 0;
    int errors = 0;
    for (int i = 0; i < MeasuredInstants; ++i) {
        const int sample = FirstMeasuredInstant + SamplesPerBit * i;
        const int n = sample / SamplesPerBit;
        const int level = Transitions[n - 9] + 2 * Transitions[n - 10] + Transitions[n - 11];
        const double value = Wave[sample];
        sumOfSquares += (value - level) * (value - level);
        // Nearest level; a value exactly halfway goes to the level further from zero.
        const long decided = std::clamp(std::lround(value), -2L, 2L);
        if (decided != level)
            ++errors;
        const int slot = level + 2;
        if (!seen[slot]) {
            seen[slot] = true;
            lowest[slot] = highest[slot] = value;
        } else {
            lowest[slot] = std::min(lowest[slot], value);
            highest[slot] = std::max(highest[slot], value);
        }
    }

    TEyeFigures figures{};
    figures.RmsDeviation = std::sqrt(sumOfSquares / MeasuredInstants);
    for (int eye = 0; eye < 4; ++eye) {
        const int upper = Levels - 1 - eye;
        const int lower = upper - 1;
        if (seen[upper] && seen[lower])
            figures.Eye[eye] = lowest[upper] - highest[lower];
    }
    figures.DecisionErrors = errors;
    figures.Instants = MeasuredInstants;
    return figures;
}

// h(x) = sinc(x) + 2 sinc(x + 1) + sinc(x + 2) sampled at x = (95 - i) / 10.
// The arguments pi(x + 1) and pi(x + 2) are built by adding pi to the previous
// rounded argument rather than from x, so the bit-rate samples at 105 and 115
// land a few 1e-8 away from zero instead of on it; only the first term can hit
// the removable singularity, at i = 95.
void BuildPulse()
{
    const Extended tenth = 0.1L;
    const Extended pi = Pi;
    for (int i = 0; i < PulseLength; ++i) {
        const float x = Single(static_cast<Extended>(PulseCentre - i) * tenth);
        const float s0 = Single(pi * x);
        const float s1 = Single(s0 + pi);
        const float s2 = Single(s1 + pi);

        float entry = s0 == 0.0f ? 1.0f : Single(SinOf(s0) / s0);
        entry = s1 == 0.0f ? Single(entry + Extended{2})
                           : Single(SinOf(s1) * 2 / s1 + entry);
        entry = s2 == 0.0f ? Single(entry + Extended{1})
                           : Single(SinOf(s2) / s2 + entry);
        Pulse[i] = entry;
    }
}

// A cell carries a transition when its draw is even. Each transition reverses
// the magnetisation, so successive responses alternate in sign; the first is
// positive. Every cell draws exactly once, which keeps the draws of the run
// loop that follows fixed by the start-up sequence; jitter and noise draw from
// NoiseGen only.
//
// The draws come first and list the cells that carry a transition, without a
// branch on the draw: whether a cell carries one is a coin toss that no branch
// predictor can learn, and the responses are then added from the list.
void SynthWave()
{
    const TChannelState& channel = Channel();
    int cells[TransitionCells];
    int count = 0;
    for (int cell = 0; cell < TransitionCells; ++cell) {
        const int written = RandomGen.Next() % 2 == 0 ? 1 : 0;
        const int sign = 1 - 2 * (count % 2);
        Transitions[cell] = static_cast<std::int8_t>(written * sign);
        cells[count] = cell;
        count += written;
    }
    std::fill(std::begin(Wave), std::end(Wave), 0.0f);
    std::fill(std::begin(TransitionDelays), std::end(TransitionDelays), 0.0);
    AddTransitions(channel, cells, count);
    if (channel.Settings.SnrDb)
        AddNoise(channel, *channel.Settings.SnrDb);
}

// Truncation of the unrounded value: a sample just short of a level (the
// response's own 0.99999994 peak, for one) must fall on the row below the
// level, which rounding 80 v + 200 to float first would hide.
//
// The row is 80 v + 200 in extended precision, truncated. It is worked out
// without the x87 unit, whose conversion to int switches the rounding mode
// twice per call, at a cost the run loop notices (two rows per segment). 80 v is
// exact in double (a float's 24 bits times 5 * 16), so the truncation of
// 80 v + 200 is the floor of 80 v plus 200, or its ceiling below -200, taken in
// integers. Only one case rounds differently in extended precision: 200 plus a
// negative 80 v of at most 2^-57 rounds up to 200 itself.
int SampleRow(float v)
{
    const double scaled = RowsPerUnitDouble * static_cast<double>(v);
    if (scaled < 0 && scaled >= -0x1p-57)
        return ZeroRowInt;
    int whole = static_cast<int>(scaled); // toward zero
    if (scaled >= -ZeroRowInt) {
        if (scaled < whole)
            --whole; // floor
    } else if (scaled > whole) {
        ++whole; // ceiling
    }
    return whole + ZeroRowInt;
}
