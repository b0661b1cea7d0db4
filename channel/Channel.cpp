#include "Channel.h"

#include <algorithm>
#include <cmath>

TChannel::TChannel() : TChannel(TChannelSettings{}) {}

TChannel::TChannel(const TChannelSettings& settings) : settings_(settings)
{
    ValidateChannelSettings(settings);
    response_ = ChannelKindRow(settings.Channel).Make(settings);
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
    const int reach = static_cast<int>(noiseTaps_.size()) / 2;
    const int count = static_cast<int>(out.size());
    std::vector<double> white(out.size() + 2 * static_cast<std::size_t>(reach));
    for (double& n : white)
        n = amplitude * noise.Normal();
    for (int k = 0; k < count; ++k) {
        double sum = 0;
        for (int m = -reach; m <= reach; ++m)
            sum += noiseTaps_[static_cast<std::size_t>(m + reach)] * white[static_cast<std::size_t>(k - m + reach)];
        out[static_cast<std::size_t>(k)] = sum;
    }
}
