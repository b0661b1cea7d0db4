#include "DensityCounts.h"

#include "EyeFrame.h"
#include "PictureLayout.h"
#include "CurrentChannel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

constexpr int Steps = RampSteps - 1; // the ramp's entries above its black bottom

// Entry s (1 to Steps) is the smallest count that shows at RampFirst + s or above, entry 0
// is 0. A count c shows at step 1 + floor((Steps - 1) ln(c / smallest) / ln(largest /
// smallest)): the scale is anchored at the smallest count shown, one step above black,
// and reaches the top of the ramp at the largest, so the rarest paths are dim and the
// commonest bright whatever the counts are. Counts all alike show at the top.
using Thresholds = std::array<std::uint32_t, RampSteps>;

Thresholds ThresholdsFor(std::uint32_t smallest, std::uint32_t largest)
{
    Thresholds thresholds{};
    const double range = std::log(static_cast<double>(largest) / smallest);
    thresholds[1] = smallest;
    for (int s = 2; s <= Steps; ++s) {
        const double above = smallest * std::exp((s - 1) * range / (Steps - 1));
        thresholds[s] = std::min(largest, static_cast<std::uint32_t>(std::ceil(above)));
    }
    if (largest == smallest)
        thresholds.fill(smallest);
    thresholds[0] = 0;
    return thresholds;
}

// The smallest count above 0 and the largest; both 0 when every count is.
std::pair<std::uint32_t, std::uint32_t> RangeOf(const std::vector<std::uint32_t>& counts)
{
    std::uint32_t smallest = UINT32_MAX, largest = 0;
    for (const std::uint32_t count : counts) {
        smallest = std::min(smallest, count == 0 ? UINT32_MAX : count);
        largest = std::max(largest, count);
    }
    return {largest == 0 ? 0 : smallest, largest};
}

// The number of thresholds above the first that count reaches, in five halvings.
int StepOf(std::uint32_t count, const Thresholds& thresholds)
{
    int step = 0;
    for (int half = 16; half > 0; half /= 2)
        if (count >= thresholds[step + half])
            step += half;
    return step;
}

// The refresh intervals of screens there are; a caller's outside them is no screen's.
constexpr double ShortestRefreshInterval = 1.0 / 240;
constexpr double LongestRefreshInterval = 1.0 / 24;
constexpr double UsualRefreshInterval = 1.0 / 60;

double PlausibleRefreshInterval(double interval)
{
    return interval >= ShortestRefreshInterval && interval <= LongestRefreshInterval ? interval : UsualRefreshInterval;
}

} // namespace

TDensityCounts::TDensityCounts()
    : counts_(std::size_t{PictureWidth} * PictureHeight), rows_(PictureHeight), tracesOfWindow_(WindowCount)
{
    for (int y = 0; y < PictureHeight; ++y)
        rows_[y] = counts_.data() + std::size_t{PictureWidth} * y;
}

void TDensityCounts::CheckPersistence(std::optional<double> halfLife)
{
    if (halfLife && !(*halfLife > 0 && std::isfinite(*halfLife)))
        throw std::invalid_argument("a half-life is a number of seconds above 0");
}

void TDensityCounts::SetPersistence(std::optional<double> halfLife)
{
    CheckPersistence(halfLife);
    halfLife_ = halfLife;
}

std::uint32_t TDensityCounts::Count(int x, int y) const
{
    return static_cast<std::uint32_t>(std::lround(rows_[y][x] * (HitUnit / hitWeight_)));
}

void TDensityCounts::Clear()
{
    std::fill(counts_.begin(), counts_.end(), 0u);
    std::fill(tracesOfWindow_.begin(), tracesOfWindow_.end(), 0u);
    lastRender_.reset();
    framesSinceRender_ = 0;
    halfLives_ = 0;
    hitWeight_ = HitUnit;
}

void TDensityCounts::AddTrace(int windowStart)
{
    ++tracesOfWindow_[static_cast<std::size_t>((windowStart - FirstWindowStart) / SamplesPerBit)];
}

void TDensityCounts::CountTraces()
{
    for (int window = 0; window < WindowCount; ++window)
        if (std::uint32_t& traces = tracesOfWindow_[static_cast<std::size_t>(window)]; traces != 0) {
            CountTrace(Rows(), Wave + FirstWindowStart + SamplesPerBit * window,
                       static_cast<std::uint32_t>(std::lround(traces * hitWeight_)));
            traces = 0;
        }
}

bool TDensityCounts::FrameDrawn(double now, double refreshInterval)
{
    ++framesSinceRender_;
    if (!lastRender_)
        return true;
    // Waiting for the clock to come back to the last render would hold the picture still
    // for as long as it went back.
    if (now < *lastRender_)
        lastRender_ = now;
    return now - *lastRender_ >= PlausibleRefreshInterval(refreshInterval) ||
           framesSinceRender_ >= MaxFramesBetweenRenders;
}

void TDensityCounts::Fade(double now)
{
    const double elapsed = lastRender_ ? now - *lastRender_ : 0.0;
    if (!halfLife_ || !(elapsed > 0))
        return;
    halfLives_ += elapsed / *halfLife_;
    if (halfLives_ >= 1) {
        const double whole = std::floor(halfLives_);
        halfLives_ -= whole;
        HalveCounts(whole < 32 ? static_cast<int>(whole) : 32);
    }
    hitWeight_ = HitUnit * std::exp2(halfLives_);
}

void TDensityCounts::HalveCounts(int times)
{
    if (times >= 32) {
        std::fill(counts_.begin(), counts_.end(), 0u);
        return;
    }
    // To the nearest, a remainder of exactly half going to the even quotient: rounding
    // down every time would take half a unit a halving off every count, and a count of
    // one unit would never go if it were rounded up.
    const std::uint32_t half = 1u << (times - 1);
    const std::uint32_t below = (1u << times) - 1;
    for (std::uint32_t& count : counts_) {
        const std::uint32_t quotient = count >> times;
        count = quotient + ((count & below) + (quotient & 1) > half);
    }
}

void TDensityCounts::Render(RowTable picture, double now)
{
    // The counts there were fade; the traces noted since come in at full strength.
    Fade(now);
    CountTraces();
    lastRender_ = now;
    framesSinceRender_ = 0;
    auto [smallest, largest] = RangeOf(counts_);
    if (largest > HalvingThreshold) {
        for (std::uint32_t& count : counts_)
            count /= 2;
        std::tie(smallest, largest) = RangeOf(counts_);
    }
    const Thresholds thresholds = ThresholdsFor(std::max(smallest, 1u), largest);
    for (int y = 0; y < PictureHeight; ++y) {
        const CountRow counts = rows_[y];
        const PixelRow pixels = picture[y];
        for (int x = 0; x < PictureWidth; ++x) {
            const std::uint32_t count = counts[x];
            pixels[x] = static_cast<std::uint8_t>(count == 0 ? BackgroundIndex
                                                             : RampFirst + std::max(1, StepOf(count, thresholds)));
        }
    }
}

int TDensityCounts::IndexFor(std::uint32_t count, std::uint32_t smallest, std::uint32_t largest)
{
    if (count == 0)
        return BackgroundIndex;
    return RampFirst + std::max(1, StepOf(count, ThresholdsFor(smallest, largest)));
}

void TDensityCounts::CountTraceNow(const float* samples)
{
    CountTrace(Rows(), samples, static_cast<std::uint32_t>(std::lround(hitWeight_)));
}
