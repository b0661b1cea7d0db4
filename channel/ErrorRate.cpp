#include "ErrorRate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// The two tails the interval leaves out.
constexpr double TailProbability = 0.025;

// Terms of the continued fraction before it is taken as converged regardless; it needs
// about the square root of the larger of a and b, a few ten thousand for a billion trials.
constexpr int MaxTerms = 1 << 22;
constexpr double Converged = 1e-15;
// Stands in for a zero denominator in the modified Lentz method.
constexpr double Tiny = 1e-300;

// The continued fraction of I_x(a, b) (DLMF 8.17.22), good for x below (a + 1) / (a + b + 2),
// where it converges fast:
//   I_x(a, b) = x^a (1 - x)^b / (a B(a, b)) * 1 / (1 + d1 / (1 + d2 / (1 + ...)))
//   d(2m+1) = -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)),
//   d(2m)   = m (b - m) x / ((a + 2m - 1)(a + 2m)).
// The modified Lentz method evaluates it front to back, each step's ratios C and D kept
// away from zero, so there is no need to choose the depth beforehand.
double BetaFraction(double a, double b, double x)
{
    const auto awayFromZero = [](double v) { return std::fabs(v) < Tiny ? Tiny : v; };
    double c = 1.0;
    double d = 1.0 / awayFromZero(1.0 - (a + b) * x / (a + 1.0));
    double value = d;
    for (int m = 1; m <= MaxTerms; ++m) {
        const double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
        d = 1.0 / awayFromZero(1.0 + even * d);
        c = awayFromZero(1.0 + even / c);
        value *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
        d = 1.0 / awayFromZero(1.0 + odd * d);
        c = awayFromZero(1.0 + odd / c);
        const double step = d * c;
        value *= step;
        if (std::fabs(step - 1.0) < Converged)
            break;
    }
    return value;
}

// From here on, Stirling's series gives ln Gamma to 1e-12, and with it the front factor of
// I_x(a, b) without the difference of two huge ln Gamma values: at a billion trials those are
// 2e10, and their difference would keep only six of the double's sixteen digits.
constexpr double StirlingFrom = 10.0;
constexpr double HalfLogTwoPi = 0.918938533204672741780;

// ln Gamma(z) - ((z - 1/2) ln z - z + ln(2 pi) / 2), to the z^-7 term (DLMF 5.11.1).
double StirlingRemainder(double z)
{
    const double r = 1.0 / z, r2 = r * r;
    return r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 * (1.0 / 1260.0 - r2 / 1680.0)));
}

// ln Gamma(a + b) - ln Gamma(b) for b from StirlingFrom on:
// (b - 1/2) ln(1 + a/b) + a ln(a + b) - a, plus the remainders.
double LogGammaRise(double a, double b)
{
    return (b - 0.5) * std::log1p(a / b) + a * std::log(a + b) - a + StirlingRemainder(a + b) - StirlingRemainder(b);
}

// ln(x^a (1 - x)^b / B(a, b)). With both a and b large every term is written as a small
// quantity times a or b, each small quantity taken to full precision:
// a ln(x (a + b) / a) + b ln((1 - x)(a + b) / b) + ln(ab / (a + b)) / 2 - ln(2 pi) / 2
// + remainders.
double LogFront(double a, double b, double x)
{
    if (a >= StirlingFrom && b >= StirlingFrom)
        return a * (std::log(x) + std::log1p(b / a)) + b * (std::log1p(-x) + std::log1p(a / b)) +
               0.5 * std::log(a / (a + b) * b) - HalfLogTwoPi + StirlingRemainder(a + b) - StirlingRemainder(a) -
               StirlingRemainder(b);
    const double powers = a * std::log(x) + b * std::log1p(-x);
    if (b >= StirlingFrom)
        return powers - std::lgamma(a) + LogGammaRise(a, b);
    if (a >= StirlingFrom)
        return powers - std::lgamma(b) + LogGammaRise(b, a);
    return powers + std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b);
}

