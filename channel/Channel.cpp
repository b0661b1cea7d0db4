#include "Channel.h"

#include <algorithm>
#include <cmath>

TChannel::TChannel() : TChannel(TChannelSettings{}) {}

TChannel::TChannel(const TChannelSettings& settings) : settings_(settings)
{
    ValidateChannelSettings(settings);
    response_ = ChannelKindRow(settings.Channel).Make(settings);
    table_ = response_->OnTimeTable();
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
    response_->NoiseAtInstants(std::pow(10.0, -*settings_.SnrDb / 20), noise, out);
}
