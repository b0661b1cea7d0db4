#include "CurrentChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::array<int, 6> StartupDraws = {130, 10982, 1090, 11656, 7117, 17595};

template <std::size_t N>
std::array<int, N> Draw(TRandomGen& gen)
{
    std::array<int, N> out{};
    for (int& v : out)
        v = gen.Next();
    return out;
}

TEST(RandomGenTest, SeedOneGivesTheStartupSequence)
{
    RandomGen.Seed(1);
    EXPECT_EQ(Draw<6>(RandomGen), StartupDraws);
}

TEST(RandomGenTest, FreshGeneratorStartsFromStateOne)
{
    // From state 1 the first step gives 22695478, whose bits 16..30 are 346;
    // that is the draw Seed(1) drops.
    TRandomGen gen;
    EXPECT_EQ(gen.Next(), 346);
    EXPECT_EQ(Draw<6>(gen), StartupDraws);
}

TEST(RandomGenTest, SeedReplacesTheStateAndDropsOneDraw)
{
    struct TCase {
        std::uint32_t Seed;
        std::array<int, 2> Expected;
    };
    const TCase table[] = {
        // State 0 steps to 1 (dropped), then continues as a fresh generator.
        {0u, {346, 130}},
        // State 2^32 - 1 steps to 2^32 - 22695476 (dropped); the wrap-around
        // must stay modulo 2^32.
        {0xFFFFFFFFu, {561, 22046}},
    };
    for (const auto& row : table) {
        TRandomGen gen;
        gen.Next();
        gen.Next();
        gen.Seed(row.Seed);
        EXPECT_EQ(Draw<2>(gen), row.Expected) << "seed " << row.Seed;
    }
}

} // namespace
