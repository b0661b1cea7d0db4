#include "RandomSources.h"

#include <cmath>

namespace {

constexpr std::uint32_t GenMultiplier = 22695477u;
constexpr std::uint32_t GenIncrement = 1u;
constexpr double Pi = 3.141592653589793;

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
