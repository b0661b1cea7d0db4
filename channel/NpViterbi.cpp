#include "NpViterbi.h"

#include <bit>
#include <cmath>
#include <cstring>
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

// Four states a vector, metrics and survivors alike, through the compiler's generic vectors
// as in the plain detector: one branch-free path on every processor.
using TFloat4 = float __attribute__((vector_size(16)));
using TInt4 = std::int32_t __attribute__((vector_size(16)));
using TWord4 = std::uint32_t __attribute__((vector_size(16)));

template <typename T>
T Load(const void* from)
{
    T v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename T>
void Store(void* to, T v)
{
    std::memcpy(to, &v, sizeof v);
}

// States 4v..4v+3 are entered from v * 2, v * 2, v * 2 + 1, v * 2 + 1 and those plus half
// the states: lanes 0, 0, 1, 1 of a vector for even v, lanes 2, 2, 3, 3 for odd v.
template <int Odd, typename T>
T Doubled(T v)
{
    if constexpr (Odd)
        return __builtin_shufflevector(v, v, 2, 2, 3, 3);
    else
        return __builtin_shufflevector(v, v, 0, 0, 1, 1);
}

TFloat4 LowestLane(TFloat4 v)
{
    const TFloat4 a = __builtin_shufflevector(v, v, 2, 3, 0, 1);
    v = a < v ? a : v;
    const TFloat4 b = __builtin_shufflevector(v, v, 1, 0, 3, 2);
    return b < v ? b : v;
}

TInt4 LowestLane(TInt4 v)
{
    const TInt4 a = __builtin_shufflevector(v, v, 2, 3, 0, 1);
    v = a < v ? a : v;
    const TInt4 b = __builtin_shufflevector(v, v, 1, 0, 3, 2);
    return b < v ? b : v;
}

// The first of the states whose metric is lowest, low in every lane.
template <int Vectors>
int FirstLowest(const TFloat4* metric, TFloat4 low)
{
    constexpr int States = 4 * Vectors;
    const TInt4 laneIndex = {0, 1, 2, 3};
    TInt4 first = {States, States, States, States};
    for (int v = 0; v < Vectors; ++v) {
        const TInt4 index = laneIndex + 4 * v;
        first = ((metric[v] == low) & (index < first)) ? index : first;
    }
    return LowestLane(first)[0];
}

} // namespace

TNpViterbiDetector::TNpViterbiDetector(std::span<const double> taps, int depth)
    : taps_(static_cast<int>(taps.size())), depth_(depth)
{
    if (taps.size() > static_cast<std::size_t>(MaxTaps) || depth < 1 || depth > MaxDepth)
        throw std::out_of_range("a noise-predictive detector takes up to " + std::to_string(MaxTaps) +
                                " taps and a depth of 1 to " + std::to_string(MaxDepth));
    for (std::size_t i = 0; i < taps.size(); ++i)
        p_[i] = taps[i];
    stateBits_ = 3 + taps_;
    states_ = 1 << stateBits_;
    const int patterns = 2 * states_;
    for (int h = 0; h <= taps_; ++h)
        for (int pattern = 0; pattern < patterns; ++pattern) {
            double c = LevelAt(static_cast<unsigned>(pattern), 0);
            for (int i = 1; i <= h; ++i)
                c -= p_[static_cast<std::size_t>(i - 1)] * LevelAt(static_cast<unsigned>(pattern), i);
            const auto at = static_cast<std::size_t>(h * patterns + pattern);
            constant_[at] = static_cast<float>(c);
            constantSquared_[at] = constant_[at] * constant_[at];
        }
    Reset();
}

void TNpViterbiDetector::Reset()
{
    metric_.fill(0.0f);
    survivor_.fill(0);
    past_.fill(0.0);
    usable_ = 0;
    lowest_ = 0;
    taken_ = 0;
    best_ = 0;
}

