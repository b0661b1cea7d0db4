#pragma once

// How sure a measured error rate is: E errors seen in N independent trials. A count of rare
// errors says little on its own (3 errors in a million could well be 1 or 8), so the rate is
// given with the exact Clopper-Pearson 95 % interval, the range of rates under which seeing
// E or more errors, and E or fewer, are each no less likely than 2.5 %.

#include <cstdint>
#include <string>

struct TErrorRateInterval {
    double Lower;
    double Upper;
};

// The regularized incomplete beta function I_x(a, b), for a, b > 0 and x in [0, 1]: the
// probability that the a-th smallest of a + b - 1 uniform draws lies below x. Binomial tails
// are its values: P(at least E errors in N at rate p) = I_p(E, N - E + 1).
double RegularizedIncompleteBeta(double a, double b, double x);

// The Clopper-Pearson 95 % interval of the rate for errors of trials (errors <= trials,
// trials > 0, or std::invalid_argument is thrown). Lower is 0 for no errors, Upper 1 when
// every trial failed.
TErrorRateInterval ErrorRateInterval(std::uint64_t errors, std::uint64_t trials);

// The same for errors that come in events of several at once, as a detector with memory
// makes them: squares is the sum over the events of the square of their errors. Events are
// independent where errors are not, so the count's variance is squares rather than
// errors; the count divided by d = squares / errors, over trials / d, is then as sure as a
// count of independent errors of that size, and gives the Clopper-Pearson interval (of
// counts that need not be whole). Events of one error each give ErrorRateInterval; events
// of L errors each the interval of the event count, scaled by L. With no errors, as
// ErrorRateInterval. Throws std::invalid_argument unless 0 < trials, errors <= trials and
// errors <= squares <= errors^2.
TErrorRateInterval EventErrorRateInterval(std::uint64_t errors, std::uint64_t trials, std::uint64_t squares);

// The rate with its interval, three significant digits, with a point in every locale:
// "1.23e-02 (95 % 1.02e-02 to 1.47e-02)". With no errors only an upper bound means anything,
// the interval's upper end, 1 - 0.025^(1/N) or about 3.69 / N, the number a sweep's table
// writes: "0 (95 % below 3.69e-06)". With no trials: "no trials".
std::string ErrorRateText(std::uint64_t errors, std::uint64_t trials);
// The same with the interval of errors that come in events (see EventErrorRateInterval).
std::string EventErrorRateText(std::uint64_t errors, std::uint64_t trials, std::uint64_t squares);
