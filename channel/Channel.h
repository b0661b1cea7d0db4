#pragma once

// A channel as a value: made from validated settings, with the response (and, for a
// channel that needs one, the equaliser) worked out once. Copies share the response,
// which never changes.

#include "ChannelSettings.h"

#include <memory>
#include <span>
#include <vector>

class TChannel {
public:
    // The ideal EPR4 channel without noise or jitter.
    TChannel();
    // Throws std::out_of_range for a setting outside its range.
    explicit TChannel(const TChannelSettings& settings);

    const TChannelSettings& Settings() const { return settings_; }
    // The response to a transition written on time, as the synthesis adds it: entry j is
    // h((j - TableSpan().Centre) / 10).
    const std::vector<float>& TransitionTable() const { return table_; }
    TTableSpan TableSpan() const { return response_->TableSpan(); }
    // The response to a transition written delay bit periods late, over the same span.
    void ResponseDelayedBy(double delay, std::span<double> out) const;
    // Noise at consecutive bit instants as the detector sees it, at the settings' SNR;
    // zeros when the channel has no noise. The white noise it is made of reaches half the
    // taps beyond each end.
    void NoiseAtInstants(TNoiseGen& noise, std::span<double> out) const;
    // The filter from white noise to the detector's (see TChannelResponse), and the
    // white noise's deviation; 0 when the channel has no noise.
    const std::vector<double>& NoiseTaps() const { return noiseTaps_; }
    // White noise through that filter: out[i] sums tap k times white[i + taps - 1 - k] over
    // the taps in their order, so white holds out.size() + taps - 1 values, the newest last.
    void FilterNoise(const double* white, std::span<double> out) const;
    // How late a transition is written, in bit periods: a draw from noise at the settings'
    // jitter, held within MaxTransitionDelay.
    double DrawDelay(TNoiseGen& noise) const;
    double NoiseAmplitude() const;
    // The noise's deviation at the detector: the white noise's through the filter.
    double DetectorNoiseSigma() const;
    // The equaliser, or null for a channel without one.
    const TEqualiser* FittedEqualiser() const { return response_->FittedEqualiser(); }

private:
    TChannelSettings settings_;
    std::shared_ptr<const TChannelResponse> response_;
    std::vector<float> table_;
    std::vector<double> noiseTaps_;
};
