// Palette conversion: every path this processor runs gives the plain lookup's pixels, and
// writes exactly the pixels it is asked for.

#include "PaletteConversion.h"
#include "VectorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Untouched = 0x12345678u;

ColourTable RandomTable(std::mt19937& random)
{
    ColourTable table;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 256; ++i)
        table.Set(i, static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)),
                  static_cast<std::uint8_t>(byte(random)));
    return table;
}

TEST(ColourTable, HoldsOpaqueColoursAndStartsBlack)
{
    ColourTable table;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table.Colour(i), 0xFF000000u) << i;
    table.Set(7, 0x12, 0x34, 0x56);
    EXPECT_EQ(table.Colour(7), 0xFF123456u);
    EXPECT_EQ(table.Plane(0)[7], 0x56);
    EXPECT_EQ(table.Plane(1)[7], 0x34);
    EXPECT_EQ(table.Plane(2)[7], 0x12);
}

// Plain is always there, first, and alone when built for any processor but x86-64; the
// fastest is taken, and ConvertRow takes the path chosen.
TEST(ConversionPaths, PlainIsAlwaysThereFirstAndTheChosenOneIsTaken)
{
    const std::vector<ConversionPath>& paths = ConversionPaths().Supported();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), ConversionPath::Plain);
#ifndef PATH_CHOICE_X86
    EXPECT_EQ(paths.size(), 1U);
#endif
    const ConversionPath chosen = ConversionPaths().Active();
    EXPECT_EQ(chosen, paths.back()) << "the fastest supported path is the one taken";

    ASSERT_TRUE(ConversionPaths().Use(ConversionPath::Plain));
    EXPECT_EQ(ConversionPaths().Active(), ConversionPath::Plain);
    ColourTable table;
    table.Set(3, 1, 2, 3);
    const std::uint8_t index = 3;
    std::uint32_t pixel = 0;
    ConvertRow(table, &index, &pixel, 1);
    EXPECT_EQ(pixel, 0xFF010203u);
    EXPECT_TRUE(ConversionPaths().Use(chosen));
}

class ConversionPathTest : public ::testing::TestWithParam<ConversionPath> {};

TEST_P(ConversionPathTest, EveryIndexGivesItsColour)
{
    std::mt19937 random(7);
    const ColourTable table = RandomTable(random);
    std::vector<std::uint8_t> indices(256);
    std::iota(indices.begin(), indices.end(), 0);
    std::shuffle(indices.begin(), indices.end(), random);
    std::vector<std::uint32_t> pixels(256, Untouched);
    ConversionPaths().Of(GetParam())(table, indices.data(), pixels.data(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(pixels[i], table.Colour(indices[i])) << "index " << int(indices[i]);
}

// Every width up to 200 covers every remainder of the wide paths' 64-pixel steps, at
// source and target addresses off the usual alignment; the pixels either side of the row
// must stay as they were.
TEST_P(ConversionPathTest, MatchesThePlainLookupAtEveryWidthAndOffset)
{
    std::mt19937 random(11);
    for (int round = 0; round < 2; ++round) {
        const ColourTable table = RandomTable(random);
        std::vector<std::uint8_t> indices(300);
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::uint8_t& index : indices)
            index = static_cast<std::uint8_t>(byte(random));

        for (int width = 1; width <= 200; ++width) {
            for (int sourceOffset : {0, 1, 3, 33}) {
                for (int targetOffset : {1, 3, 17}) {
                    std::vector<std::uint32_t> expected(width + 40, Untouched);
                    std::vector<std::uint32_t> actual(width + 40, Untouched);
                    ConversionPaths().Of(ConversionPath::Plain)(table, indices.data() + sourceOffset,
                               expected.data() + targetOffset, width);
                    ConversionPaths().Of(GetParam())(table, indices.data() + sourceOffset, actual.data() + targetOffset, width);
                    ASSERT_EQ(actual, expected)
                        << "width " << width << ", source offset " << sourceOffset << ", target offset " << targetOffset;
                }
            }
        }
    }
}

TEST_P(ConversionPathTest, NothingToConvertWritesNothing)
{
    const ColourTable table;
    const std::uint8_t index = 0;
    std::uint32_t pixel = Untouched;
    ConversionPaths().Of(GetParam())(table, &index, &pixel, 0);
    EXPECT_EQ(pixel, Untouched);
}

// A path that left the upper halves of the vector registers in use would slow down every
// baseline instruction after it (VectorState.h).
TEST_P(ConversionPathTest, LeavesTheUpperVectorHalvesClear)
{
    if (!UpperVectorStateInUse())
        GTEST_SKIP() << "this processor cannot say whether they are in use";
    const ColourTable table;
    const std::vector<std::uint8_t> indices(500, 7);
    std::vector<std::uint32_t> pixels(500);
    ConversionPaths().Of(GetParam())(table, indices.data(), pixels.data(), 500);
    EXPECT_EQ(UpperVectorStateInUse(), false);
}

INSTANTIATE_TEST_SUITE_P(Supported, ConversionPathTest, ::testing::ValuesIn(ConversionPaths().Supported()),
                         [](const auto& info) { return std::string(ConversionPaths().Name(info.param)); });

} // namespace
