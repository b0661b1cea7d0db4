#include "Channel.h"

#include "StreamPaths.h"

#include <algorithm>
#include <cmath>

TChannel::TChannel() : TChannel(TChannelSettings{}) {}

TChannel::TChannel(const TChannelSettings& settings) : settings_(settings)
{
    ValidateChannelSettings(settings);
    response_ = ChannelKindRow(settings.Kind).Make(settings);
    table_ = response_->OnTimeTable();
    noiseTaps_ = response_->NoiseTaps();
}

double TChannel::NoiseAmplitude() const
{
    return settings_.SnrDb ? std::pow(10.0, -*settings_.SnrDb / 20) : 0.0;
}

double TChannel::DetectorNoiseSigma() const
{
    double gain = 0;
    for (const double tap : noiseTaps_)
        gain += tap * tap;
    return NoiseAmplitude() * std::sqrt(gain);
}

void TChannel::ResponseDelayedBy(double delay, std::span<double> out) const
{
    response_->Delayed(delay, out);
}

void TChannel::NoiseAtInstants(TNoiseGen& noise, std::span<double> out) const
{
    if (!settings_.SnrDb) {
        std::fill(out.begin(), out.end(), 0.0);
        return;
    }
    const double amplitude = NoiseAmplitude();
    std::vector<double> white(out.size() + noiseTaps_.size() - 1);
    for (double& n : white)
        n = amplitude * noise.Normal();
    FilterNoise(white.data(), out);
}

void TChannel::FilterNoise(const double* white, std::span<double> out) const
{
    // Each output is summed over the taps in their order, as one output at a time would
    // have it; the outputs are summed side by side, since one sum waits on the last, but
    // no output waits on another.
    std::fill(out.begin(), out.end(), 0.0);
    const std::size_t before = noiseTaps_.size() - 1;
    for (std::size_t k = 0; k < noiseTaps_.size(); ++k) {
        const double tap = noiseTaps_[k];
        AddTapped(out.data(), white + (before - k), tap, static_cast<int>(out.size()));
    }
}

double TChannel::DrawDelay(TNoiseGen& noise) const
{
    const double jitter = settings_.JitterPercent / 100;
    return std::clamp(jitter * noise.Normal(), -MaxTransitionDelay, MaxTransitionDelay);
}
