#include "IdealResponse.h"

#include <cmath>

namespace {

// Intermediates are carried in the widest native format (the x87 64-bit significand on
// x86) and rounded to float only at the marked points. Carrying them in double instead
// produces the same 200 response values, so the table does not depend on the platform's
// long double.
using Extended = long double;

constexpr double Pi = 3.141592653589793;
constexpr int PulseCentre = 95;

float Single(Extended value)
{
    return static_cast<float>(value);
}

// sin is taken of the float argument widened to double; its result is then widened
// without loss, so the quotients below round once, to float.
Extended SinOf(float arg)
{
    return static_cast<Extended>(std::sin(static_cast<double>(arg)));
}

// sin and cos of pi (j - 105) / 10 repeat every 20 entries; phase q = (j + 15) mod 20
// holds the angle pi q / 10. The quarter turns are set exactly.
struct TPhaseTable {
    std::array<double, 2 * SamplesPerBit> Sin, Cos;
};

const TPhaseTable& Phases()
{
    static const TPhaseTable table = [] {
        TPhaseTable t{};
        for (int q = 0; q < 2 * SamplesPerBit; ++q) {
            const double angle = Pi * q / SamplesPerBit;
            t.Sin[q] = q % 10 == 0 ? 0.0 : q == 5 ? 1.0 : q == 15 ? -1.0 : std::sin(angle);
            t.Cos[q] = q % 10 == 5 ? 0.0 : q == 0 ? 1.0 : q == 10 ? -1.0 : std::cos(angle);
        }
        return t;
    }();
    return table;
}

} // namespace

// h(x) = sinc(x) + 2 sinc(x + 1) + sinc(x + 2) sampled at x = (95 - i) / 10. The
// arguments pi(x + 1) and pi(x + 2) are built by adding pi to the previous rounded
// argument rather than from x, so the bit-rate samples at 105 and 115 land a few 1e-8
// away from zero instead of on it; only the first term can hit the removable
// singularity, at i = 95.
std::array<float, PulseLength> DesignedPulse()
{
    std::array<float, PulseLength> pulse;
    const Extended tenth = 0.1L;
    const Extended pi = Pi;
    for (int i = 0; i < PulseLength; ++i) {
        const float x = Single(static_cast<Extended>(PulseCentre - i) * tenth);
        const float s0 = Single(pi * x);
        const float s1 = Single(s0 + pi);
        const float s2 = Single(s1 + pi);

        float entry = s0 == 0.0f ? 1.0f : Single(SinOf(s0) / s0);
        entry = s1 == 0.0f ? Single(entry + Extended{2}) : Single(SinOf(s1) * 2 / s1 + entry);
        entry = s2 == 0.0f ? Single(entry + Extended{1}) : Single(SinOf(s2) / s2 + entry);
        pulse[i] = entry;
    }
    return pulse;
}

std::vector<float> TIdealResponse::OnTimeTable() const
{
    const std::array<float, PulseLength> pulse = DesignedPulse();
    return {pulse.begin(), pulse.end()};
}

// h(x) = 2 sin(pi x) / (pi x (1 - x^2)), with sin(pi x) for x = tau_j - delay taken
// apart into the tabulated sin and cos of pi tau_j and one sin and cos of pi delay for
// the whole table. Within 1e-9 of the removable singularities h is its limit there, 2 or
// 1; further out the quotient is accurate to far below float resolution.
void TIdealResponse::Delayed(double delay, std::span<double> out) const
{
    const TPhaseTable& phases = Phases();
    const double cosDelay = std::cos(Pi * delay);
    const double sinDelay = std::sin(Pi * delay);
    constexpr double Near = 1e-9;
    for (int j = 0; j < PulseLength; ++j) {
        const int q = (j + 15) % (2 * SamplesPerBit);
        const double x = static_cast<double>(j - ResponseCentre) / SamplesPerBit - delay;
        if (std::abs(x) < Near) {
            out[j] = 2;
        } else if (std::abs(std::abs(x) - 1) < Near) {
            out[j] = 1;
        } else {
            const double sinPiX = phases.Sin[q] * cosDelay - phases.Cos[q] * sinDelay;
            out[j] = 2 * sinPiX / (Pi * x * (1 - x) * (1 + x));
        }
    }
}
