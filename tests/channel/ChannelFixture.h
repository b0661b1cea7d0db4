#pragma once

// Each test starts from the program's start-up state (both generators seeded as at
// start-up, the ideal channel) and leaves the ideal channel behind.

#include "CurrentChannel.h"

#include <gtest/gtest.h>

class ChannelStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetChannelSettings({});
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
    }
    void TearDown() override { SetChannelSettings({}); }
};
