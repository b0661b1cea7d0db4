#pragma once

// An endless readback signal: fresh random bits written through a channel, each
// transition with its own jitter, plus noise, synthesised block by block as it is read.
// Every response's tail and the noise's reach are carried from one block into the next,
// so the stream is the same signal, to the last bit of every sample, however it is cut
// into blocks.
//
// Time runs in bit periods from the stream's start: bit n's transition (if the written
// bit changes there) lies at sample 10 n + 5, which is also the bit instant n, where the
// noise-free signal takes the level a(n - 1) + 2 a(n) + a(n + 1) of the transitions a.
// Window k is the 21 samples from 10 k, two bit periods with the instants k and k + 1 at
// its samples 5 and 15, as the run loop's windows of a Run.

#include "Channel.h"
#include "DelayTable.h"
#include "RandomSources.h"
#include "TailCounts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TStream {
public:
    // The generators of bits, jitter and noise are all seeded from seed. blockBits is how
    // many bits are synthesised at a time. Lane n starts each generator LaneDraws * n
    // draws further along the sequence of lane 0, so streams of one seed in different
    // lanes share no draw until one has made LaneDraws of them.
    TStream(const TChannel& channel, std::uint64_t seed, int blockBits = 64, std::uint64_t lane = 0);
    static constexpr std::uint64_t LaneDraws = std::uint64_t{1} << 44;
    static constexpr std::uint64_t Lanes = std::uint64_t{1} << 20;

    const TChannel& Channel() const { return channel_; }

    // The next window: WindowSamples samples, valid until the next call. The first lies
    // far enough in that the responses and the noise of earlier bits, which were never
    // written, are not missing from it.
    const float* NextWindow();
    // The signal fineSteps / FineStepsPerSample samples from the instant of a bit not long
    // before the next window (|fineSteps| at most FinePhaseReach), evaluated from the
    // synthesis itself, not from the samples: every transition's response, late by its
    // jitter, and the noise through its interpolation kernel, summed there. At the samples
    // it is the window's value up to the floats' rounding and the tables' interpolation.
    double SignalAt(std::int64_t instant, int fineSteps) const;
    // The window NextWindow gives next.
    std::int64_t NextWindowIndex() const { return nextWindow_; }

    // Of bits not long before the next window and up to a bit after it: the written NRZ
    // bit (+1 or -1), the transition there (+1, -1 or 0), how late it was written in bit
    // periods, and the noise-free level at its instant (-2..+2).
    int WrittenBit(std::int64_t bit) const { return bits_[Slot(bit)]; }
    int TransitionAt(std::int64_t bit) const { return transitions_[Slot(bit)]; }
    double DelayAt(std::int64_t bit) const { return delays_[Slot(bit)]; }
    int LevelAt(std::int64_t bit) const
    {
        return TransitionAt(bit - 1) + 2 * TransitionAt(bit) + TransitionAt(bit + 1);
    }
    // How far back from the next window's first instant bits are kept.
    static constexpr int BitsKept = 64;

private:
    void GenerateBlock();
    // The detector's noise of the instants the block completes, reach bits behind its
    // bits.
    void FilterBlockNoise();
    // The block's bit of that index.
    void GenerateBit(int indexInBlock);
    // Samples up to (not including) sample end are complete and summed.
    void Complete(std::int64_t end);
    // Moves the samples still to be read to the front when a write up to writeEnd would
    // not fit.
    void MakeRoom(std::int64_t lowestWrite, std::int64_t writeEnd);
    std::size_t Slot(std::int64_t bit) const { return static_cast<std::size_t>(bit & bitMask_); }
    float* SampleAt(std::int64_t sample) { return samples_.data() + (sample - base_); }

    TChannel channel_;
    std::unique_ptr<TDelayTable> delayTable_;
    TTableSpan span_;
    double noiseAmplitude_; // 10^(-SNR/20); 0 for none
    int blockBits_;
    // Bits needed beyond a window's first instant before it is complete.
    int lookahead_;

    TNoiseGen bitSource_, jitterSource_, noiseSource_;
    std::uint64_t bitPool_ = 0;
    int bitsInPool_ = 0;

    // Per bit, in rings of bitMask_ + 1.
    std::int64_t bitMask_;
    std::vector<std::int8_t> bits_, transitions_;
    std::vector<double> delays_;
    // The head's white noise of the block's bits, after that of the 2 reach bits before
    // them, for the filter to the detector; and the detector's noise the filter makes of
    // it, at the instants reach bits behind the block's bits.
    std::vector<double> headNoise_, instantNoise_;
    std::int64_t generated_ = 0;

    // Samples from base_: the transitions' responses and the noise, summed into samples_
    // once complete.
    std::vector<float> samples_, noise_;
    std::int64_t base_ = 0;
    // Samples before completed_ are complete, those from writeEnd0_ on untouched.
    std::int64_t completed_ = 0;
    std::int64_t writeEnd0_ = 0;
    std::int64_t nextWindow_;

    // For SignalAt: the response at FineGrid points a sample from FinePad samples before
    // the table's span to FinePad after it (zero outside the span), so that any delay and
    // phase reads inside it; per bit in the ring, the detector's noise value at its
    // instant; per fine phase, the kernel's weights for the noise values of the instants
    // NoiseBits either side.
    static constexpr int FineGrid = 32;
    static constexpr int FinePad = 31;
    static constexpr int NoiseBits = 10;
    std::vector<float> fineResponse_;
    std::vector<double> instantNoiseRing_;
    std::vector<std::array<double, 2 * NoiseBits + 1>> noiseWeights_;
};
