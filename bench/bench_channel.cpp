// The channel per bit: the Viterbi detector on noisy EPR4 samples, in blocks, as a stream
// hands it its samples, and one sample at a time (the samples are made once, at 14 dB,
// where about one bit in forty is decided wrong: the add-compare-select's choices are as
// unpredictable as they come in use); the stream's synthesis; a sweep's point.

#include "Channel.h"
#include "NoisePredictor.h"
#include "NpViterbi.h"
#include "RandomSources.h"
#include "Stream.h"
#include "Sweep.h"
#include "Viterbi.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

// The noise-predictive detector, 32 states with the predictor of PW50/T 3.5, on the same
// samples in the same blocks: its time per bit is set against the Viterbi detector's.
void BM_NpViterbi(benchmark::State& state)
{
    const std::vector<float> samples = NoisySamples();
    std::vector<std::int8_t> decided(samples.size());
    const TNoisePredictor predictor =
        PredictorForNoiseTaps(TChannel({TChannelKind::Lorentzian, MaxDensity, 20, 0}).NoiseTaps());
    TNpViterbiDetector detector(predictor.Taps);
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.Push(samples, decided));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_NpViterbi);

// The stream's synthesis per bit, on the dearest channel (the Lorentzian at PW50/T 3.5 with
// 10 dB of noise and 20 % jitter) and on the plain ideal one: the Viterbi detector's time per
// bit is set against the first.
void StreamSynthesisOf(benchmark::State& state, const TChannelSettings& settings)
{
    TStream stream(TChannel(settings), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.NextWindow());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_StreamSynthesisSlowest(benchmark::State& state)
{
    StreamSynthesisOf(state, {TChannelKind::Lorentzian, MaxDensity, MinSnrDb, MaxJitterPercent});
}
BENCHMARK(BM_StreamSynthesisSlowest);

void BM_StreamSynthesisIdeal(benchmark::State& state)
{
    StreamSynthesisOf(state, {});
}
BENCHMARK(BM_StreamSynthesisIdeal);

// A sweep's point: synthesis, statistics and the detector, per bit instant.
void BM_SweepPoint(benchmark::State& state)
{
    const TChannelSettings settings{TChannelKind::Lorentzian, MaxDensity, MinSnrDb, MaxJitterPercent,
                                    };
    std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasurePoint(settings, {100000, std::nullopt}, 1, cancel, bits));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_SweepPoint)->Unit(benchmark::kMillisecond);

} // namespace
