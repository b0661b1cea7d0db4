#pragma once

// The waveform the Run draws its windows from, and the generators it draws with, under
// the names of the window's design: the waveform Wave, the generators RandomGen and
// NoiseGen, and SynthWave, which synthesises a channel into Wave. The channel itself is
// not kept here: whoever owns it passes it in.

#include "Channel.h"
#include "RandomSources.h"
#include "Waveform.h"

#include <cstdint>

// Readback waveform; cell n starts at sample 10 n.
extern float Wave[WaveLength];
// The transition SynthWave wrote at each cell: +1, -1 or 0. The ideal EPR4 level at bit
// instant 10 n + 5 is t[n - 9] + 2 t[n - 10] + t[n - 11].
extern std::int8_t Transitions[TransitionCells];
// How late, in bit periods, SynthWave wrote the transition of each cell (0 without
// jitter, and for cells without a transition).
extern double TransitionDelays[TransitionCells];

// One process-wide instance rather than one per thread: the GUI thread is the only one
// that ever draws from it, so there is nothing to share or guard. It is seeded with 1
// before main() runs; nothing reseeds it in the program.
extern TRandomGen RandomGen;
// Seeded with NoiseGenStartupSeed before main() runs, like RandomGen.
extern TNoiseGen NoiseGen;

// Wave with its transitions and delays, to read.
TWaveformView WaveView();

// A new waveform of channel into Wave, its transitions from RandomGen and its noise and
// jitter from NoiseGen.
void SynthWave(const TChannel& channel);
