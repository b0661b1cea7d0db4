#include "DecimalCommaLocale.h"
#include "ErrorRate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// P(X <= k) for X binomial with n trials at rate p, summed term by term: C(n, i) p^i
// (1 - p)^(n - i), the binomial coefficient built up as a running product, in logarithms.
double BinomialAtMost(std::uint64_t k, std::uint64_t n, double p)
{
    double logCoefficient = 0.0, sum = 0.0;
    for (std::uint64_t i = 0; i <= k; ++i) {
        if (i > 0)
            logCoefficient += std::log(static_cast<double>(n - i + 1) / static_cast<double>(i));
        const double k = static_cast<double>(i), rest = static_cast<double>(n - i);
        sum += std::exp(logCoefficient + k * std::log(p) + rest * std::log1p(-p));
    }
    return sum;
}

// The rate p in (0, 1) at which falling(p), a falling function, reaches target; by halving.
template <class Function>
double Solve(Function falling, double target)
{
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double middle = (low + high) / 2;
        (falling(middle) > target ? low : high) = middle;
    }
    return (low + high) / 2;
}

// Clopper-Pearson from its definition: the lower end is the rate at which E or more errors
// have probability 2.5 %, the upper end the one at which E or fewer have.
TErrorRateInterval ReferenceInterval(std::uint64_t errors, std::uint64_t trials)
{
    return {
        errors == 0 ? 0.0 : Solve([&](double p) { return BinomialAtMost(errors - 1, trials, p); }, 0.975),
        errors == trials ? 1.0 : Solve([&](double p) { return BinomialAtMost(errors, trials, p); }, 0.025),
    };
}

