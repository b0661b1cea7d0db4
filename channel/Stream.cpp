#include "Stream.h"

#include "NoiseKernel.h"
#include "StreamPaths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Each of the three sources gets its own SplitMix64 sequence, from the seed and its name,
// so that turning jitter or noise on leaves the bits where they were.
constexpr std::uint64_t BitsSalt = 0x62697473u;    // "bits"
constexpr std::uint64_t JitterSalt = 0x6a697474u;  // "jitt"
constexpr std::uint64_t NoiseSalt = 0x6e6f6973u;   // "nois"

std::uint64_t SeedFor(std::uint64_t seed, std::uint64_t salt)
{
    TNoiseGen mixer(seed ^ (salt << 32));
    return mixer.Next();
}

constexpr double Pi = 3.141592653589793;

// The noise's interpolation kernel between its samples: sinc at the bit rate, reaching ten
// bit periods either way, as NoiseKernel's samples of it.
double KernelAt(double samples)
{
    const double x = samples / SamplesPerBit;
    if (std::abs(samples) >= NoiseKernelReach + 1)
        return 0.0;
    return x == 0 ? 1.0 : std::sin(Pi * x) / (Pi * x);
}

// SplitMix64's state steps by its odd constant at every draw and so runs through all 2^64
// states in one cycle: starting LaneDraws steps further along is adding this.
constexpr std::uint64_t LaneStride = 0x9e3779b97f4a7c15u * TStream::LaneDraws;

} // namespace

TStream::TStream(const TChannel& channel, std::uint64_t seed, int blockBits, std::uint64_t lane)
    : channel_(channel), span_(channel.TableSpan()), noiseAmplitude_(channel.NoiseAmplitude()), blockBits_(std::max(1, blockBits)),
      bitSource_(SeedFor(seed, BitsSalt) + lane * LaneStride), jitterSource_(SeedFor(seed, JitterSalt) + lane * LaneStride),
      noiseSource_(SeedFor(seed, NoiseSalt) + lane * LaneStride),
      headNoise_(channel.NoiseTaps().size() - 1 + static_cast<std::size_t>(blockBits_), 0.0),
      instantNoise_(static_cast<std::size_t>(blockBits_), 0.0)
{
    if (channel.Settings().JitterPercent > 0)
        delayTable_ = std::make_unique<TDelayTable>(channel);
    const int noiseLag = static_cast<int>(channel.NoiseTaps().size()) / 2;
    // The last sample of window k is 10 k + 20: the transitions up to bit k + (15 + centre)
    // / 10 reach it, and the noise of the instants up to k + 11, known noiseLag bits later.
    lookahead_ = std::max((15 + span_.Centre) / SamplesPerBit, 11 + noiseLag) + 1;
    // The first window has every earlier transition's response and noise value that can
    // reach it: none from before bit 0 is missing.
    const int reachBack = (span_.Length - span_.Centre + 5) / SamplesPerBit + 1;
    nextWindow_ = reachBack + 2 * noiseLag + 2;

    const auto ring = std::bit_ceil(static_cast<unsigned>(blockBits_ + lookahead_ + BitsKept + 64));
    bits_.assign(ring, 0);
    transitions_.assign(ring, 0);
    delays_.assign(ring, 0.0);
    bitMask_ = static_cast<std::int64_t>(ring) - 1;

    // Room for a block and the lookahead beyond the next window, with the longest reach
    // of a response or a noise value.
    const auto samples = std::bit_ceil(static_cast<unsigned>(
        SamplesPerBit * (blockBits_ + lookahead_ + noiseLag + 8) + span_.Length + 2 * NoiseKernelReach + 64));
    samples_.assign(samples, 0.0f);
    noise_.assign(samples, 0.0f);
    // The response on the fine grid, as far either way as a delay takes it: with jitter the
    // delay table's rows, which are the response a StepsPerSample-th of a sample apart,
    // read back; without, shifted by each fraction of a sample in turn.
    static_assert(FineGrid == TDelayTable::StepsPerSample && FinePad > TDelayTable::MaxDelaySamples);
    fineResponse_.assign(static_cast<std::size_t>((span_.Length + 2 * FinePad) * FineGrid + 1), 0.0f);
    const auto fine = [&](int j, int steps) -> float& {
        return fineResponse_[static_cast<std::size_t>((j + FinePad) * FineGrid + steps)];
    };
    if (delayTable_) {
        // Row r at sample j is the response r / FineGrid - MaxDelaySamples before sample j.
        for (int r = 0; r <= 2 * TDelayTable::MaxDelaySamples * FineGrid; ++r)
            for (int j = 0; j < span_.Length; ++j)
                fine(j + TDelayTable::MaxDelaySamples, -r) = delayTable_->At(r, j);
    } else {
        std::vector<double> response(static_cast<std::size_t>(span_.Length));
        for (int f = 0; f < FineGrid; ++f) {
            // Read at sample j, the response early by f / FineGrid of a sample is the
            // response's value f / FineGrid after sample j.
            channel.ResponseDelayedBy(-static_cast<double>(f) / (FineGrid * SamplesPerBit), response);
            for (int j = 0; j < span_.Length; ++j)
                fine(j, f) = static_cast<float>(response[static_cast<std::size_t>(j)]);
        }
    }
    instantNoiseRing_.assign(ring, 0.0);
    noiseWeights_.resize(2 * FinePhaseReach + 1);
    for (int p = -FinePhaseReach; p <= FinePhaseReach; ++p)
        for (int j = -NoiseBits; j <= NoiseBits; ++j)
            noiseWeights_[static_cast<std::size_t>(p + FinePhaseReach)][static_cast<std::size_t>(j + NoiseBits)] =
                KernelAt(static_cast<double>(p) / FineStepsPerSample - SamplesPerBit * j);
    // Bit 0's response and noise begin before sample 0.
    base_ = std::min<std::int64_t>(5 - span_.Centre, 5 - NoiseKernelReach);
    completed_ = base_;
}

