#pragma once

// A Lorentzian read head, g(t) = 1 / (1 + (2 t / D)^2) with t in bit periods and D =
// PW50/T its density, shaped into EPR4 by a least-squares equaliser. The noise is drawn
// at the head against its peak of 1 and filtered by the equaliser like the signal, which
// colours it and scales it by the equaliser's noise gain.

#include "ChannelResponse.h"

// The head's transition response, peak 1.
double HeadResponse(double t, double density);
// The equaliser for the head at that density.
TEqualiser DesignEqualiser(double density);

class TLorentzianResponse final : public TChannelResponse {
public:
    explicit TLorentzianResponse(double density);

    std::array<float, PulseLength> OnTimeTable() const override;
    void Delayed(double delay, std::span<double, PulseLength> out) const override;
    void NoiseAtInstants(double amplitude, TNoiseGen& noise, std::span<double> out) const override;
    const TEqualiser* FittedEqualiser() const override { return &equaliser_; }

private:
    double density_;
    TEqualiser equaliser_;
};
