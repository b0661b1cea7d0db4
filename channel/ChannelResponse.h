#pragma once

// What a kind of channel does to a written transition and to the noise, as the detector
// sees it. Each kind of channel implements it in a file pair of its own; the table of
// kinds (ChannelSettings.h) makes them.

#include "Equaliser.h"
#include "RandomSources.h"
#include "Waveform.h"

#include <array>
#include <span>

class TChannelResponse {
public:
    virtual ~TChannelResponse() = default;

    // The response to a transition written on time, as the synthesis adds it: entry j is
    // h((j - 105) / 10).
    virtual std::array<float, PulseLength> OnTimeTable() const = 0;
    // The response to a transition written delay bit periods late, at the table's
    // instants: entry j is h((j - 105) / 10 - delay). Worked out from h itself, so delays
    // of a fraction of a sample move it smoothly.
    virtual void Delayed(double delay, std::span<double, PulseLength> out) const = 0;
    // Noise at out.size() consecutive bit instants as the detector sees it, for a
    // signal-to-noise ratio of 20 log10(1 / amplitude) dB, drawn from noise.
    virtual void NoiseAtInstants(double amplitude, TNoiseGen& noise, std::span<double> out) const = 0;
    // The equaliser that shapes the channel into EPR4, for a channel that needs one.
    virtual const TEqualiser* FittedEqualiser() const { return nullptr; }
};
