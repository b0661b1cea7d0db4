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
    // What the detector's noise is made of: white noise of deviation 10^(-SNR/20) at the
    // bit instants, filtered by these taps (an odd number, centred), so that its SNR
    // means what the channel says it means.
    virtual std::vector<double> NoiseTaps() const = 0;
    // The equaliser that shapes the channel into EPR4, for a channel that needs one.
    virtual const TEqualiser* FittedEqualiser() const { return nullptr; }
};
