#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "EyeMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>

namespace {

using MeasureEyeTest = ChannelStartupTest;

TEST_F(MeasureEyeTest, IdealChannelWithoutNoiseIsWideOpen)
{
    SynthWave(TChannel());
    const TEyeFigures figures = EyeFiguresOf(WaveView());
    EXPECT_EQ(figures.Instants, 701);
    EXPECT_LT(figures.RmsDeviation, 1e-6);
    EXPECT_EQ(figures.DecisionErrors, 0);
    for (const auto& eye : figures.Eye) {
        ASSERT_TRUE(eye.has_value());
        EXPECT_NEAR(*eye, 1.0, 1e-3);
    }
}

TEST_F(MeasureEyeTest, DecisionErrorsComeWithNoise)
{
    struct TCase {
        TChannelSettings Settings;
        int FewestErrors, MostErrors;
    };
    const TCase table[] = {
        // The equaliser's residual alone closes no eye.
        {{TChannelKind::Lorentzian, 2.5, {}, 0}, 0, 0},
        {{TChannelKind::Lorentzian, 3.5, {}, 0}, 0, 0},
        // At 10 dB the noise's deviation is 0.63 at the detector for the ideal channel,
        // and 1.4 for the Lorentzian channel at 3.5, against half a level's spacing.
        {{TChannelKind::IdealEpr4, 2.5, 10.0, 0}, 150, 701},
        {{TChannelKind::Lorentzian, 3.5, 10.0, 0}, 300, 701},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(DescribeChannel(row.Settings));
        SynthWave(TChannel(row.Settings));
        const TEyeFigures figures = EyeFiguresOf(WaveView());
        EXPECT_GE(figures.DecisionErrors, row.FewestErrors);
        EXPECT_LE(figures.DecisionErrors, row.MostErrors);
    }
}

// Waves made by hand: the transitions set directly, every bit instant set to its
// ideal level plus a chosen deviation, everything between the instants 100 (which
// the measurement must not look at).
TEST_F(MeasureEyeTest, HandMadeWaves)
{
    using TEyes = std::array<std::optional<double>, 4>;
    struct TCase {
        const char* Name;
        std::function<int(int cell)> Transition;
        std::function<double(int n)> Deviation; // at instant 10 n + 5
        double Rms;
        TEyes Eyes;
        int Errors;
    };
    // Period 14: +1 at cells 0 and 7, -1 at 4 and 11. By n mod 14 the levels are
    // -2 -1 1 2 1 0 -1 -2 -1 1 2 1 0 -1: every level at even and odd n alike.
    const auto fourteen = [](int cell) {
        switch (cell % 14) {
        case 0: case 7: return 1;
        case 4: case 11: return -1;
        default: return 0;
        }
    };
    // A dibit every 7 cells: levels 1 1 -1 -1 and 0, never +-2.
    const auto dibits = [](int cell) { return cell % 7 == 0 ? 1 : cell % 7 == 1 ? -1 : 0; };
    const auto alternating = [](double size) { return [size](int n) { return n % 2 == 0 ? size : -size; }; };
    const TCase table[] = {
        // Even instants high, odd low: each eye loses twice the deviation.
        {"fourteen, 0.25", fourteen, alternating(0.25), 0.25, {0.5, 0.5, 0.5, 0.5}, 0},
        // Past the thresholds everywhere but the outer levels pushed outward, at n mod
        // 14 = 10 (+2, even) and 7 (-2, odd): 50 instants each from 20 to 720.
        {"fourteen, 0.55", fourteen, alternating(0.55), 0.55, {-0.1, -0.1, -0.1, -0.1}, 701 - 100},
        {"dibits", dibits, [](int) { return 0.0; }, 0, {std::nullopt, 1.0, 1.0, std::nullopt}, 0},
        {"silence, -0.7", [](int) { return 0; }, [](int) { return -0.7; }, 0.7, {}, 701},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        std::fill(std::begin(Wave), std::end(Wave), 100.0f);
        for (int cell = 0; cell < TransitionCells; ++cell)
            Transitions[cell] = static_cast<std::int8_t>(row.Transition(cell));
        for (int n = 20; n <= 720; ++n) {
            const int level = Transitions[n - 9] + 2 * Transitions[n - 10] + Transitions[n - 11];
            Wave[10 * n + 5] = static_cast<float>(level + row.Deviation(n));
        }
        const TEyeFigures figures = EyeFiguresOf(WaveView());
        EXPECT_EQ(figures.Instants, 701);
        EXPECT_NEAR(figures.RmsDeviation, row.Rms, 1e-6);
        EXPECT_EQ(figures.DecisionErrors, row.Errors);
        for (int eye = 0; eye < 4; ++eye) {
            ASSERT_EQ(figures.Eye[eye].has_value(), row.Eyes[eye].has_value()) << "eye " << eye;
            if (row.Eyes[eye]) {
                EXPECT_NEAR(*figures.Eye[eye], *row.Eyes[eye], 1e-6) << "eye " << eye;
            }
        }
    }
}

} // namespace
