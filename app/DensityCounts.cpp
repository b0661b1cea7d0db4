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
// is 0. A count c shows at step ceil(Steps * ln(1 + c) / ln(1 + largest)), c in hits, so
// the largest count is the top of the ramp and the smallest one step above black.
using Thresholds = std::array<std::uint32_t, RampSteps>;

Thresholds ThresholdsFor(std::uint32_t largest)
{
    Thresholds thresholds{};
    const double unit = TDensityCounts::HitUnit;
    const double range = std::log1p(largest / unit);
    for (int s = 1; s <= Steps; ++s) {
        const double above = unit * std::expm1((s - 1) * range / Steps);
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
    return rows_[y][x];
}

void TDensityCounts::Clear()
{
    std::fill(counts_.begin(), counts_.end(), 0u);
    std::fill(tracesOfWindow_.begin(), tracesOfWindow_.end(), 0u);
    lastRender_.reset();
    framesSinceRender_ = 0;
}

void TDensityCounts::AddTrace(int windowStart)
{
    ++tracesOfWindow_[static_cast<std::size_t>((windowStart - FirstWindowStart) / SamplesPerBit)];
}

void TDensityCounts::CountTraces()
{
    for (int window = 0; window < WindowCount; ++window)
        if (std::uint32_t& traces = tracesOfWindow_[static_cast<std::size_t>(window)]; traces != 0) {
            CountTrace(Rows(), FirstWindowStart + SamplesPerBit * window, traces * HitUnit);
            traces = 0;
        }
}

bool TDensityCounts::FrameDrawn(double now, double refreshInterval)
{
    ++framesSinceRender_;
    return !lastRender_ || now - *lastRender_ >= refreshInterval || framesSinceRender_ >= MaxFramesBetweenRenders;
}

void TDensityCounts::Decay(double now)
{
    const double elapsed = lastRender_ ? now - *lastRender_ : 0.0;
    if (!halfLife_ || elapsed <= 0)
        return;
    // The factor 2^(-elapsed / half-life) in 32 fraction bits; each count is multiplied
    // and the fraction below a unit dropped, so counts only ever go down to 0.
    const double factor = std::exp2(-elapsed / *halfLife_);
    const auto scale = static_cast<std::uint64_t>(std::ldexp(factor, 32));
    for (std::uint32_t& count : counts_)
        count = static_cast<std::uint32_t>((count * scale) >> 32);
}

void TDensityCounts::Render(RowTable picture, double now)
{
    // The counts there were fade; the traces noted since come in at full strength.
    Decay(now);
    CountTraces();
    lastRender_ = now;
    framesSinceRender_ = 0;
    std::uint32_t largest = *std::max_element(counts_.begin(), counts_.end());
    if (largest > HalvingThreshold) {
        for (std::uint32_t& count : counts_)
            count /= 2;
        largest /= 2;
    }
    const Thresholds thresholds = ThresholdsFor(largest);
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
    return RampFirst + std::max(1, StepOf(count, ThresholdsFor(largest)));
}
