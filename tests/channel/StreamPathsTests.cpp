// The stream's loops: every path this processor runs gives the plain path's floats to the
// last bit, at every length and alignment, and so does the stream made through it.

#include "Stream.h"
#include "StreamPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Values of every kind: ordinary ones of both signs, zeros of both signs, the very small
// and the very large.
template <class T>
std::vector<T> Values(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<T> ordinary(-3, 3);
    const T unusual[] = {T(0), -T(0), T(1e-40), -T(3e-39), T(1e30), -T(7e25), T(1), T(-1)};
    std::vector<T> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = random() % 8 == 0 ? unusual[random() % std::size(unusual)] : ordinary(random);
    return values;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class StreamPathTest : public testing::TestWithParam<TStreamPath> {};

// Lengths up to past a delay table's rows, from every offset within a cache line, so that
// every path's vector loop and its remainder are both tried, at every alignment.
TEST_P(StreamPathTest, GivesThePlainPathsFloatsAtEveryLengthAndAlignment)
{
    const TStreamPath path = GetParam();
    const std::vector<float> before = Values<float>(512, 1), after = Values<float>(512, 2);
    const std::vector<float> start = Values<float>(512, 3);
    const std::vector<double> shape = Values<double>(512, 4);
    for (int offset = 0; offset < 16; ++offset)
        for (int count = 0; count <= 450; count += (count < 40 ? 1 : 7)) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", count " << count);
            const auto tapped = [&](TStreamPath p) {
                std::vector<double> out = shape;
                StreamPaths().Of(p).Tapped(out.data() + offset, shape.data() + (offset + 9) % 16, 0.37, count);
                return out;
            };
            ASSERT_EQ(std::memcmp(tapped(path).data(), tapped(TStreamPath::Plain).data(), shape.size() * sizeof(double)), 0)
                << "the taps' loop";
            const auto run = [&](TStreamPath p, int loop) {
                std::vector<float> out = start;
                float* o = out.data() + offset;
                const TStreamLoops& loops = StreamPaths().Of(p);
                if (loop == 0)
                    loops.Multiple(o, before.data() + 16 - offset, -0.75f, count);
                else if (loop == 1)
                    loops.Blend(o, before.data() + offset, after.data() + 3, 0.3f, -0.7f, count);
                else
                    loops.Scaled(o, shape.data() + (offset + 5) % 16, -1.3e-3, count);
                return out;
            };
            for (int loop = 0; loop < 3; ++loop)
                ASSERT_TRUE(SameBits(run(path, loop), run(TStreamPath::Plain, loop))) << "loop " << loop;
        }
}

// The stream itself, on time and jittered, with noise: the same samples through this path
// as through the plain one.
TEST_P(StreamPathTest, MakesThePlainPathsStream)
{
    const TStreamPath active = StreamPaths().Active();
    const TChannelSettings channels[] = {{TChannelKind::Lorentzian, 3.5, 10.0, 20},
                                         {TChannelKind::Lorentzian, 2.0, 25.0, 0},
                                         {TChannelKind::IdealEpr4, 2.5, 20.0, 10}};
    for (const TChannelSettings& settings : channels) {
        SCOPED_TRACE(DescribeChannel(settings));
        const TChannel channel(settings);
        std::vector<float> samples[2];
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(StreamPaths().Use(run == 0 ? TStreamPath::Plain : GetParam()));
            TStream stream(channel, 9);
            for (int w = 0; w < 3000; ++w) {
                const float* window = stream.NextWindow();
                samples[run].insert(samples[run].end(), window, window + WindowSamples);
            }
        }
        EXPECT_TRUE(SameBits(samples[1], samples[0]));
    }
    StreamPaths().Use(active);
}

INSTANTIATE_TEST_SUITE_P(Paths, StreamPathTest, testing::ValuesIn(StreamPaths().Supported()),
                         [](const testing::TestParamInfo<TStreamPath>& info) { return StreamPaths().Name(info.param); });

TEST(StreamPathsTest, ThePlainPathIsAlwaysThereAndTheFastestIsUsed)
{
    const std::vector<TStreamPath>& paths = StreamPaths().Supported();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), TStreamPath::Plain);
    EXPECT_EQ(StreamPaths().Active(), paths.back());
}

} // namespace
