#include "CurrentChannel.h"

#include "Synthesis.h"

float Wave[WaveLength];
std::int8_t Transitions[TransitionCells];
double TransitionDelays[TransitionCells];

TRandomGen RandomGen;
TNoiseGen NoiseGen;

namespace {

// The program's draw sequence is fixed from start-up: seeding here, during static
// initialisation of this unit, puts the generators in their start-up state before any
// code that draws from them can run.
struct TStartupSeed {
    TStartupSeed()
    {
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
    }
};
const TStartupSeed StartupSeed;

} // namespace

TWaveformView WaveView()
{
    return {Wave, Transitions, TransitionDelays};
}

void SynthWave(const TChannel& channel)
{
    SynthesiseInto(channel, RandomGen, NoiseGen, TWaveformSpan{Wave, Transitions, TransitionDelays});
}
