/*
 * Precomputes the channel's response at each delay step as float rows of the table span's length,
 * laid end to end in rows_; AddDelayed blends the two rows either side of a delay into out.
 */
#include "DelayTable.h"

#include "StreamPaths.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Rows = 2 * TDelayTable::MaxDelaySamples * TDelayTable::StepsPerSample + 1;

} // namespace

TDelayTable::TDelayTable(const TChannel& channel) : span_(channel.TableSpan())
{
    rows_.resize(static_cast<std::size_t>(Rows) * span_.Length);
    std::vector<double> response(static_cast<std::size_t>(span_.Length));
    for (int r = 0; r < Rows; ++r) {
        // Row r's delay in samples, -MaxDelaySamples at r = 0, passed to the channel in bit
        // periods.
        const double delaySamples = static_cast<double>(r) / StepsPerSample - MaxDelaySamples;
        channel.ResponseDelayedBy(delaySamples / SamplesPerBit, response);
        std::transform(response.begin(), response.end(), rows_.begin() + static_cast<std::ptrdiff_t>(r) * span_.Length,
                       [](double h) { return static_cast<float>(h); });
    }
}

void TDelayTable::AddDelayed(double delay, float polarity, float* __restrict out) const
{
    const double position = (std::clamp(delay * SamplesPerBit, -1.0 * MaxDelaySamples, 1.0 * MaxDelaySamples) +
                             MaxDelaySamples) * StepsPerSample;
    // A delay of exactly +0.5 puts position on the last row, Rows - 1; capping step at Rows - 2
    // keeps step + 1 inside the table, with along = 1.
    const int step = std::min(static_cast<int>(position), Rows - 2);
    const auto along = static_cast<float>(position - step);
    const float* __restrict before = Row(step);
    const float* __restrict after = Row(step + 1);
    AddBlend(out, before, after, polarity * (1 - along), polarity * along, span_.Length);
}
