#pragma once

// A channel's response to transitions written early or late, tabulated for the stream:
// every delay from -0.5 to +0.5 bit periods in steps of a 32nd of a sample, in between
// interpolated linearly. Working out the response for each transition, as the waveform of
// a Run does, costs a hundred times as much; the interpolation is off by about 1e-5 at
// most.

#include "Channel.h"

#include <vector>

class TDelayTable {
public:
    static constexpr int StepsPerSample = 32;
    // The table reaches half a bit period either way.
    static constexpr int MaxDelaySamples = SamplesPerBit / 2;

    explicit TDelayTable(const TChannel& channel);

    // Adds polarity times the response to a transition written delay bit periods late,
    // delay within +-0.5, to out[0..Length) of the channel's TableSpan().
    void AddDelayed(double delay, float polarity, float* __restrict out) const;

    // Row r's entry j: the response delayed by r / StepsPerSample - MaxDelaySamples
    // samples, at sample j of the span (r up to 2 MaxDelaySamples StepsPerSample).
    float At(int row, int j) const { return Row(row)[j]; }

private:
    const float* Row(int step) const { return rows_.data() + static_cast<std::size_t>(step) * span_.Length; }

    TTableSpan span_;
    // Row r holds the response delayed by r / StepsPerSample - MaxDelaySamples samples.
    std::vector<float> rows_;
};
