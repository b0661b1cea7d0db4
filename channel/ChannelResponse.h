#pragma once

// What a kind of channel does to a written transition and to the noise, as the detector
// sees it. Each kind of channel implements it in a file pair of its own; the table of
// kinds (ChannelSettings.h) makes them.

#include "Equaliser.h"
#include "RandomSources.h"
#include "Waveform.h"

#include <span>
#include <vector>

// The span of a response table: how many samples it holds, and which of them is the
// instant of the transition itself (h = 2 there, 1 a bit period either side).
struct TTableSpan {
    int Length;
    int Centre;
};

class TChannelResponse {
public:
    virtual ~TChannelResponse() = default;

    virtual TTableSpan TableSpan() const = 0;
    // The response to a transition written on time, as the synthesis adds it: entry j is
    // h((j - TableSpan().Centre) / 10).
    virtual std::vector<float> OnTimeTable() const = 0;
    // The response to a transition written delay bit periods late, at the table's
    // instants: entry j is h((j - TableSpan().Centre) / 10 - delay), for TableSpan().Length entries. Worked
    // out from h itself, so delays of a fraction of a sample move it smoothly.
    virtual void Delayed(double delay, std::span<double> out) const = 0;
    // Noise at out.size() consecutive bit instants as the detector sees it, for a
    // signal-to-noise ratio of 20 log10(1 / amplitude) dB, drawn from noise.
    virtual void NoiseAtInstants(double amplitude, TNoiseGen& noise, std::span<double> out) const = 0;
    // The equaliser that shapes the channel into EPR4, for a channel that needs one.
    virtual const TEqualiser* FittedEqualiser() const { return nullptr; }
};
