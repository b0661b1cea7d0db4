#pragma once

// Each test starts from the program's start-up state: both generators seeded as at
// start-up. The response tables of a channel are read here over the 200 entries around
// the transition's instant that the ideal channel's table spans, entry 105 the instant.

#include "Channel.h"
#include "CurrentChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

class ChannelStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
    }
};

// The channel's response to a transition written on time, as the synthesis adds it.
inline std::array<float, PulseLength> PulseOf(const TChannel& channel)
{
    std::array<float, PulseLength> pulse;
    const int first = channel.TableSpan().Centre - ResponseCentre;
    std::copy_n(channel.TransitionTable().begin() + first, PulseLength, pulse.begin());
    return pulse;
}

// The channel's response to a transition written delay bit periods late.
inline std::array<double, PulseLength> DelayedResponse(const TChannel& channel, double delay)
{
    std::vector<double> whole(static_cast<std::size_t>(channel.TableSpan().Length));
    channel.ResponseDelayedBy(delay, whole);
    std::array<double, PulseLength> out;
    std::copy_n(whole.begin() + (channel.TableSpan().Centre - ResponseCentre), PulseLength, out.begin());
    return out;
}
