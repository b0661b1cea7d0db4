#include "FadePaths.h"
#include "PixelCanvas.h"
#include "Raster.h"
#include "RasterReference.h"
#include "VectorState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using AnyFade = std::function<void(RowTable, std::uint32_t, std::uint32_t)>;

struct FadeImpl {
    std::string name;
    AnyFade fade;
};

// FadeBmp as callers reach it, and every path this processor runs, Plain among them.
std::vector<FadeImpl> FadeImpls()
{
    std::vector<FadeImpl> impls = {{"FadeBmp", &::FadeBmp}};
    for (const FadePath path : FadePaths().Supported())
        impls.push_back({FadePaths().Name(path), FadePaths().Of(path)});
    return impls;
}

// Fills a 40 x 3 block with one value, fades it `calls` times over a run of 2 rows of 37
// bytes (74 bytes: whole vector blocks of every width and a partial one after them) and
// checks the run holds `expected` and the rest is untouched. Only entry 0 may be read.
::testing::AssertionResult FadesTo(const AnyFade& fade, std::uint8_t start, int calls, std::uint8_t expected)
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

INSTANTIATE_TEST_SUITE_P(Fade, FadeRule, ::testing::Combine(::testing::ValuesIn(kFadeSteps), ::testing::ValuesIn(FadeImpls())),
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

// The run is rowCount * rowLength bytes with the product taken in 32 bits: an empty run,
// also one whose product wraps to 0, writes nothing, and a product that wraps past
// 2^32 fades only what is left over.
struct RunLength {
    const char* name;
    std::uint32_t rowCount;
    std::uint32_t rowLength;
    std::uint32_t bytes;
};

const std::vector<RunLength> kRunLengths = {
    {"NoRows", 0, 24, 0},
    {"EmptyRows", 4, 0, 0},
    {"NoRowsOfNoBytes", 0, 0, 0},
    {"ProductWrapsToZero", 2, 0x80000000U, 0},
    {"ProductWrapsToTwo", 3, 0x55555556U, 2},
};

class FadeRunLength : public ::testing::TestWithParam<std::tuple<RunLength, FadeImpl>> {};

TEST_P(FadeRunLength, FadesProductOfRowCountAndLengthIn32Bits)
{
    const auto& [run, impl] = GetParam();
    PixelCanvas canvas(24, 4, 24, 0x7F);
    canvas.DecoyAllBut({0});
    impl.fade(canvas.Table(), run.rowCount, run.rowLength);
    std::vector<Pixel> written;
    for (std::uint32_t i = 0; i < run.bytes; ++i)
        written.push_back({i, 0, 0x7E});
    EXPECT_TRUE(canvas.Holds(written));
}

INSTANTIATE_TEST_SUITE_P(Fade, FadeRunLength, ::testing::Combine(::testing::ValuesIn(kRunLengths), ::testing::ValuesIn(FadeImpls())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Each vector path against the plain one on random contents, with 64 guard bytes on
// both sides of the run: first every start address modulo 64 with every run length
// modulo 64, then longer runs split into rows in random ways.
class FadePathAgainstPlain : public ::testing::TestWithParam<FadePath> {};

TEST_P(FadePathAgainstPlain, MatchesOnRandomRuns)
{
    const FadeFunction fade = FadePaths().Of(GetParam());
    const FadeFunction plainFade = FadePaths().Of(FadePath::Plain);
    std::mt19937 rng(7031);
    const auto check = [&](std::uint32_t offset, std::uint32_t rowCount, std::uint32_t rowLength) {
        constexpr std::size_t kGuard = 64;
        std::vector<std::uint8_t> fast(kGuard + offset + std::size_t{rowCount} * rowLength + kGuard);
        for (auto& b : fast)
            b = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> plain = fast;

        // A table of one entry: reading any other would be an out-of-bounds read.
        PixelRow fastRow[1] = {fast.data() + kGuard + offset};
        PixelRow plainRow[1] = {plain.data() + kGuard + offset};
        fade(fastRow, rowCount, rowLength);
        plainFade(plainRow, rowCount, rowLength);
        ASSERT_EQ(fast, plain) << "start " << offset << " bytes past a guard, " << rowCount << " rows of "
                               << rowLength;
    };
    for (std::uint32_t offset = 0; offset < 64; ++offset)
        for (std::uint32_t tail = 0; tail < 64; ++tail)
            ASSERT_NO_FATAL_FAILURE(check(offset, 1, 64 * (rng() % 5) + tail));
    for (int n = 0; n < 300; ++n)
        ASSERT_NO_FATAL_FAILURE(check(rng() % 64, 1 + rng() % 12, 1 + rng() % 600));
}

std::vector<FadePath> VectorPaths()
{
    std::vector<FadePath> paths = FadePaths().Supported();
    std::erase(paths, FadePath::Plain);
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Fade, FadePathAgainstPlain, ::testing::ValuesIn(VectorPaths()),
                         [](const auto& info) { return std::string(FadePaths().Name(info.param)); });
// Built for a processor other than x86-64 the fade has no vector path to check.
#ifndef PATH_CHOICE_X86
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FadePathAgainstPlain);
#endif

// FadeBmp runs the fastest path the processor has, and the plain one while plain paths
// are forced. Plain is always there, first; on x86-64 SSE2 is too, since every such
// processor has it; built for any other processor the fade has its plain path alone.
TEST(FadeDispatch, UsesTheFastestPathUnlessPlainPathsAreForced)
{
    const std::vector<FadePath>& paths = FadePaths().Supported();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), FadePath::Plain);
#ifdef PATH_CHOICE_X86
    ASSERT_GE(paths.size(), 2U);
    EXPECT_EQ(paths[1], FadePath::Sse2);
#else
    EXPECT_EQ(paths.size(), 1U);
#endif
    EXPECT_EQ(FadePaths().Active(), paths.back());
    ForcePlainPaths(true);
    EXPECT_EQ(FadePaths().Active(), FadePath::Plain);
    ForcePlainPaths(false);
    EXPECT_EQ(FadePaths().Active(), paths.back());
}

// Any supported path can be made FadeBmp's, and FadeBmp then runs it; forcing plain paths
// still wins over it.
TEST(FadeDispatch, RunsThePathAskedFor)
{
    const FadePath fastest = FadePaths().Supported().back();
    for (const FadePath path : FadePaths().Supported()) {
        SCOPED_TRACE(FadePaths().Name(path));
        ASSERT_TRUE(FadePaths().Use(path));
        EXPECT_EQ(FadePaths().Active(), path);
        EXPECT_TRUE(FadesTo(&::FadeBmp, 127, 3, 124));
        ForcePlainPaths(true);
        EXPECT_EQ(FadePaths().Active(), FadePath::Plain);
        ForcePlainPaths(false);
        EXPECT_EQ(FadePaths().Active(), path);
    }
    EXPECT_TRUE(FadePaths().Use(fastest));
}

// A path that left the upper halves of the vector registers in use would slow down
// every baseline instruction after it (VectorState.h).
TEST(FadeDispatch, EveryPathLeavesTheUpperVectorHalvesClear)
{
    if (!UpperVectorStateInUse())
        GTEST_SKIP() << "this processor cannot say whether they are in use";
    std::vector<std::uint8_t> bytes(4096, 127);
    PixelRow row[1] = {bytes.data()};
    for (const FadePath path : FadePaths().Supported()) {
        FadePaths().Of(path)(row, 1, static_cast<std::uint32_t>(bytes.size()));
        EXPECT_EQ(UpperVectorStateInUse(), false) << FadePaths().Name(path);
    }
}

} // namespace
