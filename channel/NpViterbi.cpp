#include "NpViterbi.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// As the plain detector's: samples held to +-100, far beyond any level, so that the
// renormalised metrics stay where a float resolves them whatever arrives.
constexpr float SampleLimit = 100.0f;
constexpr float Excluded = std::numeric_limits<float>::infinity();

// The EPR4 level, b[k] + b[k+1] - b[k+2] - b[k+3], of the bits from k back in a pattern
// whose bit j is bit n-j.
int LevelAt(unsigned pattern, int k)
{
    const auto b = [&](int j) { return static_cast<int>(pattern >> j & 1u); };
    return b(k) + b(k + 1) - b(k + 2) - b(k + 3);
}

} // namespace

TNpViterbiDetector::TNpViterbiDetector(std::span<const double> taps, int depth)
    : taps_(static_cast<int>(taps.size())), depth_(depth)
{
    if (taps.size() > static_cast<std::size_t>(MaxTaps) || depth < 1 || depth > MaxDepth)
        throw std::out_of_range("a noise-predictive detector takes up to 4 taps and a depth of 1 to 63");
    for (std::size_t i = 0; i < taps.size(); ++i)
        p_[i] = taps[i];
    stateBits_ = 3 + taps_;
    states_ = 1 << stateBits_;
    const int patterns = 2 * states_;
    constant_.resize(static_cast<std::size_t>((taps_ + 1) * patterns));
    constantSquared_.resize(constant_.size());
    for (int h = 0; h <= taps_; ++h)
        for (int pattern = 0; pattern < patterns; ++pattern) {
            double c = LevelAt(static_cast<unsigned>(pattern), 0);
            for (int i = 1; i <= h; ++i)
                c -= p_[static_cast<std::size_t>(i - 1)] * LevelAt(static_cast<unsigned>(pattern), i);
            const auto at = static_cast<std::size_t>(h * patterns + pattern);
            constant_[at] = static_cast<float>(c);
            constantSquared_[at] = constant_[at] * constant_[at];
        }
    metric_.resize(static_cast<std::size_t>(states_));
    nextMetric_.resize(metric_.size());
    survivor_.resize(metric_.size());
    nextSurvivor_.resize(metric_.size());
    Reset();
}

void TNpViterbiDetector::Reset()
{
    std::fill(metric_.begin(), metric_.end(), 0.0f);
    std::fill(survivor_.begin(), survivor_.end(), 0);
    past_.fill(0.0f);
    usable_ = 0;
    lowest_ = 0;
    taken_ = 0;
    best_ = 0;
}

void TNpViterbiDetector::ResetKnowing(std::span<const int> previous)
{
    if (previous.size() != static_cast<std::size_t>(stateBits_))
        throw std::invalid_argument("TNpViterbiDetector::ResetKnowing: the state's bits, no more, no fewer");
    Reset();
    unsigned known = 0;
    for (std::size_t k = 0; k < previous.size(); ++k) {
        if (previous[k] != 1 && previous[k] != -1)
            throw std::invalid_argument("TNpViterbiDetector::ResetKnowing: bits are -1 or +1");
        known |= (previous[k] > 0 ? 1u : 0u) << k;
    }
    std::fill(metric_.begin(), metric_.end(), Excluded);
    metric_[known] = 0.0f;
    // The start's bits sit in the survivors like decided ones, never given out.
    std::fill(survivor_.begin(), survivor_.end(), static_cast<std::uint64_t>(known));
    best_ = static_cast<int>(known);
}

// One add-compare-select over the 2 x states branches. State s is entered from s / 2 and
// s / 2 + states / 2, which differ in the bit leaving the window; a tie goes to the first.
// The metrics are compared before the lowest of the bit before is taken off them, as the
// plain detector's are.
void TNpViterbiDetector::Advance(float sample)
{
    float scale = 0, z = 0;
    int h = 0;
    if (std::isfinite(sample)) {
        const float y = sample < -SampleLimit ? -SampleLimit : (sample > SampleLimit ? SampleLimit : sample);
        h = usable_;
        double whitened = y;
        for (int i = 0; i < h; ++i)
            whitened -= p_[static_cast<std::size_t>(i)] * past_[static_cast<std::size_t>(i)];
        z = static_cast<float>(whitened);
        scale = 1;
        for (int i = taps_ - 1; i > 0; --i)
            past_[static_cast<std::size_t>(i)] = past_[static_cast<std::size_t>(i - 1)];
        if (taps_ > 0)
            past_[0] = y;
        usable_ += usable_ < taps_;
    } else {
        usable_ = 0;
    }
    const float twoZ = 2.0f * z;
    const int half = states_ / 2;
    const float* c = constant_.data() + static_cast<std::ptrdiff_t>(h) * 2 * states_;
    const float* cs = constantSquared_.data() + static_cast<std::ptrdiff_t>(h) * 2 * states_;
    const float* metric = metric_.data();
    const std::uint64_t* survivor = survivor_.data();
    float* next = nextMetric_.data();
    std::uint64_t* nextSurvivor = nextSurvivor_.data();
    const float lowestBefore = lowest_;
    // Branch pattern: the new state's bits, and above them the leaving bit.
    for (int j = 0; j < half; ++j) {
        const float from0 = metric[j], from1 = metric[j + half];
        const std::uint64_t path0 = survivor[j], path1 = survivor[j + half];
        for (int bit = 0; bit < 2; ++bit) {
            const int s = 2 * j + bit;
            const float via0 = from0 + (cs[s] * scale - c[s] * twoZ);
            const float via1 = from1 + (cs[s + states_] * scale - c[s + states_] * twoZ);
            const bool one = via1 < via0;
            next[s] = (one ? via1 : via0) - lowestBefore;
            nextSurvivor[s] = (one ? path1 : path0) << 1 | static_cast<std::uint64_t>(bit);
        }
    }
    float lowest = next[0];
    int best = 0;
    for (int s = 1; s < states_; ++s)
        if (next[s] < lowest) {
            lowest = next[s];
            best = s;
        }
    metric_.swap(nextMetric_);
    survivor_.swap(nextSurvivor_);
    lowest_ = lowest;
    best_ = best;
}

std::int8_t TNpViterbiDetector::Decision(int back) const
{
    return static_cast<std::int8_t>(static_cast<int>(survivor_[static_cast<std::size_t>(best_)] >> back & 1) * 2 - 1);
}

std::optional<int> TNpViterbiDetector::Push(float sample)
{
    Advance(sample);
    if (taken_ <= depth_ && ++taken_ <= depth_)
        return std::nullopt;
    return Decision(depth_);
}

std::size_t TNpViterbiDetector::Push(std::span<const float> samples, std::span<std::int8_t> decided)
{
    if (decided.size() < samples.size())
        throw std::invalid_argument("TNpViterbiDetector::Push: no room for the decisions");
    std::size_t written = 0;
    for (const float sample : samples)
        if (const std::optional<int> bit = Push(sample))
            decided[written++] = static_cast<std::int8_t>(*bit);
    return written;
}

std::size_t TNpViterbiDetector::Flush(std::span<std::int8_t> decided)
{
    if (decided.size() < static_cast<std::size_t>(depth_))
        throw std::invalid_argument("TNpViterbiDetector::Flush: no room for the decisions");
    const int held = taken_ <= depth_ ? taken_ : depth_;
    for (int back = held - 1, i = 0; back >= 0; --back, ++i)
        decided[static_cast<std::size_t>(i)] = Decision(back);
    Reset();
    return static_cast<std::size_t>(held);
}
