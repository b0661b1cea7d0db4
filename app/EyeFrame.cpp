#include "EyeFrame.h"

#include "ChannelModel.h"
#include "PictureLayout.h"
#include "Raster.h"

#include <cstdint>

namespace {

constexpr int TracesPerFrame = 15;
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

void DrawTraces(RowTable rows)
{
    for (int trace = 0; trace < TracesPerFrame; ++trace) {
        // Window starts fall on bit-cell boundaries, so samples 5 and 15 of every window
        // are the sampling instants under the markers.
        const int start = 200 + 10 * (RandomGen.Next() % 700);
        // Each sample ends one segment and starts the next: its row is worked out once.
        std::uint32_t sampleRows[WindowIntervals + 1];
        for (int k = 0; k <= WindowIntervals; ++k)
            sampleRows[k] = static_cast<std::uint32_t>(SampleRow(Wave[start + k]));
        for (int k = 0; k < WindowIntervals; ++k) {
            const auto x0 = static_cast<std::uint32_t>(ColumnsPerInterval * k);
            // The last interval is a column short, so the trace ends on the border.
            const auto x1 = static_cast<std::uint32_t>(k + 1 < WindowIntervals ? x0 + ColumnsPerInterval
                                                                                 : PictureRightColumn);
            DrawLine(rows, x0, sampleRows[k], x1, sampleRows[k + 1], TraceIndex);
        }
    }
}

void DrawBorderAndMarkers(RowTable rows)
{
    DrawFrame(rows, 0, 0, PictureRightColumn, PictureTopRow, BorderIndex);
    for (const Stroke& stroke : MarkerStrokes)
        DrawLine(rows, stroke.x0, stroke.y0, stroke.x1, stroke.y1, MarkerIndex);
}