const float* TStream::NextWindow()
{
    const std::int64_t window = nextWindow_;
    Complete(SamplesPerBit * window + WindowSamples);
    ++nextWindow_;
    return SampleAt(SamplesPerBit * window);
}

void TStream::Complete(std::int64_t end)
{
    // Whole blocks, so that how the stream is read does not change where blocks begin.
    const std::int64_t needed = nextWindow_ + lookahead_;
    while (generated_ < needed)
        GenerateBlock();
    if (end <= completed_)
        return;
    float* __restrict samples = SampleAt(completed_);
    const float* __restrict noise = noise_.data() + (completed_ - base_);
    const auto count = static_cast<std::size_t>(end - completed_);
    for (std::size_t s = 0; s < count; ++s)
        samples[s] += noise[s];
    completed_ = end;
}

void TStream::MakeRoom(std::int64_t lowestWrite, std::int64_t writeEnd)
{
    if (writeEnd - base_ <= static_cast<std::int64_t>(samples_.size()))
        return;
    // Only samples from the next window on are still read, and none before the lowest
    // that is still to be written.
    const std::int64_t newBase = std::min(SamplesPerBit * nextWindow_, lowestWrite);
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(0, writeEnd0_ - newBase));
    const auto from = static_cast<std::size_t>(newBase - base_);
    std::memmove(samples_.data(), samples_.data() + from, keep * sizeof(float));
    std::memmove(noise_.data(), noise_.data() + from, keep * sizeof(float));
    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(keep), samples_.end(), 0.0f);
    std::fill(noise_.begin() + static_cast<std::ptrdiff_t>(keep), noise_.end(), 0.0f);
    base_ = newBase;
}

void TStream::GenerateBlock()
{
    if (noiseAmplitude_ > 0)
        FilterBlockNoise();
    for (int i = 0; i < blockBits_; ++i)
        GenerateBit(i);
}

void TStream::FilterBlockNoise()
{
    // White noise for each bit, drawn in the order of the bits, after the last block's
    // newest, which the filter still reaches.
    const std::size_t before = channel_.NoiseTaps().size() - 1;
    std::copy(headNoise_.end() - static_cast<std::ptrdiff_t>(before), headNoise_.end(), headNoise_.begin());
    for (std::size_t i = 0; i < instantNoise_.size(); ++i)
        headNoise_[before + i] = noiseAmplitude_ * noiseSource_.Normal();
    channel_.FilterNoise(headNoise_.data(), instantNoise_);
}

