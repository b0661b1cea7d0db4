#include "ChannelModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

float Pulse[PulseLength];
float Wave[WaveLength];

TRandomGen RandomGen;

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
    TStartupSeed() { RandomGen.Seed(1); }
};
const TStartupSeed StartupSeed;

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
// loop that follows fixed by the start-up sequence.
void SynthWave()
{
    std::fill(std::begin(Wave), std::end(Wave), 0.0f);
    float polarity = -1.0f;
    for (int p = 0; p < TransitionCells * SamplesPerBit; p += SamplesPerBit) {
        if (RandomGen.Next() % 2 != 0)
            continue;
        polarity = -polarity;
        for (int j = 0; j < PulseLength; ++j)
            Wave[p + j] += polarity * Pulse[j];
    }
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