TEST(ErrorRateTest, IncompleteBetaMatchesItsClosedForms)
{
    struct TCase {
        double A, B, X, Expected;
    };
    const TCase table[] = {
        {1, 1, 0.3, 0.3},                                         // uniform
        {3, 1, 0.7, 0.343},                                       // x^a
        {1, 4, 0.2, 1 - 0.4096},                                  // 1 - (1 - x)^b
        {1, 1e9, 1e-9, -std::expm1(1e9 * std::log1p(-1e-9))},     // the same, a billion trials
        {2.5, 2.5, 0.5, 0.5},                                     // symmetric
        {1e6, 1e6, 0.5, 0.5},                                     // symmetric, far from small
        {3, 8, 0.3, 1 - BinomialAtMost(2, 10, 0.3)},              // at least 3 of 10
        {8, 3, 0.7, BinomialAtMost(2, 10, 0.3)},                  // the mirror of that
        {1000, 999'001, 1.0639e-3, 1 - BinomialAtMost(999, 1'000'000, 1.0639e-3)},
        {4, 1e9 - 3, 4e-9, 1 - BinomialAtMost(3, 1'000'000'000, 4e-9)},
    };
    for (const TCase& row : table)
        EXPECT_NEAR(RegularizedIncompleteBeta(row.A, row.B, row.X), row.Expected, 1e-12)
            << "I_" << row.X << "(" << row.A << ", " << row.B << ")";
    EXPECT_EQ(RegularizedIncompleteBeta(2, 3, 0.0), 0.0);
    EXPECT_EQ(RegularizedIncompleteBeta(2, 3, 1.0), 1.0);
    EXPECT_THROW(RegularizedIncompleteBeta(0, 3, 0.5), std::invalid_argument);
    EXPECT_THROW(RegularizedIncompleteBeta(2, 3, 1.5), std::invalid_argument);
}

// To seven digits, more than the three the text shows; the worst row, 3 in a billion, is good
// to eight.
TEST(ErrorRateTest, IntervalIsTheBinomialTailsOwn)
{
    struct TCase {
        std::uint64_t Errors, Trials;
    };
    const TCase table[] = {
        {1, 10},     {5, 10},       {3, 50},         {17, 100},           {99, 100},
        {123, 10'000}, {250, 100'000}, {1000, 1'000'000}, {3, 1'000'000'000},
    };
    for (const TCase& row : table) {
        const TErrorRateInterval actual = ErrorRateInterval(row.Errors, row.Trials);
        const TErrorRateInterval expected = ReferenceInterval(row.Errors, row.Trials);
        EXPECT_NEAR(actual.Lower, expected.Lower, 1e-7 * expected.Lower) << row.Errors << " of " << row.Trials;
        EXPECT_NEAR(actual.Upper, expected.Upper, 1e-7 * expected.Upper) << row.Errors << " of " << row.Trials;
    }
}

TEST(ErrorRateTest, IntervalHasItsKnownValues)
{
    // The published values for 1 and 5 errors in 10 trials.
    const TErrorRateInterval oneInTen = ErrorRateInterval(1, 10), fiveInTen = ErrorRateInterval(5, 10);
    EXPECT_NEAR(oneInTen.Lower, 0.002528578544, 1e-12);
    EXPECT_NEAR(oneInTen.Upper, 0.445016117028, 1e-12);
    EXPECT_NEAR(fiveInTen.Lower, 0.187086028447, 1e-12);
    EXPECT_NEAR(fiveInTen.Upper, 0.812913971553, 1e-12);

    // No errors: from 0 to 1 - 0.025^(1/N); all wrong: from 0.025^(1/N) to 1. The upper end
    // comes through 1 - x, whose rounding counts N times: nine digits at a million trials.
    for (const std::uint64_t trials : {std::uint64_t{1}, std::uint64_t{10}, std::uint64_t{1'000'000}}) {
        const double n = static_cast<double>(trials);
        const double root = std::exp(std::log(0.025) / n);
        const TErrorRateInterval none = ErrorRateInterval(0, trials), all = ErrorRateInterval(trials, trials);
        EXPECT_EQ(none.Lower, 0.0);
        EXPECT_NEAR(none.Upper, -std::expm1(std::log(0.025) / n), 1e-9 * none.Upper) << trials;
        EXPECT_NEAR(all.Lower, root, 1e-12) << trials;
        EXPECT_EQ(all.Upper, 1.0);
    }
}

TEST(ErrorRateTest, RefusesCountsThatCannotBe)
{
    EXPECT_THROW(ErrorRateInterval(0, 0), std::invalid_argument);
    EXPECT_THROW(ErrorRateInterval(11, 10), std::invalid_argument);
    EXPECT_THROW(ErrorRateText(11, 10), std::invalid_argument);
}

// Errors in events of L each are as sure as their events: the interval of E / L events of
// N / L trials (N a multiple of L). With one error an event the count is of independent errors, and with none
// only the trials count.
TEST(ErrorRateTest, ErrorsInEventsAreAsSureAsTheirEvents)
{
    struct TCase {
        std::uint64_t Events, Trials, Length;
    };
    const TCase table[] = {{1, 99, 3}, {40, 4'000'000, 1}, {40, 3'999'999, 3}, {7, 1'000, 5}, {12, 24, 2}};
    for (const TCase& row : table) {
        const std::uint64_t errors = row.Events * row.Length;
        const TErrorRateInterval clustered = EventErrorRateInterval(errors, row.Trials, errors * row.Length);
        const TErrorRateInterval events = ErrorRateInterval(row.Events, row.Trials / row.Length);
        EXPECT_NEAR(clustered.Lower, events.Lower, 1e-9 * events.Lower) << row.Events << " events of " << row.Length;
        EXPECT_NEAR(clustered.Upper, events.Upper, 1e-9 * events.Upper) << row.Events << " events of " << row.Length;
    }
    const TErrorRateInterval none = EventErrorRateInterval(0, 1'000'000, 0);
    EXPECT_EQ(none.Lower, 0.0);
    EXPECT_EQ(none.Upper, ErrorRateInterval(0, 1'000'000).Upper);
    EXPECT_EQ(EventErrorRateText(0, 1'000'000, 0), ErrorRateText(0, 1'000'000));
    // Events of uneven size widen the interval beyond that of their mean size.
    const TErrorRateInterval even = EventErrorRateInterval(60, 100'000, 60 * 3);
    const TErrorRateInterval uneven = EventErrorRateInterval(60, 100'000, 10 * 1 + 10 * 25);
    EXPECT_LT(uneven.Lower, even.Lower);
    EXPECT_GT(uneven.Upper, even.Upper);
}

TEST(ErrorRateTest, RefusesEventCountsThatCannotBe)
{
    EXPECT_THROW(EventErrorRateInterval(0, 0, 0), std::invalid_argument);
    EXPECT_THROW(EventErrorRateInterval(11, 10, 11), std::invalid_argument);
    EXPECT_THROW(EventErrorRateInterval(5, 10, 4), std::invalid_argument);  // fewer squares than errors
    EXPECT_THROW(EventErrorRateInterval(5, 10, 26), std::invalid_argument); // more than one event of all
}

using ErrorRateUnderDecimalComma = DecimalCommaLocale;

TEST_F(ErrorRateUnderDecimalComma, TextGivesRateAndIntervalWithAPoint)
{
    struct TCase {
        std::uint64_t Errors, Trials;
        const char* Expected;
    };
    const TCase table[] = {
        {123, 10'000, "1.23e-02 (95 % 1.02e-02 to 1.47e-02)"},
        {3, 1'000'000'000, "3.00e-09 (95 % 6.19e-10 to 8.77e-09)"},
        {10, 10, "1.00e+00 (95 % 6.92e-01 to 1.00e+00)"},
        // No errors: the interval's upper end, 1 - 0.025^(1/N), about 3.69 / N.
        {0, 1'000'000, "0 (95 % below 3.69e-06)"},
        {0, 2, "0 (95 % below 8.42e-01)"},
        {0, 0, "no trials"},
    };
    for (const TCase& row : table)
        EXPECT_EQ(ErrorRateText(row.Errors, row.Trials), row.Expected) << row.Errors << " of " << row.Trials;
}

} // namespace
