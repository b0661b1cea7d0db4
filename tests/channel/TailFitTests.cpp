#include "Stream.h"
#include "Sweep.h"
#include "TailFit.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>

namespace {

// Statistics of levels drawn evenly from -2..+2, each sample its level plus Gaussian noise
// of deviation sigma at every phase.
TEyeStatistics GaussianStatistics(double sigma, int instants)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal(0.0, sigma);
    std::uniform_int_distribution<int> levels(-2, 2);
    TEyeStatistics statistics;
    std::array<float, Phases> around{};
    for (int n = 0; n < instants; ++n) {
        const int level = levels(random);
        for (float& sample : around)
            sample = static_cast<float>(level + normal(random));
        statistics.Add(level, around.data());
    }
    return statistics;
}

} // namespace

// Gaussian tails of a known deviation are fitted as the line of that deviation, and what
// the fit extrapolates is the Gaussian's value, far below what was counted.
TEST(TailFitTest, GaussianTailsGiveTheGaussiansFigures)
{
    for (const double sigma : {0.1, 0.15}) {
        const TEyeStatistics statistics = GaussianStatistics(sigma, 400000);
        const TTailFit fit = FitTails(statistics);
        const TExtrapolation figures = Extrapolate(fit);
        for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
            const auto e = static_cast<std::size_t>(eye);
            ASSERT_TRUE(fit.Eyes[e].has_value()) << sigma << " eye " << eye;
            EXPECT_NEAR(fit.Eyes[e]->Slope * sigma, 1.0, 0.05) << sigma << " eye " << eye;
            EXPECT_NEAR(fit.Eyes[e]->Intercept, 0.0, 0.15) << sigma << " eye " << eye;
            ASSERT_TRUE(figures.HeightAt1e9[e].has_value());
            EXPECT_NEAR(*figures.HeightAt1e9[e], 1 - 2 * sigma * InverseGaussianTail(1e-9), 0.03) << sigma;
            EXPECT_LT(*figures.HeightAt1e12[e], *figures.HeightAt1e9[e]);
            // Decisions between the eye's levels with the threshold a quarter level up: the
            // upper level's tail a quarter level from it, the lower's three quarters.
            const double threshold = 1.75 - eye;
            const double expected = 0.5 * (GaussianTailOf(0.25 / sigma) + GaussianTailOf(0.75 / sigma));
            const std::optional<double> rate = FittedEyeErrorRate(fit, eye, 0.0, threshold);
            ASSERT_TRUE(rate.has_value());
            EXPECT_NEAR(std::log(*rate / expected), 0.0, std::log(1.3)) << sigma << " eye " << eye;
        }
        // Eight tails of a fifth of the instants each, every one Q(0.5 / sigma) beyond.
        const double slicer = 8 * 0.2 * GaussianTailOf(0.5 / sigma);
        ASSERT_TRUE(figures.SlicerRate.has_value());
        EXPECT_NEAR(std::log(*figures.SlicerRate / slicer), 0.0, std::log(1.5)) << sigma;
        EXPECT_GE(figures.FittedFrom, TailFitLeast / 400000 / 2);
        EXPECT_LE(figures.FittedTo, TailFitMost);
        EXPECT_FALSE(FittedEyeErrorRate(fit, 0, 0.2, 1.5).has_value()) << "no walls, no phase but the instant";
    }
}

// Between its samples the stream gives its own synthesis: at the samples the window's
// values, and between them values that join them smoothly.
TEST(TailFitTest, TheStreamBetweenItsSamplesIsItsOwnSignal)
{
    const TChannelSettings channels[] = {{TChannelKind::IdealEpr4, 2.5, 20.0, 0},
                                         {TChannelKind::Lorentzian, 3.5, 14.0, 15}};
    for (const TChannelSettings& settings : channels) {
        TStream stream(TChannel(settings), 3, 64);
        double largestStep = 0;
        for (int n = 0; n < 3000; ++n) {
            const std::int64_t instant = stream.NextWindowIndex();
            const float* window = stream.NextWindow();
            for (int sample = -PhaseReach; sample <= PhaseReach; ++sample)
                ASSERT_NEAR(stream.SignalAt(instant, sample * FineStepsPerSample), window[5 + sample], 2e-4)
                    << n << " " << sample;
            for (int step = -FinePhaseReach; step < FinePhaseReach; ++step)
                largestStep = std::max(largestStep, std::abs(stream.SignalAt(instant, step + 1) -
                                                             stream.SignalAt(instant, step)));
        }
        // A fiftieth of a bit period moves the signal little: a jump would be a misread.
        EXPECT_LT(largestStep, 0.25);
        EXPECT_GT(largestStep, 0.01);
    }
}

namespace {

struct TFitCase {
    TChannelSettings Settings;
    const char* Name;
};

} // namespace

