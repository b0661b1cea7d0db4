#include "CurrentChannel.h"

#include "IdealResponse.h"
#include "Synthesis.h"

#include <algorithm>
#include <vector>

float Pulse[PulseLength];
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

// Made on first use, so that nothing is worked out before the program asks for it.
TChannel& Current()
{
    static TChannel channel;
    return channel;
}

TWaveformSpan WaveSpan()
{
    return {Wave, Transitions, TransitionDelays};
}

} // namespace

const TChannel& CurrentChannel()
{
    return Current();
}

const TChannelSettings& ChannelSettings()
{
    return Current().Settings();
}

void SetChannelSettings(const TChannelSettings& settings)
{
    Current() = TChannel(settings);
    // The table may reach further than Pulse, whose entry 105 is the transition's instant.
    const auto& table = Current().TransitionTable();
    const int first = Current().TableSpan().Centre - ResponseCentre;
    std::copy_n(table.begin() + first, PulseLength, Pulse);
}

const TEqualiser& Equaliser()
{
    static const TEqualiser None{};
    const TEqualiser* equaliser = Current().FittedEqualiser();
    return equaliser ? *equaliser : None;
}

std::array<double, PulseLength> DelayedResponse(double delay)
{
    std::vector<double> whole(static_cast<std::size_t>(Current().TableSpan().Length));
    Current().ResponseDelayedBy(delay, whole);
    std::array<double, PulseLength> out;
    std::copy_n(whole.begin() + (Current().TableSpan().Centre - ResponseCentre), PulseLength, out.begin());
    return out;
}

TWaveformView WaveView()
{
    return {Wave, Transitions, TransitionDelays};
}

TEyeFigures MeasureEye()
{
    return EyeFiguresOf(WaveView());
}

void BuildPulse()
{
    const std::array<float, PulseLength> pulse = DesignedPulse();
    std::copy(pulse.begin(), pulse.end(), Pulse);
}

void SynthWave()
{
    SynthesiseInto(Current(), RandomGen, NoiseGen, WaveSpan());
}
