#include "LorentzianResponse.h"

#include "StreamPaths.h"

#include <algorithm>
#include <cmath>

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

std::vector<float> TLorentzianResponse::OnTimeTable() const
{
    std::vector<double> response(LorentzianTableSpan.Length);
    Delayed(0, response);
    return {response.begin(), response.end()};
}

// h(t) = sum over m of f_m g(t - m). Entry j with tap m needs g at (j - 10 m - centre) /
// 10 - delay, which depends on j - 10 m alone: one row of head values serves all 21 taps.
void TLorentzianResponse::Delayed(double delay, std::span<double> out) const
{
    constexpr int Length = LorentzianTableSpan.Length;
    constexpr int Offset = EqualiserReach * SamplesPerBit;
    constexpr int HeadLength = Length + 2 * Offset;
    double head[HeadLength];
    for (int u = 0; u < HeadLength; ++u)
        head[u] = HeadResponse(static_cast<double>(u - Offset - LorentzianTableSpan.Centre) / SamplesPerBit - delay,
                               density_);
    std::fill(out.begin(), out.end(), 0.0);
    for (int m = -EqualiserReach; m <= EqualiserReach; ++m)
        AddTapped(out.data(), head + Offset - SamplesPerBit * m, equaliser_.Taps[m + EqualiserReach], Length);
}