// On a channel's own stream, the fit on a few hundred thousand bits agrees with the count
// where the count is sure; the errors between the samples are those of the stream's signal
// at the instants and phases the rotation names, every one counted.
TEST(TailFitTest, TheFitAndTheFinePhasesAgreeWithCounts)
{
    const TFitCase cases[] = {{{TChannelKind::IdealEpr4, 2.5, 22.0, 0}, "ideal"},
                              {{TChannelKind::Lorentzian, 3.5, 32.0, 8}, "lorentzian jittered"}};
    for (const TFitCase& c : cases) {
        const std::atomic<bool> cancel = false;
        std::atomic<std::int64_t> bits = 0;
        const std::int64_t instants = 320000 + 5;
        const TSweepPoint point = MeasurePoint(c.Settings, {instants, std::nullopt}, 11, cancel, bits);
        const double counted = static_cast<double>(point.Statistics.Errors()) / static_cast<double>(instants);
        ASSERT_GT(counted, 2e-4) << c.Name;
        ASSERT_LT(counted, 2e-2) << c.Name;
        const TExtrapolation figures = Extrapolate(FitTails(point.Statistics));
        ASSERT_TRUE(figures.SlicerRate.has_value()) << c.Name;
        EXPECT_NEAR(std::log(*figures.SlicerRate / counted), 0.0, std::log(1.5)) << c.Name << " counted " << counted;

        TStream stream(TChannel(c.Settings), 11, 1024);
        std::array<std::int64_t, BetweenPhases> errors{};
        int between = 0;
        for (std::int64_t n = 0; n < instants; ++n) {
            const std::int64_t instant = stream.NextWindowIndex();
            stream.NextWindow();
            if (n % BetweenEvery != 0)
                continue;
            errors[static_cast<std::size_t>(between)] +=
                TEyeStatistics::Decide(stream.SignalAt(instant, TTailCounts::FinePhaseOf(between))) !=
                stream.LevelAt(instant);
            between = (between + 1) % BetweenPhases;
        }
        // The last cycle is whole: the instants are a whole number of cycles and a few.
        const TTailCounts& tails = point.Statistics.Tails();
        EXPECT_EQ(tails.Cycles(), instants / (BetweenEvery * BetweenPhases)) << c.Name;
        std::int64_t total = 0;
        for (int b = 0; b < BetweenPhases; ++b) {
            EXPECT_EQ(tails.BetweenErrors(b), errors[static_cast<std::size_t>(b)]) << c.Name << " " << b;
            total += errors[static_cast<std::size_t>(b)];
        }
        EXPECT_GT(total, 0) << c.Name;
        // Read back by their fine phases, the counts are those of the rotation.
        for (int b = 0; b < BetweenPhases; ++b) {
            const int fine = TTailCounts::FinePhaseOf(b);
            const TPhaseCount here = CountAtFinePhase(point.Statistics, fine);
            EXPECT_EQ(here.Errors, tails.BetweenErrors(b));
            EXPECT_EQ(here.Trials, tails.Cycles());
        }
    }
}

// Where the fitted walls reach 1e-3, far above the rate at the instant, the lines of 1e-3
// at each eye's own threshold meet the bathtub: the contours and the eye width at 1e-3
// tell the same story.
TEST(TailFitTest, AtTheEyesThresholdsTheRateOffTheInstantMeetsTheBathtub)
{
    const std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    const TSweepPoint point =
        MeasurePoint({TChannelKind::IdealEpr4, 2.5, 26.0, 3}, {300000, std::nullopt}, 5, cancel, bits);
    const TTailFit fit = FitTails(point.Statistics);
    ASSERT_TRUE(fit.Left && fit.Right);
    const auto walls = [&](double phase) { return fit.Left->RateAt(phase) + fit.Right->RateAt(phase); };
    // The right wall's 1e-3, the rate rising from the instant to half a bit period late.
    double low = 0, high = 0.5;
    for (int step = 0; step < 60; ++step)
        (walls((low + high) / 2) < 1e-3 ? low : high) = (low + high) / 2;
    const double wall = (low + high) / 2;
    const std::optional<double> counted = point.Statistics.EyeWidthAt(1e-3);
    ASSERT_TRUE(counted.has_value());
    EXPECT_NEAR(2 * wall, *counted, 0.04) << "the fitted walls stand where the counted ones do";
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        const std::optional<double> atInstant = FittedEyeErrorRate(fit, eye, 0.0, 1.5 - eye);
        ASSERT_TRUE(atInstant.has_value()) << eye;
        ASSERT_LT(*atInstant, 1e-4) << eye;
        const std::optional<double> atWall = FittedEyeErrorRate(fit, eye, wall, 1.5 - eye);
        ASSERT_TRUE(atWall.has_value()) << eye;
        EXPECT_NEAR(std::log(*atWall / 1e-3), 0.0, std::log(1.15)) << eye;
        // Off the eye's threshold, towards either level, more.
        EXPECT_GT(*FittedEyeErrorRate(fit, eye, wall, 1.5 - eye + 0.2), *atWall) << eye;
        EXPECT_GT(*FittedEyeErrorRate(fit, eye, wall, 1.5 - eye - 0.2), *atWall) << eye;
    }
}
