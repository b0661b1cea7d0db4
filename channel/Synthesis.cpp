#include "Synthesis.h"

#include "NoiseKernel.h"
#include "StreamPaths.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Bit instants the noise is drawn for: one per cell of the waveform, at sample 10 k + 5.
constexpr int NoiseInstants = WaveLength / SamplesPerBit;

// Adds the responses of the transitions at the given cells, in cell order; successive
// ones alternate in sign, the first positive. Without jitter each adds the channel's
// table; with it, each adds the response delayed by its own draw, limited to half a bit
// period.
//
// Cell p's transition lies at sample 10 p + 105, so its table starts at 10 p + 105 less
// the table's centre; a table that reaches beyond the waveform's ends is cut there.
void AddTransitions(const TChannel& channel, TNoiseGen& noise, const int* cells, int count, TWaveformSpan out)
{
    const double jitter = channel.Settings().JitterPercent / 100;
    const std::vector<float>& table = channel.TransitionTable();
    const TTableSpan span = channel.TableSpan();
    std::vector<double> response(static_cast<std::size_t>(span.Length));
    for (int i = 0; i < count; ++i) {
        const float polarity = i % 2 == 0 ? 1.0f : -1.0f;
        const int start = SamplesPerBit * cells[i] + ResponseCentre - span.Centre;
        const int first = std::max(0, -start);
        const int last = std::min(span.Length, WaveLength - start);
        float* samples = out.Samples.data() + start;
        if (jitter == 0) {
            AddMultiple(samples + first, table.data() + first, polarity, last - first);
            continue;
        }
        const double delay = channel.DrawDelay(noise);
        out.Delays[cells[i]] = delay;
        channel.ResponseDelayedBy(delay, response);
        // The product rounded to float once, as polarity times the rounded response is.
        AddScaled(samples + first, response.data() + first, polarity, last - first);
    }
}

// Noise values at the bit instants, band-limited between them by the sinc kernel.
void AddNoise(const TChannel& channel, TNoiseGen& generator, std::span<float, WaveLength> samples)
{
    std::vector<double> atInstants(NoiseInstants);
    channel.NoiseAtInstants(generator, atInstants);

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
        samples[s] = static_cast<float>(samples[s] + noise[s]);
}

} // namespace

// The draws come first and list the cells that carry a transition, without a branch on
// the draw: whether a cell carries one is a coin toss that no branch predictor can learn,
// and the responses are then added from the list.
void SynthesiseInto(const TChannel& channel, TRandomGen& transitions, TNoiseGen& noise, TWaveformSpan out)
{
    int cells[TransitionCells];
    int count = 0;
    for (int cell = 0; cell < TransitionCells; ++cell) {
        const int written = transitions.Next() % 2 == 0 ? 1 : 0;
        const int sign = 1 - 2 * (count % 2);
        out.Transitions[cell] = static_cast<std::int8_t>(written * sign);
        cells[count] = cell;
        count += written;
    }
    std::fill(out.Samples.begin(), out.Samples.end(), 0.0f);
    std::fill(out.Delays.begin(), out.Delays.end(), 0.0);
    AddTransitions(channel, noise, cells, count, out);
    if (channel.Settings().SnrDb)
        AddNoise(channel, noise, out.Samples);
}
