// The scale against the picture: each tick where the vertical mapping puts its value, and
// a scale that looks the same however often Run draws it.

#include "MainWindowFixture.h"

#include "Scale.h"

namespace {

// The labelled values, and the thresholds the crosses mark: each tick stands a pixel below
// the form's y of its value's row, where the picture shows that value.
TEST_F(MainWindowTest, EachTickStandsWhereTheMappingPutsItsValue)
{
    RunOneFrame();
    const QImage* form = Form1->SurfaceImage();
    ASSERT_NE(form, nullptr);
    const QImage window = Form1->Widget()->grab().toImage();
    for (int k = 0; k <= 8; ++k) {
        const double value = 2.0 - 0.5 * k;
        SCOPED_TRACE(value);
        const int tickY = ScaleTickY(value);
        EXPECT_EQ(tickY, 60 + 40 * k) << "the scale's own layout";
        EXPECT_EQ(form->pixel(32, tickY) & 0xFFFFFF, Black) << "a labelled tick";
        EXPECT_NE(form->pixel(32, tickY - 1) & 0xFFFFFF, Black);
        EXPECT_EQ(FormYOfRow(RowOf(value)) + ScaleTickBelowLevel, tickY);
    }
    // The crosses' centres, drawn through the picture's own rows, shown a pixel above the
    // ticks of the same values.
    for (const double threshold : {1.5, 0.5, -0.5, -1.5}) {
        SCOPED_TRACE(threshold);
        const int y = ScaleTickY(threshold) - ScaleTickBelowLevel;
        EXPECT_EQ(window.pixel(PictureLeft + SamplingColumns[0] + 10, y) & 0xFFFFFF, MarkerGreen);
        EXPECT_EQ(window.pixel(PictureLeft + SamplingColumns[1] - 10, y) & 0xFFFFFF, MarkerGreen);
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
