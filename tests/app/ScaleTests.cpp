// The scale against the picture: each tick where the picture shows its value, and
// a scale that looks the same however often Run draws it.

#include "MainWindowFixture.h"

#include "Scale.h"

#include <vector>

namespace {

// The rows of column x of image, from top to bottom, whose pixel is colour.
std::vector<int> RowsIn(const QImage& image, int x, QRgb colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) & 0xFFFFFF) == colour)
            rows.push_back(y);
    return rows;
}

// The ticks as drawn, found in the window's pixels rather than from the layout's
// functions: the labelled ones from +2.0 at y 60 down to -2.0, 0.5 apart at 80 pixels a
// unit; the short ones 0.1 apart; and the crosses' centres, at the thresholds, a pixel
// above the labelled ticks of the same values.
TEST_F(MainWindowTest, EachTickStandsWhereThePictureShowsItsValue)
{
    RunOneFrame();
    const QImage* form = Form1->SurfaceImage();
    ASSERT_NE(form, nullptr);
    const QImage window = Form1->Widget()->grab().toImage();

    // Between the labelled ticks' left end (x 32) and the short ones' (x 36), and between
    // the short ones' and the axis (x 40).
    const std::vector<int> labelled = RowsIn(*form, 34, Black);
    const std::vector<int> all = RowsIn(*form, 38, Black);
    ASSERT_EQ(labelled.size(), 9u);
    for (std::size_t k = 0; k < labelled.size(); ++k)
        EXPECT_EQ(labelled[k], 60 + 40 * int(k)) << "the tick of " << 2.0 - 0.5 * double(k);
    ASSERT_EQ(all.size(), 41u);
    for (std::size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(all[k], 60 + 8 * int(k)) << "the tick of " << 2.0 - 0.1 * double(k);

    // Left of either sampling column only the crosses' horizontal arms are marker green.
    for (const int column : SamplingColumns) {
        SCOPED_TRACE(column);
        const std::vector<int> crosses = RowsIn(window, PictureLeft + column - 10, MarkerGreen);
        ASSERT_EQ(crosses.size(), 4u);
        for (std::size_t i = 0; i < crosses.size(); ++i)
            EXPECT_EQ(crosses[i] + 1, labelled[2 * i + 1]) << "the cross at " << 1.5 - double(i);
    }
}

// Antialiased text drawn over itself darkens its edges; the scale drawn by the fiftieth
// Run is the first Run's, pixel for pixel.
TEST_F(MainWindowTest, TheScaleLooksTheSameAfterManyRuns)
{
    RunOneFrame();
    const QRect strip(0, 0, PictureLeft, Form1->ClientHeight());
    const QImage first = Form1->SurfaceImage()->copy(strip);
    for (int run = 0; run < 50; ++run)
        RunOneFrame();
    const QImage later = Form1->SurfaceImage()->copy(strip);
    int changed = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            changed += first.pixel(x, y) != later.pixel(x, y);
    EXPECT_EQ(changed, 0);
}

} // namespace
