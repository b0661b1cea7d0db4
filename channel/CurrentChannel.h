#pragma once

// The channel the program draws, under the names the window has always used: the
// response table Pulse, the waveform Wave and the generators. They are thin callers of
// the value types: the settings make a TChannel, and SynthWave synthesises with it into
// Wave.

#include "Channel.h"
#include "EyeMeasurement.h"
#include "RandomSources.h"
#include "Waveform.h"

#include <array>
#include <cstdint>

// Transition response: bit-rate samples 1, 2, 1 at indices 95, 105, 115.
extern float Pulse[PulseLength];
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

// The channel SynthWave uses.
const TChannel& CurrentChannel();
const TChannelSettings& ChannelSettings();
// Makes the channel anew and writes its response into Pulse (BuildPulse() itself for the
// ideal channel, so its table is the same whatever was chosen before). A value outside
// its range throws std::out_of_range and changes nothing.
void SetChannelSettings(const TChannelSettings& settings);

// The present channel's equaliser; all taps zero for a channel without one.
const TEqualiser& Equaliser();
// The present channel's response to a transition written delay bit periods late, over
// Pulse's 200 entries.
std::array<double, PulseLength> DelayedResponse(double delay);

// Wave with its transitions and delays, to read.
TWaveformView WaveView();
// The eye figures of Wave.
TEyeFigures MeasureEye();

void BuildPulse();
void SynthWave();
