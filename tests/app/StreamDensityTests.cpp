// The density display on a stream, whose windows come once: each trace is counted as the
// frame draws it.

#include "MainWindowFixture.h"

#include "DensityDisplay.h"
#include "EyeFrame.h"

#include <optional>
#include <set>
#include <utility>

namespace {

using TPixels = std::set<std::pair<int, int>>;

class StreamDensityTest : public MainWindowTest {
protected:
    // The pixels inside the border that the phosphor display shows as traces, and those
    // it shows black; the crosses' pixels are neither.
    static std::pair<TPixels, TPixels> PhosphorTraces()
    {
        TPixels traces, black;
        for (int r = 1; r < PictureTopRow; ++r)
            for (int x = 1; x < PictureRightColumn; ++x) {
                const QRgb shown = Shown(x, r);
                if (shown == TraceCyan)
                    traces.insert({x, r});
                else if (shown == Black)
                    black.insert({x, r});
            }
        return {traces, black};
    }
};

// One frame from start-up on a noisy stream, drawn by either display: the density display
// holds a count where the phosphor display drew a trace and nowhere else, each count a
// whole number of hits, and no more hits in a pixel than the frame has traces.
TEST_F(StreamDensityTest, CountsEachTraceWhereThePhosphorDrawsIt)
{
    TSignalSettings stream;
    stream.Channel.SnrDb = 20;
    stream.Source = TSourceKind::Stream;
    Form1->ApplyChannelSettings(stream);
    RunOneFrame();
    const auto [traces, black] = PhosphorTraces();
    ASSERT_GT(traces.size(), std::size_t(PictureWidth)) << "a frame of traces across the picture";

    EndWindow();
    StartWindow();
    ASSERT_TRUE(ChooseFromPictureMenu("Density", "Display"));
    // Hits that never fade, on the frames' clock: a hit weighs one whole hit however
    // loaded the machine.
    Form1->SetPersistence(std::nullopt);
    Form1->SetFrameTime(1.0 / 60);
    Form1->ApplyChannelSettings(stream);
    RunOneFrame();
    const auto* density = dynamic_cast<const TDensityDisplay*>(&Form1->CurrentDisplay());
    ASSERT_NE(density, nullptr);
    for (const TPixels* pixels : {&traces, &black})
        for (const auto& [x, r] : *pixels) {
            const std::uint32_t count = density->Counts().Count(x, r);
            ASSERT_EQ(count == 0, pixels == &black) << x << "," << r;
            ASSERT_EQ(count % TDensityCounts::HitUnit, 0u) << x << "," << r;
            ASSERT_LE(count / TDensityCounts::HitUnit, std::uint32_t(TracesPerFrame)) << x << "," << r;
        }
}

} // namespace