void TNpViterbiDetector::ResetKnowing(std::span<const int> previous)
{
    if (previous.size() != static_cast<std::size_t>(stateBits_))
        throw std::invalid_argument("TNpViterbiDetector::ResetKnowing: the state's bits, no more, no fewer");
    unsigned known = 0;
    for (std::size_t k = 0; k < previous.size(); ++k) {
        if (previous[k] != 1 && previous[k] != -1)
            throw std::invalid_argument("TNpViterbiDetector::ResetKnowing: bits are -1 or +1");
        known |= (previous[k] > 0 ? 1u : 0u) << k;
    }
    Reset();
    std::fill(metric_.begin(), metric_.begin() + states_, Excluded);
    metric_[known] = 0.0f;
    // The start's bits sit in the survivors like decided ones, never given out.
    std::fill(survivor_.begin(), survivor_.begin() + states_, known);
    best_ = static_cast<int>(known);
}

// Each bit one add-compare-select over the 2 x states branches. State s is entered from
// s / 2 and s / 2 + states / 2, which differ in the bit leaving the window; a tie goes to
// the first. The metrics are compared before the lowest of the bit before is taken off
// them, as the plain detector's are, and the best state is the first of the lowest. The
// trellis is worked on in locals, which the compiler keeps in registers for the run.
template <int Bits>
std::size_t TNpViterbiDetector::Run(std::span<const float> samples, std::span<std::int8_t> decided)
{
    constexpr int States = 1 << Bits, Vectors = States / 4, Half = Vectors / 2, Taps = Bits - 3;
    TFloat4 metric[Vectors];
    TWord4 survivor[Vectors];
    for (int v = 0; v < Vectors; ++v) {
        metric[v] = Load<TFloat4>(metric_.data() + 4 * v);
        survivor[v] = Load<TWord4>(survivor_.data() + 4 * v);
    }
    std::array<double, MaxTaps> past = past_;
    int usable = usable_;
    float lowest = lowest_;
    int best = best_;
    int taken = taken_;
    const int depth = depth_;
    std::size_t written = 0;
    for (const float sample : samples) {
        float scale = 0, z = 0;
        int h = 0;
        if (std::isfinite(sample)) {
            const float y = sample < -SampleLimit ? -SampleLimit : (sample > SampleLimit ? SampleLimit : sample);
            // Samples not usable are held as 0 in past, which leaves the sum as it was.
            double whitened = y;
            for (int i = 0; i < Taps; ++i)
                whitened -= p_[static_cast<std::size_t>(i)] * past[static_cast<std::size_t>(i)];
            z = static_cast<float>(whitened);
            scale = 1;
            h = usable;
            for (int i = Taps - 1; i > 0; --i)
                past[static_cast<std::size_t>(i)] = past[static_cast<std::size_t>(i - 1)];
            if constexpr (Taps > 0)
                past[0] = y;
            usable += usable < Taps;
        } else {
            past.fill(0.0);
            usable = 0;
        }
        const float twoZ = 2.0f * z;
        const float* c = constant_.data() + static_cast<std::ptrdiff_t>(h) * 2 * States;
        // An erasure costs every branch the same, 0: its z is 0 and its squares those of no
        // table, all 0.
        const float* cs = scale != 0 ? constantSquared_.data() + static_cast<std::ptrdiff_t>(h) * 2 * States
                                     : noSquares_.data();
        const TFloat4 before = {lowest, lowest, lowest, lowest};
        TFloat4 next[Vectors];
        TWord4 nextSurvivor[Vectors];
        const auto advance = [&]<int Odd>(int v, TFloat4 from0, TFloat4 from1, TWord4 path0, TWord4 path1) {
            const TFloat4 cost0 = Load<TFloat4>(cs + 4 * v) - Load<TFloat4>(c + 4 * v) * twoZ;
            const TFloat4 cost1 = Load<TFloat4>(cs + States + 4 * v) - Load<TFloat4>(c + States + 4 * v) * twoZ;
            const TFloat4 via0 = Doubled<Odd>(from0) + cost0;
            const TFloat4 via1 = Doubled<Odd>(from1) + cost1;
            const TInt4 one = via1 < via0;
            next[v] = (one ? via1 : via0) - before;
            const TWord4 mask = std::bit_cast<TWord4>(one);
            const TWord4 path = (Doubled<Odd>(path1) & mask) | (Doubled<Odd>(path0) & ~mask);
            nextSurvivor[v] = path << 1 | TWord4{0, 1, 0, 1};
        };
        for (int w = 0; w < Half; ++w) {
            advance.template operator()<0>(2 * w, metric[w], metric[w + Half], survivor[w], survivor[w + Half]);
            advance.template operator()<1>(2 * w + 1, metric[w], metric[w + Half], survivor[w], survivor[w + Half]);
        }
        TFloat4 low = next[0];
        for (int v = 1; v < Vectors; ++v)
            low = next[v] < low ? next[v] : low;
        low = LowestLane(low);
        for (int v = 0; v < Vectors; ++v) {
            metric[v] = next[v];
            survivor[v] = nextSurvivor[v];
        }
        lowest = low[0];
        if (taken <= depth && ++taken <= depth)
            continue;
        // The decision is the best state's survivor's; where every survivor holds the same
        // bit there, as they nearly always do that far back, it is that bit, and the best
        // state need not be looked for.
        TWord4 all = survivor[0], any = survivor[0];
        for (int v = 1; v < Vectors; ++v) {
            all &= survivor[v];
            any |= survivor[v];
        }
        all &= __builtin_shufflevector(all, all, 2, 3, 0, 1);
        all &= __builtin_shufflevector(all, all, 1, 0, 3, 2);
        any |= __builtin_shufflevector(any, any, 2, 3, 0, 1);
        any |= __builtin_shufflevector(any, any, 1, 0, 3, 2);
        std::uint32_t bit = all[0] >> depth & 1u;
        if (bit != (any[0] >> depth & 1u)) {
            const int at = FirstLowest<Vectors>(metric, low);
            std::uint32_t path;
            std::memcpy(&path, reinterpret_cast<const char*>(survivor) + sizeof path * static_cast<std::size_t>(at),
                        sizeof path);
            bit = path >> depth & 1u;
        }
        decided[written++] = static_cast<std::int8_t>(static_cast<int>(bit) * 2 - 1);
    }
    best = FirstLowest<Vectors>(metric, TFloat4{lowest, lowest, lowest, lowest});
    for (int v = 0; v < Vectors; ++v) {
        Store(metric_.data() + 4 * v, metric[v]);
        Store(survivor_.data() + 4 * v, survivor[v]);
    }
    past_ = past;
    usable_ = usable;
    lowest_ = lowest;
    best_ = best;
    taken_ = taken;
    return written;
}

