#pragma once

// Error rates and eye openings beyond what was counted, extrapolated from the tails of what
// was: every figure here is an extrapolation, good only as far as the tails keep the shape
// they had where they were fitted, and comes with the rates it was fitted over.
//
// - Vertically, at the instant: each eye's two inner tails (its upper level's samples
//   straying down, its lower level's straying up, TTailCounts) pooled, the fraction beyond
//   each step put on the Q scale and fitted by a line over the outer part, where
//   TailFitLeast or more samples lie beyond but no more than TailFitMost of the eye's. A
//   Gaussian tail is a straight line there; jitter and interference widen the distribution
//   at the instant, and the line follows the outer part they shape.
// - Horizontally: each wall of the counted bathtub (the slicer's rate against the phase,
//   at the fine phases where they have been counted) on the Q scale, a line against the
//   phase over the rates from TailFitLeast errors up to WallFitMost: the walls as random
//   jitter about a deterministic edge.

#include "EyeStatistics.h"

#include <array>
#include <cstdint>
#include <optional>

inline constexpr double TailFitLeast = 10;
inline constexpr double TailFitMost = 0.05;
inline constexpr double WallFitMost = 0.1;

// A line on the Q scale: rate(x) = Q(Intercept + Slope x), fitted over rates from Lowest
// to Highest.
struct TQLine {
    double Intercept = 0, Slope = 0;
    double Highest = 0, Lowest = 0;

    double RateAt(double x) const;
    // Where the rate is rate.
    double At(double rate) const;
};

struct TTailFit {
    std::int64_t Instants = 0;
    // Each level's instants, -2..+2.
    std::array<std::int64_t, TEyeStatistics::Levels> LevelCounts{};
    // Per eye (0 the top): the fraction of its two levels' samples at least d towards the
    // other level, against d; empty without enough samples out in the tail.
    std::array<std::optional<TQLine>, TEyeStatistics::Eyes> Eyes{};
    // The counted errors of an eye without a fit, at least half a level out.
    std::array<std::int64_t, TEyeStatistics::Eyes> EyeErrors{};
    // The bathtub's walls: the slicer's rate against the phase in bit periods.
    std::optional<TQLine> Left, Right;
};

// The fit of statistics' tails and walls.
TTailFit FitTails(const TEyeStatistics& statistics);

// The slicer's error rate for decisions between eye's two levels (eye as TEyeStatistics,
// 0 the top eye "+1.5") were the instant phaseUi bit periods from the nominal one
// (-0.5..+0.5) and the threshold at threshold: the fraction of the two levels' instants on
// the wrong side of it. At the instant from the eye's fitted tails; off it, that rate
// with what the fitted walls add to the slicer's rate from the instant to that phase,
// scaled as the eye's tails scale it away from the eye's own threshold: so that at that
// threshold the lines meet the bathtub where its walls stand far above the instant.
// Empty where the fit has no data (no tail fit of the eye; no walls off the instant).
std::optional<double> FittedEyeErrorRate(const TTailFit& fit, int eye, double phaseUi, double threshold);

// The figures a sweep's row and the report give, all extrapolated.
struct TExtrapolation {
    // The slicer's rate at the instant; the rates the tails were fitted over.
    std::optional<double> SlicerRate;
    double FittedFrom = 0, FittedTo = 0;
    // Per eye: the opening between its levels' tails where each holds 1e-9, 1e-12 of the
    // samples (negative when they overlap).
    std::array<std::optional<double>, TEyeStatistics::Eyes> HeightAt1e9{}, HeightAt1e12{};
    // The eye's width in bit periods where the slicer's rate stays below 1e-9, 1e-12: 0
    // where the instant's rate is above it.
    std::optional<double> WidthAt1e9, WidthAt1e12;
};
TExtrapolation Extrapolate(const TTailFit& fit);

// The counted slicer's rate at fine phase finePhase (-FinePhaseReach..FinePhaseReach),
// and over how many trials; the between-phases count only whole cycles.
struct TPhaseCount {
    std::int64_t Errors = 0, Trials = 0;
};
TPhaseCount CountAtFinePhase(const TEyeStatistics& statistics, int finePhase);

// The counted width at rate (TEyeStatistics::EyeWidthAt), from the fine phases where each
// has had enough trials to count TailFitLeast errors at that rate, and from the samples'
// phases otherwise.
std::optional<double> CountedEyeWidthAt(const TEyeStatistics& statistics, double rate);

// The Gaussian tail beyond x deviations, its logarithm (finite far beyond where the tail
// underflows), and its inverse for 0 < rate < 1.
double GaussianTailOf(double x);
double LogGaussianTail(double x);
double InverseGaussianTail(double rate);
