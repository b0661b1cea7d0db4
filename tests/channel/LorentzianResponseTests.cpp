#include "ChannelFixture.h"
#include "CurrentChannel.h"
#include "LorentzianResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using LorentzianResponseTest = ChannelStartupTest;

// The residual intersymbol interference at the bit instants (the samples' deviation from
// their ideal levels without noise), against the equalised head's response summed here
// over every transition of the waveform however far away: the table, 20.5 bit periods
// either side, carries it to within a tenth or so (what lies further out is a slow
// 1/t^2 tail of alternating signs), where a table cut at -10.5..+9.4 bit periods shows
// little more than half of it.
TEST_F(LorentzianResponseTest, TheWaveformHoldsTheResponseOfEveryTransitionAtItsInstants)
{
    for (const double density : {2.5, 3.5}) {
        SCOPED_TRACE(density);
        const TChannel channel({TChannelKind::Lorentzian, density, {}, 0});
        const TTableSpan span = channel.TableSpan();
        EXPECT_GE(span.Centre, 200);
        EXPECT_EQ(span.Length - 1 - span.Centre, span.Centre) << "symmetric about the transition";
        SynthWave(channel);
        const TEqualiser equaliser = DesignEqualiser(density);
        const auto h = [&](double t) {
            double sum = 0;
            for (int m = -EqualiserReach; m <= EqualiserReach; ++m)
                sum += equaliser.Taps[m + EqualiserReach] * HeadResponse(t - m, density);
            return sum;
        };
        double isiWhole = 0, isiTable = 0, isiCut = 0;
        for (int instant = 405; instant <= 7605; instant += SamplesPerBit) {
            double whole = 0, cut = 0;
            for (int cell = 0; cell < TransitionCells; ++cell) {
                if (Transitions[cell] == 0)
                    continue;
                // Cell p's transition lies at sample 10 p + 105.
                const int offset = instant - (SamplesPerBit * cell + ResponseCentre);
                const double value = Transitions[cell] * h(offset / 10.0);
                whole += value;
                if (offset >= -ResponseCentre && offset < PulseLength - ResponseCentre)
                    cut += value;
            }
            const int n = instant / SamplesPerBit;
            const int level = Transitions[n - 9] + 2 * Transitions[n - 10] + Transitions[n - 11];
            isiWhole += std::pow(whole - level, 2);
            isiTable += std::pow(Wave[instant] - level, 2);
            isiCut += std::pow(cut - level, 2);
        }
        EXPECT_NEAR(std::sqrt(isiTable / isiWhole), 1.0, 0.15);
        EXPECT_LT(std::sqrt(isiCut / isiWhole), 0.7);
    }
}

} // namespace
