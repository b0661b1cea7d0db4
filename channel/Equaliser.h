#pragma once

// A T-spaced equaliser that shapes a head's transition response into EPR4: 21 taps fitted
// by least squares over the bit instants k = -40..40 against 1, 2, 1 at k = -1, 0, 1.

#include <array>
#include <functional>

inline constexpr int EqualiserReach = 10;
inline constexpr int EqualiserTapCount = 2 * EqualiserReach + 1;

struct TEqualiser {
    std::array<double, EqualiserTapCount> Taps; // f[-10..10], index m + 10
    double NoiseGain;                           // sqrt(sum f^2): white noise in, its deviation out
    double Residual;                            // sqrt of the least sum of squares left
};

// The equaliser for a head whose transition response, sampled at whole bit periods from
// its transition, is head(k).
TEqualiser FitEqualiser(const std::function<double(int k)>& head);
