// Raster primitives at the sizes of one eye-diagram frame: the per-frame fade of the
// 500 x 400 picture (against a plain copy of the same bytes, its natural floor) and the
// 300 trace segments drawn into it.

#include "Raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kStride = 504;
constexpr std::uint32_t kRows = 400;
constexpr std::uint32_t kFadeLength = 500;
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

void BM_FadeBmp(benchmark::State& state)
{
    Picture picture;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(96 + i % 32);
    for (auto _ : state) {
        FadeBmp(picture.table.data(), kRows, kFadeLength);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFadeBytes));
}
BENCHMARK(BM_FadeBmp);

void BM_Memcpy200k(benchmark::State& state)
{
    std::vector<std::uint8_t> source(kFadeBytes, 0x7F);
    std::vector<std::uint8_t> target(kFadeBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kFadeBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFadeBytes));
}
BENCHMARK(BM_Memcpy200k);

struct Segment {
    std::uint32_t x0, y0, x1, y1;
};

// Fifteen traces of 20 segments, 25 columns each (the last one ends on column 499), on
// rows 35 to 364 from a fixed pseudo-random sequence.
std::vector<Segment> FrameTraces()
{
    std::uint32_t state = 12345;
    const auto nextRow = [&state] {
        state = state * 1103515245U + 12345U;
        return 35 + (state >> 16) % 330;
    };
    std::vector<Segment> segments;
    for (int trace = 0; trace < 15; ++trace) {
        std::uint32_t y = nextRow();
        for (std::uint32_t k = 0; k < 20; ++k) {
            const std::uint32_t yNext = nextRow();
            segments.push_back({25 * k, y, std::min(25 * k + 25, 499U), yNext});
            y = yNext;
        }
    }
    return segments;
}

void BM_DrawLineTraces(benchmark::State& state)
{
    Picture picture;
    const std::vector<Segment> segments = FrameTraces();
    std::int64_t pixelsPerFrame = 0;
    for (const Segment& s : segments)
        pixelsPerFrame += std::max(s.x1 - s.x0, s.y1 > s.y0 ? s.y1 - s.y0 : s.y0 - s.y1);
    for (auto _ : state) {
        for (const Segment& s : segments)
            DrawLine(picture.table.data(), s.x0, s.y0, s.x1, s.y1, 127);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixelsPerFrame);
    state.counters["pixels/frame"] = static_cast<double>(pixelsPerFrame);
}
BENCHMARK(BM_DrawLineTraces);

} // namespace
