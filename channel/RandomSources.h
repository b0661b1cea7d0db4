#pragma once

// The channel's two random sources: the generator whose draws place the transitions and
// pick the run loop's windows, and the one that draws noise and jitter.

#include <cstdint>
#include <optional>

// Linear congruential generator with a 32-bit state. A fresh generator holds state 1.
// Seed() discards one draw so that a seeded sequence begins exactly where the program's
// own start-up sequence begins.
class TRandomGen {
public:
    constexpr TRandomGen() = default;

    void Seed(std::uint32_t value);
    // Returns 0..32767.
    int Next();

private:
    std::uint32_t State = 1;
};

// Source of the noise and the jitter, apart from the transitions' generator so that
// turning them on leaves every transition and every window of the run loop where it
// was. SplitMix64 with Box-Muller on top: both are a few lines of integer and libm
// arithmetic, so a seed gives the same values with any standard library, which
// std::normal_distribution does not promise.
class TNoiseGen {
public:
    constexpr TNoiseGen() = default;
    explicit constexpr TNoiseGen(std::uint64_t seed) : State(seed) {}

    // Starts the sequence anew from value, dropping a held second normal value.
    void Seed(std::uint64_t value);
    std::uint64_t Next();
    // Standard normal: mean 0, standard deviation 1.
    double Normal();

private:
    std::uint64_t State = 0;
    std::optional<double> Held;
};

// The noise generator's seed at start-up.
inline constexpr std::uint64_t NoiseGenStartupSeed = 0x45505234u; // "EPR4"
