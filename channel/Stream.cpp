#include "Stream.h"

#include "NoiseKernel.h"
#include "StreamPaths.h"

#include <algorithm>
#include <bit>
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
            AddScaled(noise_.data() + (first - base_), kernel.data(), value, static_cast<int>(kernel.size()));
        }
    }
    ++generated_;
}
