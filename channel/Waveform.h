#pragma once

// A sampled readback waveform and the transitions it was written from. Ten samples per
// bit period; a transition's response spans 20 bit periods and the waveform 800, of which
// the first 780 cells can start a full response.

#include <cstdint>
#include <span>

inline constexpr int SamplesPerBit = 10;
inline constexpr int PulseLength = 200;
inline constexpr int WaveLength = 8000;
inline constexpr int TransitionCells = (WaveLength - PulseLength) / SamplesPerBit;
// The response table's entry for the instant of the transition itself; its bit-rate
// samples 1, 2, 1 fall at entries 95, 105 and 115.
inline constexpr int ResponseCentre = 105;
// A jittered transition stays within half a bit period of its cell, so it never passes
// its neighbours.
inline constexpr double MaxTransitionDelay = 0.5;
// What a trace shows: a window of two bit periods, its samples at both ends included.
inline constexpr int WindowSamples = 2 * SamplesPerBit + 1;

// Where a synthesis writes: the samples, the transition of each cell (+1, -1 or 0) and how
// late, in bit periods, each cell's transition was written (0 without jitter, and for
// cells without one).
struct TWaveformSpan {
    std::span<float, WaveLength> Samples;
    std::span<std::int8_t, TransitionCells> Transitions;
    std::span<double, TransitionCells> Delays;
};

// The same, to read.
struct TWaveformView {
    std::span<const float, WaveLength> Samples;
    std::span<const std::int8_t, TransitionCells> Transitions;
    std::span<const double, TransitionCells> Delays;
};
