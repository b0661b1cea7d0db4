#include "EyeMeasurement.h"

namespace {

// The instants the eye is measured at are those under the run loop's markers: windows
// start at samples 200, 210, ..., 7190, and sample 5 and 15 of each window are the bit
// instants.
constexpr int FirstMeasuredInstant = 205;
constexpr int MeasuredInstants = 701;

} // namespace

TEyeStatistics EyeStatisticsOf(const TWaveformView& waveform)
{
    TEyeStatistics statistics;
    const auto& transitions = waveform.Transitions;
    for (int i = 0; i < MeasuredInstants; ++i) {
        const int sample = FirstMeasuredInstant + SamplesPerBit * i;
        const int n = sample / SamplesPerBit;
        const int level = transitions[n - 9] + 2 * transitions[n - 10] + transitions[n - 11];
        statistics.Add(level, waveform.Samples.data() + sample - PhaseReach);
    }
    return statistics;
}

TEyeFigures EyeFiguresOf(const TWaveformView& waveform)
{
    return EyeFiguresOf(EyeStatisticsOf(waveform));
}

TEyeFigures EyeFiguresOf(const TEyeStatistics& statistics)
{
    TEyeFigures figures{};
    figures.RmsDeviation = statistics.RmsDeviation();
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye)
        if (const auto opening = statistics.Eye(eye))
            figures.Eye[static_cast<std::size_t>(eye)] = opening->Observed;
    figures.DecisionErrors = static_cast<int>(statistics.Errors());
    figures.Instants = static_cast<int>(statistics.Instants());
    return figures;
}
