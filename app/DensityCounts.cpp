#include "DensityCounts.h"

#include "EyeFrame.h"
#include "PictureLayout.h"
#include "Waveform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int Steps = RampSteps - 1; // the ramp's entries above its black bottom

// Entry s (1 to Steps) is the smallest count that shows at RampFirst + s or above, entry 0
// is 0. A count c shows at step ceil(Steps * ln(1 + c) / ln(1 + largest)), c in hits of
// hitWeight each, so the largest count is the top of the ramp and the smallest one step
// above black.
using Thresholds = std::array<std::uint32_t, RampSteps>;

Thresholds ThresholdsFor(std::uint32_t largest, double hitWeight)
{
    Thresholds thresholds{};
    const double range = std::log1p(largest / hitWeight);
    for (int s = 1; s <= Steps; ++s) {
        const double above = hitWeight * std::expm1((s - 1) * range / Steps);
        thresholds[s] = std::min(largest, static_cast<std::uint32_t>(std::floor(above)) + 1);
    }
    return thresholds;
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
            CountTrace(Rows(), FirstWindowStart + SamplesPerBit * window,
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
    std::uint32_t largest = *std::max_element(counts_.begin(), counts_.end());
    if (largest > HalvingThreshold) {
        for (std::uint32_t& count : counts_)
            count /= 2;
        largest /= 2;
    }
    const Thresholds thresholds = ThresholdsFor(largest, hitWeight_);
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

int TDensityCounts::IndexFor(std::uint32_t count, std::uint32_t largest)
{
    if (count == 0)
        return BackgroundIndex;
    return RampFirst + std::max(1, StepOf(count, ThresholdsFor(largest, HitUnit)));
}
