#include "PixelCanvas.h"
#include "Raster.h"
#include "RasterReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using FadeFunction = void (*)(RowTable, std::uint32_t, std::uint32_t);

struct FadeImpl {
    const char* name;
    FadeFunction fade;
};

// The fast path and the per-pixel version must agree on every rule below.
const std::vector<FadeImpl> kFadeImpls = {
    {"Fast", &::FadeBmp},
    {"Reference", &raster_reference::FadeBmp},
};

// Fills a 40 x 3 block with one value, fades it `calls` times over a run of 2 rows of 37
// bytes (74 bytes: past the 64-byte and 16-byte blocks into a byte-wise tail) and checks
// the run holds `expected` and the rest is untouched. Only entry 0 may be read.
::testing::AssertionResult FadesTo(FadeFunction fade, std::uint8_t start, int calls, std::uint8_t expected)
{
    constexpr std::uint32_t kWidth = 40;
    constexpr std::uint32_t kRun = 2 * 37;
    PixelCanvas canvas(kWidth, 3, kWidth, start);
    canvas.DecoyAllBut({0});
    for (int i = 0; i < calls; ++i)
        fade(canvas.Table(), 2, 37);
    std::vector<Pixel> written;
    for (std::uint32_t i = 0; i < kRun; ++i)
        written.push_back({i % kWidth, i / kWidth, expected});
    return canvas.Holds(written);
}

struct FadeSteps {
    std::uint8_t start;
    int calls;
    std::uint8_t expected;
};

class FadeRule : public ::testing::TestWithParam<std::tuple<FadeSteps, FadeImpl>> {};

TEST_P(FadeRule, StepsDownWithinGroupOf32)
{
    const auto& [c, impl] = GetParam();
    EXPECT_TRUE(FadesTo(impl.fade, c.start, c.calls, c.expected));
}

const std::vector<FadeSteps> kFadeSteps = {
    // One call on single values.
    {127, 1, 126}, {97, 1, 96}, {96, 1, 0}, {255, 1, 254}, {224, 1, 0},
    {32, 1, 0}, {31, 1, 30}, {10, 1, 9}, {1, 1, 0}, {0, 1, 0},
    // A trace pixel on the persistence ramp, and one below the first group.
    {127, 31, 96}, {127, 32, 0}, {10, 9, 1}, {10, 10, 0},
};

INSTANTIATE_TEST_SUITE_P(Fade, FadeRule, ::testing::Combine(::testing::ValuesIn(kFadeSteps), ::testing::ValuesIn(kFadeImpls)),
                         [](const auto& info) {
                             const FadeSteps& s = std::get<0>(info.param);
                             return std::to_string(s.start) + "After" + std::to_string(s.calls) + "To" +
                                    std::to_string(s.expected) + "_" + std::get<1>(info.param).name;
                         });

// The run loop's call on the picture block: 400 rows of 500 bytes, rows 504 apart. The
// run is the first 200,000 bytes from the start of row 0, padding included, and the last
// 1,600 bytes of the block (columns 416 on of row 396, and rows 397 to 399) keep their values.
TEST(FadeBmpPicture, FadesFirst200000BytesOfStridedBlock)
{
    constexpr std::uint32_t kStride = 504;
    constexpr std::uint32_t kRows = 400;
    PixelCanvas canvas(kStride, kRows, kStride, 0);
    for (std::uint32_t y = 0; y < kRows; ++y)
        for (std::uint32_t x = 0; x < kStride; ++x)
            canvas.At(x, y) = static_cast<std::uint8_t>(x * 7 + y * 13 + 1);
    canvas.Rebase();
    canvas.DecoyAllBut({0});

    FadeBmp(canvas.Table(), 400, 500);

    std::vector<Pixel> written;
    for (std::uint32_t i = 0; i < 400 * 500; ++i) {
        const std::uint32_t x = i % kStride;
        const std::uint32_t y = i / kStride;
        written.push_back({x, y, raster_reference::FadeValue(static_cast<std::uint8_t>(x * 7 + y * 13 + 1))});
    }
    EXPECT_EQ(written.back().x, 415U);
    EXPECT_EQ(written.back().y, 396U);
    EXPECT_TRUE(canvas.Holds(written));
}

// An empty run writes nothing.
class FadeEmptyRun : public ::testing::TestWithParam<std::tuple<std::uint32_t, std::uint32_t>> {};

TEST_P(FadeEmptyRun, WritesNothing)
{
    const auto [rowCount, rowLength] = GetParam();
    PixelCanvas canvas(24, 4, 24, 0x7F);
    canvas.DecoyAllBut({0});
    FadeBmp(canvas.Table(), rowCount, rowLength);
    EXPECT_TRUE(canvas.Holds({}));
}

INSTANTIATE_TEST_SUITE_P(Fade, FadeEmptyRun,
                         ::testing::Values(std::tuple{0U, 24U}, std::tuple{4U, 0U}, std::tuple{0U, 0U}));

// The vectorised fade against the per-pixel one on random contents, run lengths and
// start addresses, including guard bytes on both sides of the run.
TEST(FadeBmpFastPath, MatchesReferenceOnRandomRuns)
{
    std::mt19937 rng(7031);
    for (int n = 0; n < 2000; ++n) {
        const std::uint32_t offset = rng() % 32;
        const std::uint32_t rowLength = 1 + rng() % 150;
        const std::uint32_t rowCount = 1 + rng() % (n % 4 == 0 ? 1 : 12);
        std::vector<std::uint8_t> fast(64 + std::size_t{rowCount} * rowLength + 32);
        for (auto& b : fast)
            b = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> reference = fast;

        // A table of one entry: reading any other would be an out-of-bounds read.
        PixelRow fastRow[1] = {fast.data() + offset};
        PixelRow referenceRow[1] = {reference.data() + offset};
        FadeBmp(fastRow, rowCount, rowLength);
        raster_reference::FadeBmp(referenceRow, rowCount, rowLength);
        ASSERT_EQ(fast, reference) << "offset " << offset << ", " << rowCount << " rows of " << rowLength;
    }
}

} // namespace
