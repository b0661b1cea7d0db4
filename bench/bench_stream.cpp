// The parts of a stream's frame in the density display, each alone, on the dearest channel
// (the Lorentzian at PW50/T 3.5, 10 dB, 20 % jitter), per trace: the stream's windows,
// the statistics of their instants, the rows and segments of a trace, its count, and the
// render of a full picture of counts. BM_StreamDensity is their sum in the run loop.

#include "Channel.h"
#include "DensityCounts.h"
#include "EyeFrame.h"
#include "EyeStatistics.h"
#include "PictureLayout.h"
#include "Stream.h"
#include "StepIndexPaths.h"
#include "StreamPaths.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const TChannel& DearestChannel()
{
    static const TChannel channel(
        TChannelSettings{TChannelKind::Lorentzian, MaxDensity, MinSnrDb, MaxJitterPercent});
    return channel;
}

// Windows of the stream one after another, as a stream's frames take them.
std::vector<float> StreamWindows(int count)
{
    TStream stream(DearestChannel(), 1);
    std::vector<float> windows;
    windows.reserve(static_cast<std::size_t>(count) * WindowSamples);
    for (int w = 0; w < count; ++w) {
        const float* samples = stream.NextWindow();
        windows.insert(windows.end(), samples, samples + WindowSamples);
    }
    return windows;
}

constexpr int kWindows = 4096;

// The stream's windows through one path of its loops; registered once per path this
// processor runs.
void BM_StreamNextWindow(benchmark::State& state, TStreamPath path)
{
    const TStreamPath active = StreamPaths().Active();
    StreamPaths().Use(path);
    TStream stream(DearestChannel(), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.NextWindow());
    state.SetItemsProcessed(state.iterations());
    StreamPaths().Use(active);
}

[[maybe_unused]] const bool streamBenchmarksRegistered = [] {
    for (const TStreamPath path : StreamPaths().Supported())
        benchmark::RegisterBenchmark((std::string("BM_StreamNextWindow/") + StreamPaths().Name(path)).c_str(),
                                     BM_StreamNextWindow, path);
    return true;
}();

void BM_StreamStatistics(benchmark::State& state)
{
    const std::vector<float> windows = StreamWindows(kWindows);
    TEyeStatistics statistics;
    std::size_t w = 0;
    for (auto _ : state) {
        const float* instant = windows.data() + w * WindowSamples + SamplesPerBit / 2;
        statistics.Add(static_cast<int>(w % 5) - 2, instant - PhaseReach);
        w = (w + 1) % kWindows;
    }
    benchmark::DoNotOptimize(statistics);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamStatistics);

// The rows and cut segments of a trace, drawing nothing.
void BM_StreamSegments(benchmark::State& state)
{
    const std::vector<float> windows = StreamWindows(kWindows);
    std::size_t w = 0;
    std::int64_t sum = 0;
    TSegment segments[WindowSegments];
    for (auto _ : state) {
        const int count = SegmentsOf(windows.data() + w * WindowSamples, segments);
        for (int s = 0; s < count; ++s)
            sum += segments[s].x0 ^ segments[s].y0 ^ segments[s].x1 ^ segments[s].y1;
        w = (w + 1) % kWindows;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamSegments);

void BM_StreamCountTrace(benchmark::State& state)
{
    const std::vector<float> windows = StreamWindows(kWindows);
    TDensityCounts counts;
    std::size_t w = 0;
    for (auto _ : state) {
        counts.CountTraceNow(windows.data() + w * WindowSamples);
        w = (w + 1) % kWindows;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamCountTrace);

// A render of the counts of many stream traces, the clock standing still.
void BM_DensityRender(benchmark::State& state)
{
    const std::vector<float> windows = StreamWindows(kWindows);
    TDensityCounts counts;
    counts.SetPersistence(std::nullopt);
    for (int round = 0; round < 4; ++round)
        for (int w = 0; w < kWindows; ++w)
            counts.CountTraceNow(windows.data() + static_cast<std::size_t>(w) * WindowSamples);
    std::vector<std::uint8_t> pixels(std::size_t{PictureBitmapWidth} * PictureHeight);
    std::vector<PixelRow> rows(PictureHeight);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + std::size_t{PictureBitmapWidth} * y;
    for (auto _ : state) {
        counts.Render(rows.data(), 0.0, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PictureWidth * PictureHeight);
}
BENCHMARK(BM_DensityRender)->Unit(benchmark::kMicrosecond);

// The render's colour-index pass alone, each path over the same picture of counts.
void BM_DensityIndexPass(benchmark::State& state, StepIndexPath path)
{
    const std::vector<float> windows = StreamWindows(kWindows);
    TDensityCounts counts;
    counts.SetPersistence(std::nullopt);
    for (int w = 0; w < kWindows; ++w)
        counts.CountTraceNow(windows.data() + static_cast<std::size_t>(w) * WindowSamples);
    std::vector<std::uint32_t> block(std::size_t{PictureWidth} * PictureHeight);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            block[std::size_t{PictureWidth} * y + x] = counts.Rows()[y][x];
    const TDensityScale scale(TDensityMapping{}, TopOfCounts(block));
    const StepIndexFunction index = StepIndexPaths().Of(path);
    std::vector<std::uint8_t> pixels(block.size());
    for (auto _ : state) {
        index(block.data(), pixels.data(), static_cast<std::uint32_t>(block.size()), scale.Thresholds());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PictureWidth * PictureHeight);
}

[[maybe_unused]] const bool kIndexBenchmarksRegistered = [] {
    for (const StepIndexPath path : StepIndexPaths().Supported())
        benchmark::RegisterBenchmark((std::string("BM_DensityIndexPass/") + StepIndexPaths().Name(path)).c_str(),
                                     BM_DensityIndexPass, path)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
