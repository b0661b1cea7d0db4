#include "DensityCounts.h"

#include "EyeFrame.h"
#include "PictureLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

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
    halfLives_ = 0;
    hitWeight_ = HitUnit;
    lastScale_.reset();
}

void TDensityCounts::AddTrace(int windowStart)
{
    ++tracesOfWindow_[static_cast<std::size_t>((windowStart - FirstWindowStart) / SamplesPerBit)];
}

void TDensityCounts::CountTraces(const float* waveform)
{
    for (int window = 0; window < WindowCount; ++window)
        if (std::uint32_t& traces = tracesOfWindow_[static_cast<std::size_t>(window)]; traces != 0) {
            CountTrace(Rows(), waveform + FirstWindowStart + SamplesPerBit * window,
                       static_cast<std::uint32_t>(std::lround(traces * hitWeight_)));
            traces = 0;
        }
}

void TDensityCounts::Fade(double seconds)
{
    if (!halfLife_ || !(seconds > 0))
        return;
    halfLives_ += seconds / *halfLife_;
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

void TDensityCounts::Render(RowTable picture, double fadeSeconds, const float* waveform)
{
    // The counts there were fade; the traces noted since come in at full strength.
    Fade(fadeSeconds);
    CountTraces(waveform);
    const std::uint32_t top = TopOfCounts(counts_, TopSampleStride);
    const TDensityScale scale(mapping_, top);
    std::uint32_t largest = 0;
    for (int y = 0; y < PictureHeight; ++y)
        largest = std::max(largest, scale.IndexRow(rows_[y], picture[y], PictureWidth));
    // Halved after the picture is written, which a halving leaves as it is.
    if (largest > HalvingThreshold) {
        for (std::uint32_t& count : counts_)
            count /= 2;
    }
    if (largest == 0)
        lastScale_.reset();
    else
        lastScale_ = TScaleReading{scale.Thresholds().at[RampSteps - 1] / hitWeight_, scale.Bottom() / hitWeight_, largest / hitWeight_};
}

void TDensityCounts::CountTraceNow(const float* samples)
{
    CountTrace(Rows(), samples, static_cast<std::uint32_t>(std::lround(hitWeight_)));
}
