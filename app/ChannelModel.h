// EPR4 read-channel model: the sampled transition response, the pseudo-random
// transition source, the synthesised readback waveform and the mapping of a
// sample value to a picture row.
#pragma once

#include <cstdint>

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

void BuildPulse();
void SynthWave();
int SampleRow(float v);
