#include "TraceSource.h"

#include "CurrentChannel.h"
#include "EyeFrame.h"

namespace {

// The same channel, whatever the source.
bool SameChannel(TChannelSettings a, TChannelSettings b)
{
    a.Source = b.Source;
    return a == b;
}

} // namespace

void TTraceSource::Restart()
{
    const TChannel& channel = CurrentChannel();
    if (channel.Settings().Source == TSourceKind::Run) {
        stream_.reset();
        statistics_ = EyeStatisticsOf(WaveView());
        runCount_ = ViterbiCountOf(WaveView());
        return;
    }
    if (!stream_ || !SameChannel(stream_->Channel().Settings(), channel.Settings())) {
        TNoiseGen mixer(seed_ + streamsMade_++);
        stream_ = std::make_unique<TStream>(channel, mixer.Next());
        decisions_.Start(stream_->NextWindowIndex());
    }
    ResetStatistics();
}

void TTraceSource::ResetStatistics()
{
    if (!stream_)
        return;
    statistics_.Clear();
    decisions_.ResetCount();
}

TTrace TTraceSource::Next()
{
    if (!stream_) {
        const int start = NextWindowStart();
        return {Wave + start, start};
    }
    // Window k shows instants k and k + 1; each instant is counted once, as its window's
    // first.
    const std::int64_t window = stream_->NextWindowIndex();
    const float* samples = stream_->NextWindow();
    statistics_.Add(stream_->LevelAt(window), samples + SamplesPerBit / 2 - PhaseReach);
    decisions_.Add(*stream_, samples[SamplesPerBit / 2]);
    return {samples, -1};
}