// The x at which I_x(a, b) reaches p. I rises with x, so halving [0, 1] until its ends are
// neighbouring doubles finds it as well as I is known without a starting guess, and cannot
// diverge: some ninety halvings for the smallest rates a 64-bit count can give.
double InverseBeta(double a, double b, double p)
{
    double low = 0.0, high = 1.0;
    for (;;) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high)
            return middle;
        (RegularizedIncompleteBeta(a, b, middle) < p ? low : high) = middle;
    }
}

// Three significant digits in scientific notation, "1.23e-02"; std::to_chars never asks
// the locale.
std::string Scientific(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 2);
    return std::string(text, result.ptr);
}

} // namespace

// The fraction converges fast only below the mean of the distribution, (a + 1) / (a + b + 2);
// above it, I_x(a, b) = 1 - I_(1-x)(b, a) puts x there. The front factor is taken through
// its logarithm, which stays finite where the factor itself would underflow on the way.
// Accuracy: about 1e-13 near the mean, less where 1 - x stands for a small x against a
// large b, since the rounding of 1 - x then counts b times: 1e-9 for a = 4, b = 1e9.
double RegularizedIncompleteBeta(double a, double b, double x)
{
    if (!(a > 0.0) || !(b > 0.0) || !(x >= 0.0 && x <= 1.0))
        throw std::invalid_argument("RegularizedIncompleteBeta: needs a, b > 0 and x in [0, 1]");
    if (x == 0.0 || x == 1.0)
        return x;
    const double front = std::exp(LogFront(a, b, x));
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * BetaFraction(a, b, x) / a;
    return 1.0 - front * BetaFraction(b, a, 1.0 - x) / b;
}

namespace {

// Lower: the rate at which E or more errors have probability 2.5 %, I_p(E, N - E + 1);
// Upper: the rate at which E or fewer have probability 2.5 %, 1 - I_p(E + 1, N - E). For
// counts that need not be whole the beta function's arguments are the same.
TErrorRateInterval ClopperPearson(double e, double n)
{
    return {
        e == 0 ? 0.0 : InverseBeta(e, n - e + 1.0, TailProbability),
        e == n ? 1.0 : InverseBeta(e + 1.0, n - e, 1.0 - TailProbability),
    };
}

std::string RateText(std::uint64_t errors, std::uint64_t trials, const TErrorRateInterval& interval)
{
    if (errors == 0)
        return "0 (95 % below " + Scientific(interval.Upper) + ")";
    const double rate = static_cast<double>(errors) / static_cast<double>(trials);
    return Scientific(rate) + " (95 % " + Scientific(interval.Lower) + " to " + Scientific(interval.Upper) + ")";
}

} // namespace

TErrorRateInterval ErrorRateInterval(std::uint64_t errors, std::uint64_t trials)
{
    if (trials == 0 || errors > trials)
        throw std::invalid_argument("ErrorRateInterval: needs 0 < trials and errors <= trials");
    return ClopperPearson(static_cast<double>(errors), static_cast<double>(trials));
}

// d is at least 1, so the scaled trials stay at or above the scaled errors, and with both
// divided by d the rate's estimate is unchanged.
TErrorRateInterval EventErrorRateInterval(std::uint64_t errors, std::uint64_t trials, std::uint64_t squares)
{
    if (trials == 0 || errors > trials || squares < errors ||
        (errors > 0 && static_cast<double>(squares) > static_cast<double>(errors) * static_cast<double>(errors)))
        throw std::invalid_argument("EventErrorRateInterval: needs 0 < trials, errors <= trials and "
                                    "errors <= squares <= errors^2");
    if (errors == 0)
        return ErrorRateInterval(0, trials);
    const double d = static_cast<double>(squares) / static_cast<double>(errors);
    return ClopperPearson(static_cast<double>(errors) / d, static_cast<double>(trials) / d);
}

std::string ErrorRateText(std::uint64_t errors, std::uint64_t trials)
{
    return trials == 0 ? "no trials" : RateText(errors, trials, ErrorRateInterval(errors, trials));
}

std::string EventErrorRateText(std::uint64_t errors, std::uint64_t trials, std::uint64_t squares)
{
    return trials == 0 ? "no trials" : RateText(errors, trials, EventErrorRateInterval(errors, trials, squares));
}
