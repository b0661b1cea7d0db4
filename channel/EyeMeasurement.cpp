/*
 * Samples the waveform at each measured bit instant, pairs the sample with the ideal EPR4 level of
 * the transitions written there, and feeds both to a TEyeStatistics, from which the figures are
 * then read.
 */
#include "EyeMeasurement.h"

TEyeStatistics EyeStatisticsOf(const TWaveformView& waveform)
{
    TEyeStatistics statistics;
    const auto& transitions = waveform.Transitions;
    for (int i = 0; i < MeasuredInstants; ++i) {
        const int n = FirstMeasuredCell + i;
        const int sample = SamplesPerBit * n + SamplesPerBit / 2;
        const int bit = n - BitBehindInstant;
        // EPR4 weights 1, 2, 1 on the transitions of the observed cell and the two before it.
        const int level = transitions[bit] + 2 * transitions[bit - 1] + transitions[bit - 2];
        // Points PhaseReach samples early, so that the instant lands at around[PhaseReach].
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
