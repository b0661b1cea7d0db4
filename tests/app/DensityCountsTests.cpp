// The density display's counts: their decay with the half-life, and where a render puts
// them on the ramp.

#include "CurrentChannel.h"
#include "DensityCounts.h"
#include "DisplayClock.h"
#include "EyeFrame.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// A picture's indices, bottom row first, as the display renders into bitmap 0.
class PictureRows {
public:
    PictureRows() : pixels_(std::size_t{PictureBitmapWidth} * PictureHeight, 0xEE), rows_(PictureHeight)
    {
        for (int y = 0; y < PictureHeight; ++y)
            rows_[y] = pixels_.data() + std::size_t{PictureBitmapWidth} * y;
    }
    RowTable Rows() { return rows_.data(); }
    int At(int x, int y) const { return rows_[y][x]; }

private:
    std::vector<std::uint8_t> pixels_;
    std::vector<PixelRow> rows_;
};

// Renders as the density display does: each render fades the counts by the time since
// the last, as the display's pacing measures it, and counts the traces noted, windows of
// Wave.
struct TRenderClock {
    TRenderPacing pacing{TDensityCounts::MaxFramesBetweenRenders};
    void operator()(TDensityCounts& counts, RowTable picture, double now)
    {
        counts.Render(picture, pacing.Rendered(now), Wave);
    }
};

struct Spot {
    int x, y;
    std::uint32_t hits;
};

// Hits put on single pixels by one-pixel lines, so the counts are known exactly.
void Hit(TDensityCounts& display, const Spot& spot)
{
    CountLine(display.Rows(), spot.x, spot.y, spot.x + 1, spot.y, spot.hits * TDensityCounts::HitUnit);
}

// The log scale every render uses by default, anchored at the lit counts' percentile.
int IndexFor(std::uint32_t count, const std::vector<std::uint32_t>& counts)
{
    return TDensityScale(TDensityMapping{}, TopOfCounts(counts)).IndexOf(count);
}

// One half-life later every count is half what it was, to within a unit, and shows within
// one step of the ramp of where half its count belongs; three half-lives, an eighth.
TEST(DensityDecayTest, AfterAKnownTimeCountsAndTheirRampStepsAreWhereTheHalfLifePutsThem)
{
    const Spot spots[] = {{10, 10, 100000}, {20, 10, 5000}, {30, 10, 300}, {40, 10, 12}, {50, 10, 1}};
    for (const double halfLife : {0.1, 1.0, 10.0}) {
        SCOPED_TRACE(halfLife);
        TDensityCounts display;
        TRenderClock renderAt;
        display.SetPersistence(halfLife);
        for (const Spot& spot : spots)
            Hit(display, spot);
        PictureRows picture;
        renderAt(display, picture.Rows(), 100.0);
        std::vector<std::uint32_t> hits;
        for (const Spot& spot : spots)
            hits.push_back(spot.hits * 256);
        for (const Spot& spot : spots)
            EXPECT_EQ(picture.At(spot.x, spot.y), IndexFor(spot.hits * 256, hits));
        EXPECT_EQ(picture.At(50, 10), RampFirst + 1) << "five decades below the top, at the first step";

        for (const double since : {1.0, 3.0}) { // half-lives since the first render
            renderAt(display, picture.Rows(), 100.0 + since * halfLife);
            const double left = std::exp2(-since);
            std::vector<std::uint32_t> expectedCounts;
            for (const Spot& spot : spots)
                expectedCounts.push_back(static_cast<std::uint32_t>(spot.hits * 256 * left));
            for (const Spot& spot : spots) {
                const double expected = spot.hits * 256 * left;
                EXPECT_NEAR(display.Count(spot.x, spot.y), expected, 2.0) << spot.hits;
                const int index = picture.At(spot.x, spot.y);
                EXPECT_LE(std::abs(index - IndexFor(static_cast<std::uint32_t>(expected), expectedCounts)), 1)
                    << spot.hits;
            }
        }
        EXPECT_EQ(picture.At(60, 10), BackgroundIndex);
    }
}

