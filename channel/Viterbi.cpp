#include "Viterbi.h"

#include "ViterbiPaths.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// A state that cannot be the start: infinite, so it loses every comparison until a real
// path reaches it, three bits later.
constexpr float Excluded = std::numeric_limits<float>::infinity();

inline std::int8_t NrzOf(std::uint64_t path, int back)
{
    return static_cast<std::int8_t>(static_cast<int>(path >> back & 1) * 2 - 1);
}

} // namespace

void TViterbiDetector::Reset()
{
    Metric.fill(0.0f);
    Survivor.fill(0);
    Taken = 0;
    Best = 0;
}

void TViterbiDetector::ResetKnowing(int previous1, int previous2, int previous3)
{
    const auto bit = [](int x) { return x > 0 ? 1 : 0; };
    const int known = bit(previous1) | bit(previous2) << 1 | bit(previous3) << 2;
    Metric.fill(Excluded);
    Metric[static_cast<std::size_t>(known)] = 0.0f;
    // The start's bits sit in the survivors like decided ones but are never given out: only
    // the bits of samples taken are.
    Survivor.fill(static_cast<std::uint64_t>(known));
    Taken = 0;
    Best = known;
}

std::optional<int> TViterbiDetector::Push(float sample)
{
    std::int8_t decided;
    Best = RunViterbi(Metric.data(), Survivor.data(), Best, &sample, 1, &decided, Depth);
    if (Taken <= Depth && ++Taken <= Depth)
        return std::nullopt;
    return decided;
}

std::size_t TViterbiDetector::Push(std::span<const float> samples, std::span<std::int8_t> decided)
{
    if (decided.size() < samples.size())
        throw std::invalid_argument("TViterbiDetector::Push: no room for the decisions");
    // The first Depth samples of a stream give no decision yet.
    const std::size_t early = std::min(samples.size(), static_cast<std::size_t>(Depth - std::min(Taken, Depth)));
    Best = RunViterbi(Metric.data(), Survivor.data(), Best, samples.data(), early, nullptr, Depth);
    const std::size_t rest = samples.size() - early;
    Best = RunViterbi(Metric.data(), Survivor.data(), Best, samples.data() + early, rest, decided.data(), Depth);
    Taken = static_cast<int>(std::min<std::size_t>(Depth + 1, static_cast<std::size_t>(Taken) + samples.size()));
    return rest;
}

std::size_t TViterbiDetector::Flush(std::span<std::int8_t> decided)
{
    if (decided.size() < static_cast<std::size_t>(Depth))
        throw std::invalid_argument("TViterbiDetector::Flush: no room for the decisions");
    const int held = Taken <= Depth ? Taken : Depth;
    for (int back = held - 1, i = 0; back >= 0; --back, ++i)
        decided[static_cast<std::size_t>(i)] = NrzOf(Survivor[static_cast<std::size_t>(Best)], back);
    Reset();
    return static_cast<std::size_t>(held);
}
