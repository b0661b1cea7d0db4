// The density display's scale: the render's quick table of indices gives the search's
// answer for every count, and the render writes what the search says.

#include "DensityCounts.h"
#include "DensityScale.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// Counts where a quick table could go wrong: every count up to 2^18, both sides of every
// power of two and of every sixteenth of an octave above, and many at random.
std::vector<std::uint32_t> CountsToCheck()
{
    std::vector<std::uint32_t> counts;
    for (std::uint32_t c = 0; c < (1u << 18); ++c)
        counts.push_back(c);
    for (int width = 18; width <= 32; ++width)
        for (std::uint64_t edge = std::uint64_t{1} << (width - 1); edge < (std::uint64_t{1} << width);
             edge += std::uint64_t{1} << (width - 5))
            for (std::int64_t d = -3; d <= 3; ++d)
                if (const std::int64_t c = static_cast<std::int64_t>(edge) + d; c >= 0 && c <= UINT32_MAX)
                    counts.push_back(static_cast<std::uint32_t>(c));
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i)
        counts.push_back(static_cast<std::uint32_t>(random()));
    return counts;
}

// Scales of all kinds: counts of one hit to many, after halvings, near the limit of the
// counts, narrow ones where the table may not do, and at random.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Scales()
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> scales = {
        {1, 2},         {1, 7},          {1, 256},          {256, 15 * 256},      {256, 256000},
        {300, 0xF0000000u}, {1, TDensityCounts::HalvingThreshold}, {1, UINT32_MAX}, {7, 7},
        {1000, 7000},   {99999, 700000}, {0x40000000u, UINT32_MAX}, {3, 3u << 30}};
    std::mt19937 random(5);
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t a = random() >> (random() % 32), b = random() >> (random() % 32);
        scales.push_back({std::max(1u, std::min(a, b)), std::max({1u, a, b})});
    }
    return scales;
}

TEST(DensityScaleTest, TheQuickIndexIsTheSearchsAnswerForEveryCount)
{
    const std::vector<std::uint32_t> counts = CountsToCheck();
    int quick = 0;
    for (const auto& [smallest, largest] : Scales()) {
        SCOPED_TRACE(testing::Message() << smallest << " to " << largest);
        const TDensityScale scale(smallest, largest);
        if (static_cast<double>(largest) >= 7.0 * smallest) {
            EXPECT_TRUE(scale.HasQuickIndex()) << "a sevenfold range or more";
        }
        if (!scale.HasQuickIndex())
            continue;
        ++quick;
        for (const std::uint32_t count : counts)
            ASSERT_EQ(scale.QuickIndexOf(count), scale.IndexOf(count)) << count;
    }
    EXPECT_GT(quick, 40);
}

// The whole row goes through the table where it is exact, and through the search where it
// is not, and both give the search's indices.
TEST(DensityScaleTest, ARowOfIndicesIsTheSearchsWhetherTheScaleIsWideOrNarrow)
{
    const std::vector<std::uint32_t> counts = CountsToCheck();
    std::vector<std::uint8_t> indices(counts.size());
    bool narrow = false, wide = false;
    for (const auto& [smallest, largest] : Scales()) {
        SCOPED_TRACE(testing::Message() << smallest << " to " << largest);
        const TDensityScale scale(smallest, largest);
        (scale.HasQuickIndex() ? wide : narrow) = true;
        scale.IndexRow(counts.data(), indices.data(), static_cast<int>(counts.size()));
        for (std::size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(indices[i], scale.IndexOf(counts[i])) << counts[i];
    }
    EXPECT_TRUE(narrow && wide) << "both ways tried";
}

// A render shows each count at the index the search gives it on the scale of the counts
// it finds, empty pixels included.
TEST(DensityScaleTest, ARenderShowsEveryCountAtTheSearchsIndex)
{
    TDensityCounts counts;
    counts.SetPersistence(std::nullopt);
    std::mt19937 random(3);
    for (int line = 0; line < 3000; ++line) {
        const std::uint32_t x0 = random() % PictureWidth, x1 = random() % PictureWidth;
        const std::uint32_t y0 = random() % PictureHeight, y1 = random() % PictureHeight;
        CountLine(counts.Rows(), x0, y0, x1, y1, TDensityCounts::HitUnit * (1 + random() % 50));
    }
    std::vector<std::uint8_t> pixels(std::size_t{PictureBitmapWidth} * PictureHeight);
    std::vector<PixelRow> rows(PictureHeight);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + std::size_t{PictureBitmapWidth} * y;
    counts.Render(rows.data(), 0.0, nullptr);

    std::uint32_t smallest = UINT32_MAX, largest = 0;
    int empty = 0;
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            if (const std::uint32_t c = counts.Count(x, y); c != 0) {
                smallest = std::min(smallest, c);
                largest = std::max(largest, c);
            } else {
                ++empty;
            }
    ASSERT_GT(empty, 1000);
    const TDensityScale scale(smallest, largest);
    ASSERT_TRUE(scale.HasQuickIndex());
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            ASSERT_EQ(rows[static_cast<std::size_t>(y)][x], scale.IndexOf(counts.Count(x, y))) << x << "," << y;
}

} // namespace