// How fast counts fade is the half-life's business alone, however often the picture is
// rendered: a lone trace keeps half its hits after one half-life and a quarter after two,
// at the renders of a slow screen or of a fast one.
TEST(DensityDecayTest, ALoneTraceFadesWithItsHalfLifeAtAnyRenderRate)
{
    RandomGen.Seed(1);
    SynthWave(TChannel{});
    const struct {
        double halfLife, rendersPerSecond;
    } cases[] = {{1.0, 60.0}, {0.5, 1000.0}, {0.1, 60.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.halfLife << " s, " << c.rendersPerSecond << " renders/s");
        TDensityCounts display;
        TRenderClock renderAt;
        display.SetPersistence(c.halfLife);
        display.AddTrace(2800);
        PictureRows picture;
        renderAt(display, picture.Rows(), 0.0);
        std::vector<std::pair<int, int>> covered;
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                if (display.Count(x, y) != 0) {
                    ASSERT_EQ(display.Count(x, y), TDensityCounts::HitUnit) << x << "," << y;
                    covered.push_back({x, y});
                }
        ASSERT_GT(covered.size(), 100u);
        const int perHalfLife = static_cast<int>(std::lround(c.halfLife * c.rendersPerSecond));
        for (int render = 1; render <= 2 * perHalfLife; ++render) {
            renderAt(display, picture.Rows(), render / c.rendersPerSecond);
            if (render % perHalfLife == 0) {
                const double expected = TDensityCounts::HitUnit * std::exp2(-render / perHalfLife);
                for (const auto& [x, y] : covered)
                    ASSERT_NEAR(display.Count(x, y), expected, 0.05 * expected)
                        << render / perHalfLife << " half-lives, at " << x << "," << y;
            }
        }
    }
}

// A rare path, a trace on it every tenth of a second, settles where its rate and the
// half-life put it, at any render rate: each render adds the traces drawn since the last
// one, whose hits then fade with the older ones, so the count is the sum of the hits of
// every render, each times 2^(-age / half-life).
TEST(DensityDecayTest, ARarePathSettlesWhereItsRateAndTheHalfLifePutIt)
{
    RandomGen.Seed(1);
    SynthWave(TChannel{});
    const double halfLife = 0.2;
    const int tracesPerSecond = 10;
    for (const int rendersPerSecond : {60, 1000}) {
        SCOPED_TRACE(rendersPerSecond);
        TDensityCounts display;
        TRenderClock renderAt;
        display.SetPersistence(halfLife);
        const int rendersPerTrace = rendersPerSecond / tracesPerSecond;
        const int renders = static_cast<int>(std::lround(5 * halfLife * rendersPerSecond)) + rendersPerTrace / 2;
        PictureRows picture;
        double expected = 0;
        for (int render = 0; render <= renders; ++render) {
            if (render % rendersPerTrace == 0) {
                display.AddTrace(2800);
                expected += std::exp2(-(renders - render) / (halfLife * rendersPerSecond));
            }
            renderAt(display, picture.Rows(), static_cast<double>(render) / rendersPerSecond);
        }
        expected *= TDensityCounts::HitUnit;
        int covered = 0;
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                if (display.Count(x, y) != 0) {
                    ASSERT_NEAR(display.Count(x, y), expected, 0.02 * expected) << x << "," << y;
                    ++covered;
                }
        EXPECT_GT(covered, 100);
    }
}

// With no fading the counts only grow; past the halving threshold they are halved, and
// the picture stays as it was since its scale is relative to the counts' percentile.
TEST(DensityDecayTest, AnInfinitePersistenceNeverFadesAndHalvingKeepsThePicture)
{
    TDensityCounts display;
    TRenderClock renderAt;
    display.SetPersistence(std::nullopt);
    Hit(display, {5, 5, 7});
    PictureRows before;
    renderAt(display, before.Rows(), 0.0);
    PictureRows later;
    renderAt(display, later.Rows(), 1e6);
    EXPECT_EQ(display.Count(5, 5), 7 * TDensityCounts::HitUnit);
    EXPECT_EQ(later.At(5, 5), before.At(5, 5));

    CountLine(display.Rows(), 6, 5, 7, 5, TDensityCounts::HalvingThreshold + 2);
    PictureRows big;
    renderAt(display, big.Rows(), 2e6);
    EXPECT_EQ(display.Count(6, 5), TDensityCounts::HalvingThreshold / 2 + 1);
    EXPECT_EQ(display.Count(5, 5), 7 * TDensityCounts::HitUnit / 2);
    EXPECT_EQ(big.At(6, 5), RampLast);
    const int unhalved =
        IndexFor(7 * TDensityCounts::HitUnit, {7 * TDensityCounts::HitUnit, TDensityCounts::HalvingThreshold + 2});
    EXPECT_LE(std::abs(big.At(5, 5) - unhalved), 1) << "halved, a count keeps its place on the ramp";
}

