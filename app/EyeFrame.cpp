#include "EyeFrame.h"

#include "ChannelModel.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int WindowIntervals = 20; // two bit periods of samples
constexpr int ColumnsPerInterval = 25;

struct Stroke {
    std::uint32_t x0, y0, x1, y1;
};

// Crosses at the two bit-rate sampling instants (columns 125 and 375) on the values
// halfway between the five ideal levels; each pair of strokes is one cross.
constexpr Stroke MarkerStrokes[] = {
    {125, 335, 125, 305}, {110, 320, 140, 320}, {125, 255, 125, 225}, {110, 240, 140, 240},
    {125, 175, 125, 145}, {110, 160, 140, 160}, {125, 65, 125, 95},   {110, 80, 140, 80},
    {375, 335, 375, 305}, {360, 320, 390, 320}, {375, 255, 375, 225}, {360, 240, 390, 240},
    {375, 175, 375, 145}, {360, 160, 390, 160}, {375, 65, 375, 95},   {360, 80, 390, 80},
};

} // namespace

bool ClipToPicture(TSegment& segment)
{
    const auto inside = [](int y) { return y >= 0 && y <= PictureTopRow; };
    if (inside(segment.y0) && inside(segment.y1))
        return true;
    if ((segment.y0 < 0 && segment.y1 < 0) || (segment.y0 > PictureTopRow && segment.y1 > PictureTopRow))
        return false;
    // The column where the segment crosses row y, to the nearest column.
    const auto columnAt = [&segment](int y) {
        const double along = static_cast<double>(y - segment.y0) / (segment.y1 - segment.y0);
        return segment.x0 + static_cast<int>(std::lround(along * (segment.x1 - segment.x0)));
    };
    const auto edgeNear = [](int y) { return y < 0 ? 0 : PictureTopRow; };
    TSegment cut = segment;
    if (!inside(segment.y0)) {
        cut.y0 = edgeNear(segment.y0);
        cut.x0 = columnAt(cut.y0);
    }
    if (!inside(segment.y1)) {
        cut.y1 = edgeNear(segment.y1);
        cut.x1 = columnAt(cut.y1);
    }
    segment = cut;
    return true;
}

int NextWindowStart()
{
    // Window starts fall on bit-cell boundaries, so samples 5 and 15 of every window are
    // the sampling instants under the markers.
    return FirstWindowStart + SamplesPerBit * (RandomGen.Next() % WindowCount);
}

void ForEachSegmentOf(int start, void (*draw)(const TSegment& segment, void* context), void* context)
{
    // Each sample ends one segment and starts the next: its row is worked out once.
    int sampleRows[WindowIntervals + 1];
    for (int k = 0; k <= WindowIntervals; ++k)
        sampleRows[k] = SampleRow(Wave[start + k]);
    for (int k = 0; k < WindowIntervals; ++k) {
        const int x0 = ColumnsPerInterval * k;
        // The last interval is a column short, so the trace ends on the border.
        const int x1 = k + 1 < WindowIntervals ? x0 + ColumnsPerInterval : PictureRightColumn;
        TSegment segment{x0, sampleRows[k], x1, sampleRows[k + 1]};
        if (ClipToPicture(segment))
            draw(segment, context);
    }
}

void DrawTraces(RowTable rows)
{
    for (int trace = 0; trace < TracesPerFrame; ++trace)
        ForEachSegmentOf(
            NextWindowStart(),
            [](const TSegment& s, void* table) {
                DrawLine(static_cast<RowTable>(table), static_cast<std::uint32_t>(s.x0),
                         static_cast<std::uint32_t>(s.y0), static_cast<std::uint32_t>(s.x1),
                         static_cast<std::uint32_t>(s.y1), TraceIndex);
            },
            rows);
}

void CountTrace(CountTable counts, int start, std::uint32_t amount)
{
    struct Target {
        CountTable counts;
        std::uint32_t amount;
    } target{counts, amount};
    ForEachSegmentOf(
        start,
        [](const TSegment& s, void* context) {
            const auto& t = *static_cast<const Target*>(context);
            CountLine(t.counts, static_cast<std::uint32_t>(s.x0), static_cast<std::uint32_t>(s.y0),
                      static_cast<std::uint32_t>(s.x1), static_cast<std::uint32_t>(s.y1), t.amount);
        },
        &target);
}

void DrawBorderAndMarkers(RowTable rows)
{
    DrawFrame(rows, 0, 0, PictureRightColumn, PictureTopRow, BorderIndex);
    for (const Stroke& stroke : MarkerStrokes)
        DrawLine(rows, stroke.x0, stroke.y0, stroke.x1, stroke.y1, MarkerIndex);
}
