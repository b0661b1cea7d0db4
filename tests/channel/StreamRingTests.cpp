// The stream's ring of bits: a bit read back as far as the stream keeps bits, however the
// stream is cut into blocks, is the bit it wrote.

#include "Channel.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <tuple>

namespace {

// Every bit as first seen just after the next window, then read again BitsKept bits back
// from the next window's first instant, after the stream has gone on; blocks of one bit
// and of many, with and without jitter (whose delays share the ring).
TEST(StreamRingTest, BitsAsFarBackAsKeptAreTheBitsWritten)
{
    for (const int blockBits : {1, 7, 256, 4096}) {
        for (const double jitter : {0.0, 5.0}) {
            SCOPED_TRACE("blocks of " + std::to_string(blockBits) + " bits, jitter " + std::to_string(jitter));
            TChannelSettings settings;
            settings.SnrDb = 20;
            settings.JitterPercent = jitter;
            TStream stream(TChannel(settings), 3, blockBits);
            std::map<std::int64_t, std::tuple<int, int, double>> seen;
            int checked = 0;
            for (int window = 0; window < 3 * 4096 + 500; ++window) {
                stream.NextWindow();
                const std::int64_t next = stream.NextWindowIndex();
                seen.emplace(next + 1, std::tuple(stream.WrittenBit(next + 1), stream.TransitionAt(next + 1),
                                                  stream.DelayAt(next + 1)));
                const std::int64_t back = next - TStream::BitsKept;
                if (const auto found = seen.find(back); found != seen.end()) {
                    ASSERT_EQ(std::tuple(stream.WrittenBit(back), stream.TransitionAt(back), stream.DelayAt(back)),
                              found->second)
                        << "bit " << back << " at window " << window;
                    seen.erase(found);
                    ++checked;
                }
            }
            EXPECT_GT(checked, 3 * 4096);
        }
    }
}

} // namespace