TEST(DensityDecayTest, AHalfLifeIsAPositiveNumberOfSeconds)
{
    TDensityCounts display;
    TRenderClock renderAt;
    for (const double wrong : {0.0, -1.0, std::nan(""), double(INFINITY)})
        EXPECT_THROW(display.SetPersistence(wrong), std::invalid_argument) << wrong;
    EXPECT_EQ(display.Persistence(), 1.0) << "unchanged";
    display.SetPersistence(std::nullopt);
    EXPECT_FALSE(display.Persistence().has_value());
}

TEST(DensityPacingTest, ARenderIsDueOncePerRefreshAndAfterAtMostSoManyFrames)
{
    const double refresh = 1.0 / 32;
    TDensityCounts display;
    TRenderClock renderAt;
    EXPECT_TRUE(renderAt.pacing.RenderDue(5.0, refresh)) << "the first frame is shown at once";
    PictureRows picture;
    renderAt(display, picture.Rows(), 5.0);
    EXPECT_FALSE(renderAt.pacing.RenderDue(5.0 + refresh / 2, refresh));
    EXPECT_TRUE(renderAt.pacing.RenderDue(5.0 + refresh, refresh));
    renderAt(display, picture.Rows(), 5.0 + refresh);
    for (std::uint32_t frame = 1; frame < TDensityCounts::MaxFramesBetweenRenders; ++frame)
        ASSERT_FALSE(renderAt.pacing.RenderDue(5.0 + refresh, refresh));
    EXPECT_TRUE(renderAt.pacing.RenderDue(5.0 + refresh, refresh)) << "a clock that stands still cannot hold the counts up";
}

// A clock that goes back (a frame clock started again) neither stops the renders nor
// brings faded counts back: the time base moves back with it, and the decay goes on from
// there.
TEST(DensityDecayTest, AClockThatGoesBackStartsTheRefreshAndTheDecayFromItsNewTime)
{
    const double refresh = 1.0 / 60;
    TDensityCounts display;
    TRenderClock renderAt;
    Hit(display, {7, 7, 1});
    PictureRows picture;
    renderAt(display, picture.Rows(), 100.0);
    EXPECT_FALSE(renderAt.pacing.RenderDue(50.0, refresh));
    EXPECT_FALSE(renderAt.pacing.RenderDue(50.0 + refresh / 2, refresh));
    ASSERT_TRUE(renderAt.pacing.RenderDue(50.0 + refresh * 1.001, refresh)) << "one refresh after the clock went back";
    renderAt(display, picture.Rows(), 50.0 + refresh);
    EXPECT_NEAR(display.Count(7, 7), TDensityCounts::HitUnit * std::exp2(-refresh), 1.0)
        << "one refresh of decay, counted from the new time";
    renderAt(display, picture.Rows(), 10.0);
    EXPECT_NEAR(display.Count(7, 7), TDensityCounts::HitUnit * std::exp2(-refresh), 1.0) << "going back is no time";
    renderAt(display, picture.Rows(), 11.0);
    EXPECT_NEAR(display.Count(7, 7), TDensityCounts::HitUnit * std::exp2(-refresh) / 2, 1.0) << "a half-life later";
}

// Traces noted by window are counted all at once, and each pixel ends up with one hit for
// every noted trace that covers it: the count drawn trace by trace, each on a picture of
// its own, says which.
TEST(DensityCountTest, NotedTracesAddAHitToEachPixelTheyCoverOncePerTrace)
{
    RandomGen.Seed(1);
    SynthWave(TChannel{});
    const int windows[] = {FirstWindowStart, 2800, 2800, 3490, 7190, 2800};
    TDensityCounts display;
    TRenderClock renderAt;
    std::vector<std::uint32_t> expected(std::size_t{PictureWidth} * PictureHeight);
    for (const int start : windows) {
        display.AddTrace(start);
        PictureRows alone;
        DrawTrace(alone.Rows(), Wave + start);
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                expected[std::size_t{PictureWidth} * y + x] += alone.At(x, y) == TraceIndex ? 1 : 0;
    }
    EXPECT_EQ(display.Count(100, 100), 0u) << "noted, not yet counted";
    display.CountTraces(Wave);
    int covered = 0;
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x) {
            ASSERT_EQ(display.Count(x, y), expected[std::size_t{PictureWidth} * y + x] * TDensityCounts::HitUnit)
                << x << "," << y;
            covered += expected[std::size_t{PictureWidth} * y + x] != 0;
        }
    EXPECT_GT(covered, 3 * PictureWidth) << "four different traces, crossing here and there";
    display.CountTraces(Wave);
    EXPECT_EQ(display.Count(0, 0), expected[0] * TDensityCounts::HitUnit) << "counted once only";
}

} // namespace
