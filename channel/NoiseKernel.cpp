/*
 * Builds the sinc table for band-limiting the noise once, then hands every caller a reference to
 * that one table.
 */
#include "NoiseKernel.h"

#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

double Sinc(double x)
{
    return x == 0 ? 1.0 : std::sin(Pi * x) / (Pi * x);
}

} // namespace

const TNoiseKernel& NoiseKernel()
{
    static const TNoiseKernel kernel = [] {
        TNoiseKernel table{};
        // Bit instants are set to exactly 1 or 0, since sin(pi k) in floating point is not exactly
        // zero.
        for (int o = -NoiseKernelReach; o <= NoiseKernelReach; ++o)
            table[o + NoiseKernelReach] = o % SamplesPerBit == 0 ? (o == 0 ? 1.0 : 0.0)
                                                                 : Sinc(static_cast<double>(o) / SamplesPerBit);
        return table;
    }();
    return kernel;
}