void TStream::GenerateBit(int indexInBlock)
{
    const std::int64_t bit = generated_;
    if (bitsInPool_ == 0) {
        bitPool_ = bitSource_.Next();
        bitsInPool_ = 64;
    }
    // The medium is magnetised one way before the stream begins.
    const int previous = bit == 0 ? -1 : bits_[Slot(bit - 1)];
    const int written = (bitPool_ & 1) != 0 ? 1 : -1;
    bitPool_ >>= 1;
    --bitsInPool_;
    const int transition = (written - previous) / 2;
    bits_[Slot(bit)] = static_cast<std::int8_t>(written);
    transitions_[Slot(bit)] = static_cast<std::int8_t>(transition);
    delays_[Slot(bit)] = 0;

    const std::vector<double>& taps = channel_.NoiseTaps();
    const int reach = static_cast<int>(taps.size()) / 2;
    const std::int64_t centre = SamplesPerBit * bit + SamplesPerBit / 2;
    const std::int64_t tableStart = centre - span_.Centre;
    const std::int64_t noiseStart = centre - SamplesPerBit * reach - NoiseKernelReach;
    const std::int64_t writeEnd = std::max(tableStart + span_.Length, centre + NoiseKernelReach + 1);
    MakeRoom(std::min(tableStart, noiseStart), writeEnd);
    writeEnd0_ = std::max(writeEnd0_, writeEnd);

    if (transition != 0) {
        float* __restrict out = SampleAt(tableStart);
        const auto polarity = static_cast<float>(transition);
        if (delayTable_) {
            const double delay = channel_.DrawDelay(jitterSource_);
            delays_[Slot(bit)] = delay;
            delayTable_->AddDelayed(delay, polarity, out);
        } else {
            AddMultiple(out, channel_.TransitionTable().data(), polarity, span_.Length);
        }
    }

    if (noiseAmplitude_ > 0) {
        // The detector's noise of the instant half the taps back, whose filter has now
        // seen all of its white noise, spread between the instants.
        const std::int64_t instant = bit - reach;
        if (instant >= 0) {
            const auto& kernel = NoiseKernel();
            const std::int64_t first = SamplesPerBit * instant + SamplesPerBit / 2 - NoiseKernelReach;
            const double value = instantNoise_[static_cast<std::size_t>(indexInBlock)];
            instantNoiseRing_[Slot(instant)] = value;
            AddScaled(noise_.data() + (first - base_), kernel.data(), value, static_cast<int>(kernel.size()));
        }
    }
    ++generated_;
}

double TStream::SignalAt(std::int64_t instant, int fineSteps) const
{
    const double at = static_cast<double>(fineSteps) / FineStepsPerSample;
    // Every bit whose response, late by up to half a bit, reaches the phase; the padding
    // holds the others' reads, a bit beyond.
    const std::int64_t first =
        std::max<std::int64_t>(0, instant - (span_.Length - span_.Centre + SamplesPerBit) / SamplesPerBit - 1);
    const std::int64_t last = instant + (span_.Centre + SamplesPerBit) / SamplesPerBit + 1;
    // Each bit earlier is SamplesPerBit samples further along its response.
    const double stride = SamplesPerBit * FineGrid;
    const double x0 = (static_cast<double>(SamplesPerBit * (instant - first)) + at + span_.Centre + FinePad) * FineGrid;
    const float* __restrict response = fineResponse_.data();
    double signal = 0;
    const auto count = static_cast<int>(last - first + 1);
    for (int n = 0; n < count; ++n) {
        const std::size_t slot = Slot(first + n);
        const double delay = std::min(0.5, std::max(-0.5, delays_[slot]));
        const double along = x0 - stride * (n + delay);
        const int i = static_cast<int>(along);
        const double fraction = along - i;
        const double before = response[i], after = response[i + 1];
        // The stream adds each response over its span only: samples 0 to Length - 1 from
        // the span's start, wherever the delay puts the response in it.
        const double inSpan = along + SamplesPerBit * FineGrid * delay - FinePad * FineGrid;
        // (Half a grid step of slack for the rounding at the span's ends, where a sample lies.)
        const bool within = inSpan > -0.5 && inSpan < (span_.Length - 1) * FineGrid + 0.5;
        signal += within * transitions_[slot] * (before + fraction * (after - before));
    }
    if (noiseAmplitude_ > 0) {
        const auto& weights = noiseWeights_[static_cast<std::size_t>(fineSteps + FinePhaseReach)];
        for (int j = -NoiseBits; j <= NoiseBits; ++j)
            if (instant + j >= 0)
                signal += instantNoiseRing_[Slot(instant + j)] * weights[static_cast<std::size_t>(j + NoiseBits)];
    }
    return signal;
}
