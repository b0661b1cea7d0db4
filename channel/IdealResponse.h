#pragma once

// The ideal EPR4 channel: h(x) = sinc(x + 1) + 2 sinc(x) + sinc(x - 1), x in bit periods,
// with its bit-rate samples 1, 2, 1; the noise is drawn at the detector against its peak
// of 2.

#include "ChannelResponse.h"

// The designed transition-response table: h sampled at x = (95 - i) / 10 in single
// precision, as the window draws with it.
std::array<float, PulseLength> DesignedPulse();

#include <array>

// The designed table's span: 20 bit periods from 10.5 before the transition.
inline constexpr TTableSpan IdealTableSpan = {PulseLength, ResponseCentre};

class TIdealResponse final : public TChannelResponse {
public:
    TTableSpan TableSpan() const override { return IdealTableSpan; }
    std::vector<float> OnTimeTable() const override;
    void Delayed(double delay, std::span<double> out) const override;
    // White at the detector, relative to the response's peak of 2.
    std::vector<double> NoiseTaps() const override { return {2.0}; }
};
