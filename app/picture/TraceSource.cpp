/*
 * Keeps the traces and the eye figures in step, over one of two sources. Restart either takes the
 * Run's waveform, whose statistics and detector counts are worked out whole at once, or keeps or
 * makes a stream. Next then draws a random window of the waveform, or takes the stream's next
 * window and adds its first instant to the statistics and to both detectors' counts.
 */
#include "TraceSource.h"

#include "EyeFrame.h"
#include "EyeMeasurement.h"
#include "NoisePredictor.h"

void TTraceSource::Restart(const TChannel& channel, TSourceKind source)
{
    if (source == TSourceKind::Run) {
        stream_.reset();
        statistics_ = EyeStatisticsOf(run_);
        runCount_ = ViterbiCountOf(run_);
        npRunCount_ = NpCountOf(run_, PredictorForNoiseTaps(channel.NoiseTaps()).Taps);
        return;
    }
    // A stream outlives a restart while its channel settings stay equal, so its traces go on; a
    // new one is seeded from seed_ and the count of streams made so far.
    if (!stream_ || stream_->Channel().Settings() != channel.Settings()) {
        TNoiseGen mixer(seed_ + streamsMade_++);
        stream_ = std::make_unique<TStream>(channel, mixer.Next());
        decisions_.Start(stream_->NextWindowIndex());
        npDecisions_ = std::make_unique<TNpStreamDecisions>(PredictorForNoiseTaps(channel.NoiseTaps()).Taps);
        npDecisions_->Start(stream_->NextWindowIndex());
    }
    ResetStatistics();
}

void TTraceSource::ResetStatistics()
{
    if (!stream_)
        return;
    statistics_.Clear();
    decisions_.ResetCount();
    npDecisions_->ResetCount();
}

TTrace TTraceSource::Next()
{
    if (!stream_) {
        const int start = NextWindowStart(*windows_);
        return {run_.Samples.data() + start, start};
    }
    // Window k shows instants k and k + 1; each instant is counted once, as its window's
    // first.
    const std::int64_t window = stream_->NextWindowIndex();
    const float* samples = stream_->NextWindow();
    // The statistics get the samples from PhaseReach before the instant's sample on, so that every
    // phase the bathtub reads lies inside the window.
    statistics_.Add(stream_->LevelAt(window), samples + SamplesPerBit / 2 - PhaseReach);
    decisions_.Add(*stream_, samples[SamplesPerBit / 2]);
    npDecisions_->Add(*stream_, samples[SamplesPerBit / 2]);
    return {samples, std::nullopt};
}
