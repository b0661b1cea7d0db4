#pragma once

// Maximum-likelihood detection of the written bits from the EPR4 samples, one sample per
// bit period, on an endless stream. The noise-free sample of NRZ bit n (x = -1 or +1) is
// (x[n] + x[n-1] - x[n-2] - x[n-3]) / 2, one of -2..+2; with white Gaussian noise the most
// likely bit sequence is the one whose levels lie nearest the samples in squared distance,
// which an 8-state trellis over the last three bits finds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class TViterbiDetector {
public:
    // Bit periods between a sample and the decision on its bit. EPR4 has minimum-distance
    // error events of any length: in NRZ differences + - + - ... and + 0 + 0 ... + leave
    // the two paths with the same samples for as long as the data alternate, or hold every
    // other bit, so a decision taken too early may fall inside an event the samples have
    // not closed yet. Random data keep such a stretch open for L bits with probability
    // 2^-(L/2) at most: 6e-8 at 48 bits, and the wrong path must also have been the nearer
    // where the stretch began; far below the error rate at 10 to 20 dB, and less than one
    // truncation error an hour at a million bits a second above that. Measured on 4e6
    // random bits at 16 dB, against this depth: 12 bits make 13 % more errors, 16 bits
    // 3 %, 24 bits 0.3 %, 32 bits 0.02 %; 63 bits decide the same. The survivors are 64-bit
    // words, so any depth up to 63 costs the same time.
    static constexpr int Depth = 48;

    // Starts knowing nothing of the bits before the first sample: every state equally
    // likely.
    TViterbiDetector() { Reset(); }

    // Forgets the stream; the next sample is the first of a new one, its three
    // predecessors unknown.
    void Reset();
    // Forgets the stream; the next sample's three predecessors are known to have been
    // previous1 (the latest), previous2 and previous3, each -1 or +1.
    void ResetKnowing(int previous1, int previous2, int previous3);

    // Takes the sample of the next bit. Once Depth + 1 samples have come in, each sample
    // gives the decided bit (-1 or +1) of the sample Depth periods before it.
    std::optional<int> Push(float sample);
    // The same for a run of samples: writes the decisions that become available into
    // decided, oldest first, and returns how many (at most samples.size(); decided must
    // have room for that many, or std::invalid_argument is thrown).
    std::size_t Push(std::span<const float> samples, std::span<std::int8_t> decided);

    // Ends a finite stream: writes the decisions still held back (the last Depth bits, or
    // all of them for a shorter stream), oldest first, returns how many, and resets to an
    // unknown start. decided must have room for Depth (or std::invalid_argument is thrown).
    std::size_t Flush(std::span<std::int8_t> decided);

private:
    // State after bit n: bit 0 is bit n (1 for x = +1), bit 1 bit n-1, bit 2 bit n-2.
    static constexpr int States = 8;

    // Path metrics, renormalised every bit by the best of the bit before, so that the best
    // lies within one bit's branch metrics of 0.
    alignas(32) std::array<float, States> Metric{};
    // Each state's survivor, register exchange: bit k is the decision on the bit k periods
    // back.
    alignas(64) std::array<std::uint64_t, States> Survivor{};
    // Samples taken since the start, counted up to Depth + 1 only.
    int Taken = 0;
    int Best = 0;
};
