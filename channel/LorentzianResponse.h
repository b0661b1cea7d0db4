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

// The equalised response reaches far further than the ideal one; it is kept over 20.5 bit
// periods either side of the transition, so that its residual intersymbol interference is
// all there.
inline constexpr int LorentzianReach = 205;
inline constexpr TTableSpan LorentzianTableSpan = {2 * LorentzianReach + 1, LorentzianReach};

class TLorentzianResponse final : public TChannelResponse {
public:
    explicit TLorentzianResponse(double density);

    TTableSpan TableSpan() const override { return LorentzianTableSpan; }
    std::vector<float> OnTimeTable() const override;
    void Delayed(double delay, std::span<double> out) const override;
    // At the head, relative to its peak of 1, and then through the equaliser like the
    // signal, which colours it and scales it by the equaliser's noise gain.
    std::vector<double> NoiseTaps() const override { return {equaliser_.Taps.begin(), equaliser_.Taps.end()}; }
    const TEqualiser* FittedEqualiser() const override { return &equaliser_; }

private:
    double density_;
    TEqualiser equaliser_;
};
