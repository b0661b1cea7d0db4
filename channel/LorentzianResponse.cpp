#include "LorentzianResponse.h"

#include <algorithm>
#include <vector>

double HeadResponse(double t, double density)
{
    const double x = 2 * t / density;
    return 1 / (1 + x * x);
}

TEqualiser DesignEqualiser(double density)
{
    return FitEqualiser([density](int k) { return HeadResponse(k, density); });
}

TLorentzianResponse::TLorentzianResponse(double density) : density_(density), equaliser_(DesignEqualiser(density)) {}

std::array<float, PulseLength> TLorentzianResponse::OnTimeTable() const
{
    std::array<double, PulseLength> response;
    Delayed(0, response);
    std::array<float, PulseLength> table;
    std::transform(response.begin(), response.end(), table.begin(), [](double h) { return static_cast<float>(h); });
    return table;
}

// h(t) = sum over m of f_m g(t - m). Entry j with tap m needs g at (j - 10 m - 105) / 10
// - delay, which depends on j - 10 m alone: 400 head values serve all 21 x 200 terms.
void TLorentzianResponse::Delayed(double delay, std::span<double, PulseLength> out) const
{
    constexpr int Span = PulseLength + 2 * EqualiserReach * SamplesPerBit;
    constexpr int Offset = EqualiserReach * SamplesPerBit;
    double head[Span];
    for (int u = 0; u < Span; ++u)
        head[u] = HeadResponse(static_cast<double>(u - Offset - ResponseCentre) / SamplesPerBit - delay, density_);
    std::fill(out.begin(), out.end(), 0.0);
    for (int m = -EqualiserReach; m <= EqualiserReach; ++m) {
        const double tap = equaliser_.Taps[m + EqualiserReach];
        const double* shifted = head + Offset - SamplesPerBit * m;
        for (int j = 0; j < PulseLength; ++j)
            out[j] += tap * shifted[j];
    }
}

// The head's noise reaches EqualiserReach bit instants beyond each end through the taps.
void TLorentzianResponse::NoiseAtInstants(double amplitude, TNoiseGen& noise, std::span<double> out) const
{
    const int count = static_cast<int>(out.size());
    std::vector<double> head(out.size() + 2 * EqualiserReach);
    for (double& n : head)
        n = amplitude * noise.Normal();
    for (int k = 0; k < count; ++k) {
        double sum = 0;
        for (int m = -EqualiserReach; m <= EqualiserReach; ++m)
            sum += equaliser_.Taps[m + EqualiserReach] * head[k - m + EqualiserReach];
        out[k] = sum;
    }
}
