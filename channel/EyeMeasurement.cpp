#include "EyeMeasurement.h"

#include <algorithm>
#include <cmath>

namespace {

// The instants the eye is measured at are those under the run loop's markers: windows
// start at samples 200, 210, ..., 7190, and sample 5 and 15 of each window are the bit
// instants.
constexpr int FirstMeasuredInstant = 205;
constexpr int MeasuredInstants = 701;

} // namespace

TEyeFigures EyeFiguresOf(const TWaveformView& waveform)
{
    constexpr int Levels = 5; // -2..+2, index level + 2
    std::array<double, Levels> lowest{}, highest{};
    std::array<bool, Levels> seen{};
    double sumOfSquares = 0;
    int errors = 0;
    const auto& transitions = waveform.Transitions;
    for (int i = 0; i < MeasuredInstants; ++i) {
        const int sample = FirstMeasuredInstant + SamplesPerBit * i;
        const int n = sample / SamplesPerBit;
        const int level = transitions[n - 9] + 2 * transitions[n - 10] + transitions[n - 11];
        const double value = waveform.Samples[sample];
        sumOfSquares += (value - level) * (value - level);
        // Nearest level; a value exactly halfway goes to the level further from zero.
        const long decided = std::clamp(std::lround(value), -2L, 2L);
        if (decided != level)
            ++errors;
        const int slot = level + 2;
        if (!seen[slot]) {
            seen[slot] = true;
            lowest[slot] = highest[slot] = value;
        } else {
            lowest[slot] = std::min(lowest[slot], value);
            highest[slot] = std::max(highest[slot], value);
        }
    }

    TEyeFigures figures{};
    figures.RmsDeviation = std::sqrt(sumOfSquares / MeasuredInstants);
    for (int eye = 0; eye < 4; ++eye) {
        const int upper = Levels - 1 - eye;
        const int lower = upper - 1;
        if (seen[upper] && seen[lower])
            figures.Eye[eye] = lowest[upper] - highest[lower];
    }
    figures.DecisionErrors = errors;
    figures.Instants = MeasuredInstants;
    return figures;
}
