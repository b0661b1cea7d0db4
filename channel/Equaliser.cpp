#include "Equaliser.h"

#include <Eigen/Dense>

// Least squares over the 81 bit instants for 21 taps, by a rank-revealing QR
// decomposition: the head's samples at high density make the columns nearly
// dependent, which normal equations would square.
TEqualiser FitEqualiser(const std::function<double(int k)>& head)
{
    constexpr int TargetReach = 40;
    constexpr int Instants = 2 * TargetReach + 1;
    Eigen::MatrixXd samples(Instants, EqualiserTapCount);
    Eigen::VectorXd target = Eigen::VectorXd::Zero(Instants);
    for (int k = -TargetReach; k <= TargetReach; ++k)
        for (int m = -EqualiserReach; m <= EqualiserReach; ++m)
            samples(k + TargetReach, m + EqualiserReach) = head(k - m);
    target(TargetReach - 1) = 1;
    target(TargetReach) = 2;
    target(TargetReach + 1) = 1;
    const Eigen::VectorXd taps = samples.colPivHouseholderQr().solve(target);

    TEqualiser equaliser{};
    for (int i = 0; i < EqualiserTapCount; ++i)
        equaliser.Taps[i] = taps(i);
    equaliser.NoiseGain = taps.norm();
    equaliser.Residual = (samples * taps - target).norm();
    return equaliser;
}
