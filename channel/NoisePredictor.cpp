/*
 * Derives a noise predictor from an autocorrelation by solving the normal equations with Eigen. It
 * can also derive the autocorrelation itself from a channel's noise taps. PredictorForNoiseTaps
 * chains the two, and GainDb reports the result in decibels.
 */
#include "NoisePredictor.h"

#include <Eigen/Dense>

#include <cmath>
#include <stdexcept>
#include <string>

double TNoisePredictor::GainDb() const
{
    // A ratio of 0.5 gives about 3.01 dB; a ratio of 1 gives 0 dB.
    return -10 * std::log10(ErrorPowerRatio);
}

std::vector<double> FilterAutocorrelation(std::span<const double> taps, int lags)
{
    std::vector<double> r(static_cast<std::size_t>(lags) + 1, 0.0);
    // Lags at or past the taps' length stay 0. For example, taps {1, 0.5} give r = {1.25, 0.5}.
    for (std::size_t m = 0; m < r.size(); ++m)
        for (std::size_t k = 0; k + m < taps.size(); ++k)
            r[m] += taps[k] * taps[k + m];
    return r;
}

// The Toeplitz system R p = r[1..L] is symmetric and, for any noise with power,
// positive definite, which a Cholesky factorisation (LDLT, for safety near singular) solves.
TNoisePredictor PredictorFor(std::span<const double> autocorrelation, int taps)
{
    if (taps < MinPredictorTaps || taps > MaxPredictorTaps)
        throw std::out_of_range("a noise predictor has " + std::to_string(MinPredictorTaps) + " to " +
                                std::to_string(MaxPredictorTaps) + " taps");
    if (autocorrelation.size() <= static_cast<std::size_t>(taps))
        throw std::invalid_argument("PredictorFor: too few lags of the autocorrelation");
    TNoisePredictor predictor;
    predictor.Taps.assign(static_cast<std::size_t>(taps), 0.0);
    const double power = autocorrelation[0];
    // Written as a negated comparison so that a NaN power also returns the all-zero predictor.
    if (!(power > 0))
        return predictor;
    Eigen::MatrixXd matrix(taps, taps);
    Eigen::VectorXd right(taps);
    for (int i = 0; i < taps; ++i) {
        right(i) = autocorrelation[static_cast<std::size_t>(i) + 1];
        for (int j = 0; j < taps; ++j)
            matrix(i, j) = autocorrelation[static_cast<std::size_t>(std::abs(i - j))];
    }
    const Eigen::VectorXd p = matrix.ldlt().solve(right);
    // The error's variance is r[0] - sum of p_i r[i] at the optimum.
    double error = power;
    for (int i = 0; i < taps; ++i) {
        predictor.Taps[static_cast<std::size_t>(i)] = p(i);
        // With r = {1.25, 0.5} and one tap, p = 0.4 and the error is 1.25 - 0.2 = 1.05, a ratio of
        // 0.84.
        error -= p(i) * right(i);
    }
    predictor.ErrorPowerRatio = error / power;
    return predictor;
}

TNoisePredictor PredictorForNoiseTaps(std::span<const double> noiseTaps, int taps)
{
    // Asking for taps lags yields exactly taps + 1 values, which is the fewest PredictorFor
    // accepts.
    return PredictorFor(FilterAutocorrelation(noiseTaps, taps), taps);
}
