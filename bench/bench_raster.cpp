// Raster primitives at the sizes of one eye-diagram frame: the per-frame fade of the
// picture (against a plain copy of the same bytes, its natural floor), the fade
// as the run loop meets it, right after the blit of the 32-bit picture, and a frame's
// fifteen traces, the run loop's own, drawn into it. The fade benchmarks take the path
// as their argument, one registration per path this processor runs, named after it.

#include "CurrentChannel.h"
#include "EyeFrame.h"
#include "FadePaths.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kStride = PictureBitmapWidth;
constexpr std::uint32_t kRows = PictureHeight;
constexpr std::uint32_t kFadeLength = PictureWidth;
constexpr std::size_t kFadeBytes = std::size_t{kRows} * kFadeLength;

// The picture bitmap: rows one after another, bottom row first, and its row table.
struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t{kStride} * kRows);
    std::vector<PixelRow> table = std::vector<PixelRow>(kRows);

    Picture()
    {
        for (std::uint32_t y = 0; y < kRows; ++y)
            table[y] = pixels.data() + std::size_t{y} * kStride;
    }
};

void FillForFade(Picture& picture)
{
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(RampFirst + i % RampSteps);
}

void BM_FadeBmp(benchmark::State& state, FadePath path)
{
    Picture picture;
    FillForFade(picture);
    for (auto _ : state) {
        FadePaths().Of(path)(picture.table.data(), kRows, kFadeLength);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFadeBytes));
}

// The 32-bit copy of the picture the window shows: 4 bytes a pixel.
constexpr std::size_t kBlitBytes = std::size_t{kFadeLength} * kRows * 4;

// The run loop blits the 32-bit picture and then fades the 8-bit one, and the fade runs
// slower there than alone: the blit's 1.6 MB of reads and writes push much of the
// picture out of the core's cache. So each iteration here is that pair, memcpy of
// 800,000 bytes then the fade, and the benchmark's time is the pair's; set against
// BM_Memcpy800k it shows what the fade adds. The fade is also timed on its own inside
// every iteration, by a steady-clock read on each side of the call (scalar code, which
// leaves the state the copy left), and the median over the iterations is reported as
// fade_ns, to set against BM_Memcpy200k. The median rather than the mean because a
// preemption that lands in one short window would otherwise weigh on the whole run; the
// clock reads, some tens of nanoseconds, are included in every sample. glibc copies a
// single block of this size with rep movsb, with a vector register only for its first
// bytes, so the pair shows the cache effect of the blit more than any effect it has on
// the core's vector state.
void BM_FadeInLoop(benchmark::State& state, FadePath path)
{
    Picture picture;
    FillForFade(picture);
    std::vector<std::uint8_t> source(kBlitBytes, 0x7F);
    std::vector<std::uint8_t> target(kBlitBytes);
    std::vector<double> fadeNs;
    fadeNs.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBlitBytes);
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        FadePaths().Of(path)(picture.table.data(), kRows, kFadeLength);
        benchmark::ClobberMemory();
        fadeNs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    if (!fadeNs.empty()) {
        const auto middle = fadeNs.begin() + static_cast<std::ptrdiff_t>(fadeNs.size() / 2);
        std::nth_element(fadeNs.begin(), middle, fadeNs.end());
        state.counters["fade_ns"] = *middle;
    }
}

[[maybe_unused]] const bool kFadeBenchmarksRegistered = [] {
    for (const FadePath path : FadePaths().Supported())
        benchmark::RegisterBenchmark((std::string("BM_FadeBmp/") + FadePaths().Name(path)).c_str(), BM_FadeBmp, path);
    for (const FadePath path : FadePaths().Supported())
        benchmark::RegisterBenchmark((std::string("BM_FadeInLoop/") + FadePaths().Name(path)).c_str(), BM_FadeInLoop,
                                     path);
    return true;
}();

void Memcpy(benchmark::State& state, std::size_t bytes)
{
    std::vector<std::uint8_t> source(bytes, 0x7F);
    std::vector<std::uint8_t> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// As many bytes as the fade's run: the floor for the fade.
void BM_Memcpy200k(benchmark::State& state)
{
    Memcpy(state, kFadeBytes);
}
BENCHMARK(BM_Memcpy200k);

// The blit alone, the first half of BM_FadeInLoop.
void BM_Memcpy800k(benchmark::State& state)
{
    Memcpy(state, kBlitBytes);
}
BENCHMARK(BM_Memcpy800k);

// The run loop's own traces: Frames frames of fifteen windows of a waveform of the ideal
// channel, chosen as the run loop chooses them, each cut into the segments DrawTrace
// draws. Worked out beforehand, so that the benchmark times the drawing alone.
std::vector<std::vector<TSegment>> RunLoopFrames(int frames)
{
    RandomGen.Seed(1);
    NoiseGen.Seed(NoiseGenStartupSeed);

    SynthWave(TChannel());
    std::vector<std::vector<TSegment>> segments(static_cast<std::size_t>(frames));
    for (std::vector<TSegment>& frame : segments)
        for (int trace = 0; trace < TracesPerFrame; ++trace) {
            TSegment traceSegments[WindowSegments];
            const int count = SegmentsOf(Wave + NextWindowStart(RandomGen), traceSegments);
            frame.insert(frame.end(), traceSegments, traceSegments + count);
        }
    return segments;
}

// One frame's traces, frame after frame of the run loop's, into the picture bitmap.
void BM_DrawLineTraces(benchmark::State& state)
{
    constexpr int Frames = 64;
    Picture picture;
    const std::vector<std::vector<TSegment>> frames = RunLoopFrames(Frames);
    std::int64_t pixels = 0;
    for (const std::vector<TSegment>& frame : frames)
        for (const TSegment& s : frame)
            pixels += std::max(std::abs(s.x1 - s.x0), std::abs(s.y1 - s.y0));
    std::size_t next = 0;
    for (auto _ : state) {
        for (const TSegment& s : frames[next])
            DrawLine(picture.table.data(), static_cast<std::uint32_t>(s.x0), static_cast<std::uint32_t>(s.y0),
                     static_cast<std::uint32_t>(s.x1), static_cast<std::uint32_t>(s.y1), TraceIndex);
        next = (next + 1) % frames.size();
        benchmark::ClobberMemory();
    }
    const double pixelsPerFrame = static_cast<double>(pixels) / Frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * pixelsPerFrame));
    state.counters["pixels/frame"] = pixelsPerFrame;
}
BENCHMARK(BM_DrawLineTraces);

} // namespace
