#include "EyeFrame.h"

#include "PictureLayout.h"
#include "Raster.h"
#include "SampleRow.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int ColumnsPerInterval = 25;

struct TStroke {
    std::uint32_t x0, y0, x1, y1;
};

// The detector's thresholds, halfway between the five ideal levels: a cross marks each
// at both sampling instants.
constexpr double Thresholds[] = {1.5, 0.5, -0.5, -1.5};
constexpr int CrossArm = 15;

// Each cross is an upright stroke and then a level one, column by column, the thresholds
// from the top. The uprights are drawn downwards but for the lowest, drawn upwards, so
// that (lines leaving out their end point) it covers rows 65 to 94 where the others cover
// y - 14 to y + 15, as the designed picture has it.
constexpr std::array<TStroke, 16> MarkerStrokes = [] {
    std::array<TStroke, 16> strokes{};
    std::size_t n = 0;
    for (const int column : SamplingColumns)
        for (const double threshold : Thresholds) {
            const auto x = static_cast<std::uint32_t>(column);
            const auto y = static_cast<std::uint32_t>(RowOf(threshold));
            const bool upwards = threshold == Thresholds[std::size(Thresholds) - 1];
            strokes[n++] = upwards ? TStroke{x, y - CrossArm, x, y + CrossArm} : TStroke{x, y + CrossArm, x, y - CrossArm};
            strokes[n++] = TStroke{x - CrossArm, y, x + CrossArm, y};
        }
    return strokes;
}();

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

int NextWindowStart(TRandomGen& windows)
{
    // Window starts fall on bit-cell boundaries, so samples 5 and 15 of every window are
    // the sampling instants under the markers.
    return FirstWindowStart + SamplesPerBit * (windows.Next() % WindowCount);
}

int SegmentsOf(const float* samples, TSegment* segments)
{
    // Each sample ends one segment and starts the next: its row is worked out once.
    int sampleRows[WindowSamples];
    SampleRows(samples, WindowSamples, sampleRows);
    int kept = 0;
    for (int k = 0; k < WindowSegments; ++k) {
        const int x0 = ColumnsPerInterval * k;
        // The last interval is a column short, so the trace ends on the border.
        const int x1 = k + 1 < WindowSegments ? x0 + ColumnsPerInterval : PictureRightColumn;
        TSegment& segment = segments[kept];
        segment = {x0, sampleRows[k], x1, sampleRows[k + 1]};
        // Most segments lie inside: they are kept without a call.
        const bool inside = static_cast<unsigned>(segment.y0) <= PictureTopRow &&
                            static_cast<unsigned>(segment.y1) <= PictureTopRow;
        if (inside || ClipToPicture(segment))
            ++kept;
    }
    return kept;
}

void DrawTrace(RowTable rows, const float* samples)
{
    TSegment segments[WindowSegments];
    const int count = SegmentsOf(samples, segments);
    for (int i = 0; i < count; ++i) {
        const TSegment& s = segments[i];
        DrawLine(rows, static_cast<std::uint32_t>(s.x0), static_cast<std::uint32_t>(s.y0),
                 static_cast<std::uint32_t>(s.x1), static_cast<std::uint32_t>(s.y1), TraceIndex);
    }
}

void CountTrace(CountTable counts, const float* samples, std::uint32_t amount)
{
    TSegment segments[WindowSegments];
    const int count = SegmentsOf(samples, segments);
    for (int i = 0; i < count; ++i) {
        const TSegment& s = segments[i];
        CountLine(counts, static_cast<std::uint32_t>(s.x0), static_cast<std::uint32_t>(s.y0),
                  static_cast<std::uint32_t>(s.x1), static_cast<std::uint32_t>(s.y1), amount);
    }
}

void DrawBorderAndMarkers(RowTable rows)
{
    DrawFrame(rows, 0, 0, PictureRightColumn, PictureTopRow, BorderIndex);
    for (const TStroke& stroke : MarkerStrokes)
        DrawLine(rows, stroke.x0, stroke.y0, stroke.x1, stroke.y1, MarkerIndex);
}
