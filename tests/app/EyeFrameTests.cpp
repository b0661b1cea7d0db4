// Cutting a trace's segments to the picture: what is inside stays as it is, what leaves is
// cut where it crosses the top or bottom row and keeps its direction.

#include "EyeFrame.h"
#include "PictureLayout.h"
#include "SampleRow.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct ClipCase {
    const char* name;
    TSegment segment;
    bool kept;
    TSegment cut;
};

std::string Text(const TSegment& s)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d) to (%d, %d)", s.x0, s.y0, s.x1, s.y1);
    return text;
}

TEST(ClipToPictureTest, CutsWhereTheSegmentCrossesTheTopOrBottomRow)
{
    constexpr int Top = PictureTopRow;
    const ClipCase cases[] = {
        {"inside", {0, 10, 25, 20}, true, {0, 10, 25, 20}},
        {"on both edge rows", {475, 0, 499, Top}, true, {475, 0, 499, Top}},
        {"leaves at the top", {0, Top - 9, 25, Top + 21}, true, {0, Top - 9, 8, Top}},
        {"comes in from below", {25, -10, 50, 20}, true, {33, 0, 50, 20}},
        {"crosses the whole picture", {0, -100, 25, Top + 101}, true, {4, 0, 21, Top}},
        {"runs downwards out of the bottom", {100, 5, 125, -15}, true, {100, 5, 106, 0}},
        {"wholly above", {0, Top + 1, 25, Top + 50}, false, {}},
        {"wholly below", {0, -1, 25, -30}, false, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSegment segment = c.segment;
        ASSERT_EQ(ClipToPicture(segment), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(Text(segment), Text(c.cut));
        // Every cut end lies in the picture and on the segment's own line, to within
        // half a column.
        for (const auto& [x, y] : {std::pair{segment.x0, segment.y0}, std::pair{segment.x1, segment.y1}}) {
            EXPECT_GE(y, 0);
            EXPECT_LE(y, Top);
            const long cross = long(x - c.segment.x0) * (c.segment.y1 - c.segment.y0) -
                               long(y - c.segment.y0) * (c.segment.x1 - c.segment.x0);
            EXPECT_LE(2 * std::labs(cross), std::labs(c.segment.y1 - c.segment.y0)) << x << ", " << y;
        }
    }
}

// A trace's segments are its samples' rows, 25 columns apart, each cut to the picture or
// left out, in order: so on a channel noisy enough that many leave the picture.
TEST(SegmentsOfTest, AreTheSamplesRowsCutToThePictureInOrder)
{
    TStream stream(TChannel({TChannelKind::Lorentzian, 3.5, 10.0, 20}), 4);
    int cut = 0, left = 0;
    for (int w = 0; w < 3000; ++w) {
        const float* samples = stream.NextWindow();
        std::vector<std::string> expected;
        for (int k = 0; k < WindowSegments; ++k) {
            TSegment s{25 * k, SampleRow(samples[k]), k + 1 < WindowSegments ? 25 * k + 25 : PictureRightColumn,
                       SampleRow(samples[k + 1])};
            const TSegment whole = s;
            if (!ClipToPicture(s)) {
                ++left;
                continue;
            }
            cut += Text(s) != Text(whole);
            expected.push_back(Text(s));
        }
        TSegment segments[WindowSegments];
        const int count = SegmentsOf(samples, segments);
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i)
            got.push_back(Text(segments[i]));
        ASSERT_EQ(got, expected) << "window " << w;
    }
    EXPECT_GT(cut, 1000);
    EXPECT_GT(left, 1000);
}

} // namespace