std::optional<int> TNpViterbiDetector::Push(float sample)
{
    std::int8_t decided = 0;
    if (Push(std::span(&sample, 1), std::span(&decided, 1)) == 0)
        return std::nullopt;
    return decided;
}

std::size_t TNpViterbiDetector::Push(std::span<const float> samples, std::span<std::int8_t> decided)
{
    if (decided.size() < samples.size())
        throw std::invalid_argument("TNpViterbiDetector::Push: no room for the decisions");
    switch (stateBits_) {
    case 3:
        return Run<3>(samples, decided);
    case 4:
        return Run<4>(samples, decided);
    case 5:
        return Run<5>(samples, decided);
    case 6:
        return Run<6>(samples, decided);
    default:
        return Run<7>(samples, decided);
    }
}

std::size_t TNpViterbiDetector::Flush(std::span<std::int8_t> decided)
{
    if (decided.size() < static_cast<std::size_t>(depth_))
        throw std::invalid_argument("TNpViterbiDetector::Flush: no room for the decisions");
    const int held = taken_ <= depth_ ? taken_ : depth_;
    for (int back = held - 1, i = 0; back >= 0; --back, ++i)
        decided[static_cast<std::size_t>(i)] =
            static_cast<std::int8_t>(static_cast<int>(survivor_[static_cast<std::size_t>(best_)] >> back & 1u) * 2 - 1);
    Reset();
    return static_cast<std::size_t>(held);
}
