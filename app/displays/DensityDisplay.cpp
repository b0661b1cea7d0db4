#include "DensityDisplay.h"

#include "DensityContours.h"
#include "EyeFrame.h"
#include "PictureLayout.h"
#include "NumberText.h"

TDensityDisplay::TDensityDisplay(const TDisplayTarget& target, const TDisplayOptions& options) : target_(target)
{
    counts_.SetPersistence(options.Persistence);
    counts_.SetMapping(options.Mapping);
    contours_ = options.Contours;
}

void TDensityDisplay::Reset()
{
    counts_.Clear();
    pacing_.Reset();
    Present();
}

void TDensityDisplay::DrawFrame()
{
    for (int trace = 0; trace < TracesPerFrame; ++trace) {
        const TTrace next = target_.Traces->Next();
        // A Run's windows come again and again: they are only noted, and counted all at
        // once at the next render.
        if (next.WaveWindowStart)
            counts_.AddTrace(*next.WaveWindowStart);
        else
            counts_.CountTraceNow(next.Samples);
    }
    const TDisplayClock& clock = *target_.Clock;
    if (pacing_.RenderDue(clock.Now(), clock.RefreshInterval()))
        Present();
}

void TDensityDisplay::SignalAboutToChange()
{
    // The counts of the signal that is about to go would show an eye that is no more.
    counts_.Clear();
    pacing_.Reset();
}

void TDensityDisplay::Present()
{
    const RowTable rows = target_.Rows();
    counts_.Render(rows, pacing_.Rendered(target_.Clock->Now()), target_.Traces->RunWaveform());
    if (contours_)
        DrawContours(rows, ExtractContours(FittedRateField(target_.Traces->Statistics())), BorderIndex);
    DrawBorderAndMarkers(rows);
    target_.Show();
}

void TDensityDisplay::OptionsChanged(const TDisplayOptions& options)
{
    counts_.SetPersistence(options.Persistence);
    contours_ = options.Contours;
    // Another scale shows the counts there are at once, running or stopped.
    if (!(options.Mapping == counts_.Mapping())) {
        counts_.SetMapping(options.Mapping);
        Present();
    }
}

std::string TDensityDisplay::Describe() const
{
    const std::optional<double> persistence = counts_.Persistence();
    return "density display, persistence " + (persistence ? ShortestText(*persistence) + " s" : "infinite") + ", " +
           DescribeMapping(counts_.Mapping()) + (contours_ ? ", error-rate contours" : "");
}
