#pragma once

// A linear predictor of the noise at the detector from its own past: p_1..p_L such that
// n[k] - (p_1 n[k-1] + ... + p_L n[k-L]) has the least variance. The equaliser that shapes
// a dense channel into EPR4 lifts the high frequencies, and with them the noise, so that
// neighbouring noise samples are strongly correlated; what is left after the prediction is
// close to white, and smaller.
//
// The coefficients come from the noise's autocorrelation, which the channel gives exactly:
// its noise is white at the bit instants, filtered by the channel's noise taps (the
// equaliser), so that the autocorrelation at lag m is the taps' own, sum of f_k f_{k+m},
// times the white noise's variance. That is the noise's true correlation, the same at
// every SNR (the variance scales it and the predictor does not depend on the scale), the
// same for every stream, replica and shard of a point; an estimate from the stream would
// carry its own sampling noise, differ from replica to replica, and need a start-up.
// The jitter's noise, which depends on the data, and the equaliser's residual intersymbol
// interference are left out: neither is stationary noise a linear predictor can whiten.

#include <span>
#include <vector>

inline constexpr int MinPredictorTaps = 1, MaxPredictorTaps = 4, DefaultPredictorTaps = 2;

struct TNoisePredictor {
    // p_1..p_L: p_i multiplies the noise i bit periods back.
    std::vector<double> Taps;
    // The prediction error's variance over the noise's own, at most 1; 1 for white noise.
    double ErrorPowerRatio = 1;
    // How much the prediction lowers the noise power, in dB: -10 log10(ErrorPowerRatio).
    double GainDb() const;
};

// The autocorrelation of white noise of variance 1 through taps, at lags 0..lags.
std::vector<double> FilterAutocorrelation(std::span<const double> taps, int lags);

// The predictor of order taps (MinPredictorTaps to MaxPredictorTaps, else
// std::out_of_range) for noise of the autocorrelation r (r[0..taps] at least; r[0] above
// 0): the solution of the normal (Yule-Walker) equations. Noise without power gives the
// predictor of nothing, all taps 0.
TNoisePredictor PredictorFor(std::span<const double> autocorrelation, int taps);

// The predictor for the noise a channel with these noise taps leaves at its detector.
TNoisePredictor PredictorForNoiseTaps(std::span<const double> noiseTaps, int taps = DefaultPredictorTaps);
