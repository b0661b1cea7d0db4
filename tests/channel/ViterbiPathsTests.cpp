// The detector's paths: every path this processor runs decides as the plain path does,
// bit for bit, on noisy samples, on noise-free ones (where the add-compare-select meets
// exact ties), on erasures and wild samples, from an unknown and from a known start, in
// blocks and a sample at a time.

#include "RandomSources.h"
#include "Viterbi.h"
#include "ViterbiPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int Depth = TViterbiDetector::Depth;

// EPR4 samples of random bits: noisy at 10 dB, noise-free, or noisy with a sample in
// seven not a number, infinite or far out.
std::vector<float> Samples(int kind, std::size_t count)
{
    TNoiseGen gen(11 + static_cast<std::uint64_t>(kind));
    const double sigma = kind == 1 ? 0.0 : 2.0 * std::pow(10.0, -10.0 / 20.0);
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -250.0f, 0.0f};
    int x1 = 1, x2 = -1, x3 = 1;
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        const int x = (gen.Next() >> 63) != 0 ? 1 : -1;
        samples[n] = static_cast<float>((x + x1 - x2 - x3) / 2.0 + sigma * gen.Normal());
        if (kind == 2 && n % 7 == 3)
            samples[n] = wild[n / 7 % std::size(wild)];
        x3 = x2;
        x2 = x1;
        x1 = x;
    }
    return samples;
}

// Every decision, in blocks of varying size then one at a time, and those flushed.
std::vector<int> Decisions(TViterbiPath path, const std::vector<float>& samples, bool knownStart)
{
    const TViterbiPath active = ViterbiPaths().Active();
    EXPECT_TRUE(ViterbiPaths().Use(path));
    TViterbiDetector detector;
    if (knownStart)
        detector.ResetKnowing(1, -1, 1);
    std::vector<int> decisions;
    std::vector<std::int8_t> decided(samples.size() + Depth);
    const std::size_t half = samples.size() / 2;
    for (std::size_t from = 0, block = 1; from < half; from += block, block = block * 3 % 97 + 1) {
        const std::size_t count = std::min(block, half - from);
        const std::size_t written = detector.Push(std::span(samples).subspan(from, count), decided);
        decisions.insert(decisions.end(), decided.begin(), decided.begin() + static_cast<std::ptrdiff_t>(written));
    }
    for (std::size_t n = half; n < samples.size(); ++n)
        if (const std::optional<int> bit = detector.Push(samples[n]))
            decisions.push_back(*bit);
    const std::size_t flushed = detector.Flush(decided);
    decisions.insert(decisions.end(), decided.begin(), decided.begin() + static_cast<std::ptrdiff_t>(flushed));
    ViterbiPaths().Use(active);
    return decisions;
}

class ViterbiPathTest : public testing::TestWithParam<TViterbiPath> {};

TEST_P(ViterbiPathTest, DecidesAsThePlainPathDoes)
{
    for (int kind = 0; kind < 3; ++kind)
        for (const bool knownStart : {false, true}) {
            SCOPED_TRACE(testing::Message() << "samples " << kind << ", known start " << knownStart);
            const std::vector<float> samples = Samples(kind, 20000);
            const std::vector<int> expected = Decisions(TViterbiPath::Plain, samples, knownStart);
            ASSERT_EQ(expected.size(), samples.size());
            EXPECT_EQ(Decisions(GetParam(), samples, knownStart), expected);
        }
}

// The trellis itself, every metric and every survivor after each sample, ties included:
// from equal metrics noise-free samples tie at every state for the first bits.
TEST_P(ViterbiPathTest, LeavesThePlainPathsTrellis)
{
    const TViterbiRun plain = ViterbiPaths().Of(TViterbiPath::Plain);
    const TViterbiRun path = ViterbiPaths().Of(GetParam());
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(testing::Message() << "samples " << kind);
        const std::vector<float> samples = Samples(kind, 3000);
        float metrics[2][8] = {};
        std::uint64_t survivors[2][8] = {};
        int best[2] = {0, 0};
        std::int8_t decided[2];
        for (std::size_t n = 0; n < samples.size(); ++n) {
            best[0] = plain(metrics[0], survivors[0], best[0], &samples[n], 1, &decided[0], Depth);
            best[1] = path(metrics[1], survivors[1], best[1], &samples[n], 1, &decided[1], Depth);
            ASSERT_EQ(std::memcmp(metrics[1], metrics[0], sizeof metrics[0]), 0) << "sample " << n;
            ASSERT_EQ(std::memcmp(survivors[1], survivors[0], sizeof survivors[0]), 0) << "sample " << n;
            ASSERT_EQ(best[1], best[0]) << "sample " << n;
            ASSERT_EQ(decided[1], decided[0]) << "sample " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ViterbiPathTest, testing::ValuesIn(ViterbiPaths().Supported()),
                         [](const testing::TestParamInfo<TViterbiPath>& info) {
                             return ViterbiPaths().Name(info.param);
                         });

TEST(ViterbiPathsTest, ThePlainPathIsAlwaysThereAndTheFastestIsUsed)
{
    const std::vector<TViterbiPath>& paths = ViterbiPaths().Supported();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), TViterbiPath::Plain);
    EXPECT_EQ(ViterbiPaths().Active(), paths.back());
}

} // namespace
