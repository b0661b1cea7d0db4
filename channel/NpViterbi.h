#pragma once

// Noise-predictive maximum-likelihood detection of the written bits from the EPR4 samples:
// the Viterbi detector's trellis widened so that each branch can whiten the noise with a
// predictor (NoisePredictor.h). Along a path the noise of past samples is known, the sample
// less the path's level there, so the branch's error is
//   e[n] = (y[n] - t[n]) - sum over i of p_i (y[n-i] - t[n-i])
// with t the EPR4 levels; its square is the branch metric. t[n-i] needs the bits n-i to
// n-i-3, so the state holds the last 3 + L bits (L the predictor's taps): 2 taps, 32
// states. Written as z[n] - c with z[n] = y[n] - sum p_i y[n-i], the whitened sample, the
// same on every branch, and c = t[n] - sum p_i t[n-i], a constant of the branch's 4 + L
// bits, the metric is a table look-up and a multiply-add, as the plain Viterbi's is.
//
// With no taps it is the plain EPR4 Viterbi detector over 8 states; the ideal channel's
// white noise gives all taps 0, and any taps of 0 decide as it does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TNpViterbiDetector {
public:
    // Bit periods between a sample and the decision on its bit. The predictor does not
    // change which error events lie nearest (the plain detector's, which may stay open as
    // long as the data alternate; see TViterbiDetector::Depth), only how near. Measured
    // against 63 bits with 2 taps, on 2e6 bits of the Lorentzian channel at PW50/T 3.5 and
    // 20 dB (38,880 errors): 12 bits make 5.9 % more errors, 16 bits 2.2 %, 24 bits 0.35 %,
    // 31 bits 0.06 %; at 24 dB (4e6 bits, 960 errors) 16 bits 0.3 % and 24 bits none; on the
    // ideal channel at 16 dB 24 bits 0.2 %, 31 bits 0.02 %. The survivors are 32-bit words, four a
    // vector like the metrics, which with four times the plain detector's states keeps the
    // time a bit within three times its; any depth up to 31 costs the same.
    static constexpr int DefaultDepth = 31;
    static constexpr int MaxDepth = 31;
    static constexpr int MaxTaps = 4;

    // taps: p_1..p_L, 0 to MaxTaps of them; depth 1 to MaxDepth (else std::out_of_range).
    // Starts knowing nothing of the bits before the first sample.
    explicit TNpViterbiDetector(std::span<const double> taps, int depth = DefaultDepth);

    int Depth() const { return depth_; }
    int States() const { return states_; }
    // Bits of the state, 3 + taps: how many bits before the first sample a known start gives.
    int StateBits() const { return stateBits_; }

    // Forgets the stream; the next sample is the first of a new one, its predecessors
    // unknown.
    void Reset();
    // Forgets the stream; the bits before the next sample are known: previous[0] the latest,
    // StateBits() of them, each -1 or +1 (else std::invalid_argument). The samples before
    // it are not known: the first samples are whitened by as much of the predictor as the
    // samples taken reach.
    void ResetKnowing(std::span<const int> previous);

    // As TViterbiDetector's: once Depth() + 1 samples have come in, each sample gives the
    // decided bit (-1 or +1) of the sample Depth() periods before it. A sample that is not a
    // number is an erasure; the samples after it are whitened by as much of the predictor
    // as reaches back to it.
    std::optional<int> Push(float sample);
    std::size_t Push(std::span<const float> samples, std::span<std::int8_t> decided);
    // Ends a finite stream: the decisions still held back (room for Depth() needed).
    std::size_t Flush(std::span<std::int8_t> decided);

private:
    template <int Bits>
    std::size_t Run(std::span<const float> samples, std::span<std::int8_t> decided);

    int taps_;
    int depth_;
    int stateBits_;
    int states_;
    std::array<double, MaxTaps> p_{};
    // For each run h = 0..taps of usable samples before this one, the branch constants c of
    // the predictor cut to its first h taps, and their squares: entry h * 2 * states + s +
    // states * leaving for the branch into state s whose leaving bit is leaving.
    alignas(16) std::array<float, (MaxTaps + 1) * 2 * (8 << MaxTaps)> constant_{}, constantSquared_{};
    alignas(16) std::array<float, 2 * (8 << MaxTaps)> noSquares_{};
    // The last taps samples, newest first, held to the limit, 0 where not usable; and how
    // many in a row of them are usable (not erasures, taken since the start), up to taps.
    std::array<double, MaxTaps> past_{};
    int usable_ = 0;
    // State s: bit k is bit n-k. Survivor s: bit k is the decision k periods back.
    alignas(16) std::array<float, (8 << MaxTaps)> metric_{};
    alignas(16) std::array<std::uint32_t, (8 << MaxTaps)> survivor_{};
    float lowest_ = 0;
    int taken_ = 0;
    int best_ = 0;
};
