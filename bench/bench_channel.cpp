// The Viterbi detector on noisy EPR4 samples, per bit: in blocks, as a stream hands it
// its samples, and one sample at a time. The samples are made once, at 14 dB, where about
// one bit in forty is decided wrong: the add-compare-select's choices are as unpredictable
// as they come in use.

#include "RandomSources.h"
#include "Viterbi.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kBits = std::size_t{1} << 16;
constexpr double kSnrDb = 14.0;

std::vector<float> NoisySamples()
{
    TNoiseGen gen(NoiseGenStartupSeed);
    const double sigma = 2.0 * std::pow(10.0, -kSnrDb / 20.0);
    int x1 = 1, x2 = 1, x3 = 1;
    std::vector<float> samples(kBits);
    for (float& sample : samples) {
        const int x = (gen.Next() >> 63) != 0 ? 1 : -1;
        sample = static_cast<float>((x + x1 - x2 - x3) / 2.0 + sigma * gen.Normal());
        x3 = x2;
        x2 = x1;
        x1 = x;
    }
    return samples;
}

void BM_Viterbi(benchmark::State& state)
{
    const std::vector<float> samples = NoisySamples();
    std::vector<std::int8_t> decided(samples.size());
    TViterbiDetector detector;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.Push(samples, decided));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_Viterbi);

void BM_ViterbiSampleBySample(benchmark::State& state)
{
    const std::vector<float> samples = NoisySamples();
    TViterbiDetector detector;
    for (auto _ : state) {
        for (const float sample : samples) {
            std::optional<int> bit = detector.Push(sample);
            benchmark::DoNotOptimize(bit);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_ViterbiSampleBySample);

} // namespace
