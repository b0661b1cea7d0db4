#pragma once

// The kernel that band-limits the noise between bit instants: sinc((o - 99) / 10) over 199
// samples, exactly 1 at its centre and exactly 0 at the other bit instants, so that a
// noise value reaches its own instant alone and the noise stays white there. It reaches 10
// bit periods either way, as far as the designed response table does; it is zero at both
// ends, so 99 samples each side carry it.

#include "Waveform.h"

#include <array>

inline constexpr int NoiseKernelReach = 10 * SamplesPerBit - 1;
using TNoiseKernel = std::array<double, 2 * NoiseKernelReach + 1>;

const TNoiseKernel& NoiseKernel();
