// What the window shows before the first Run: the picture's frame and crosses, the scale
// and the time axis, exactly as a Run draws them, so that the first Run changes nothing
// of them. And the time axis itself: a label every half bit period under the picture,
// each under its column, none beside the picture where the scale is.

#include "MainWindowFixture.h"

#include "TimeAxis.h"

#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace {

// The pixels of the picture that show one of the fixed greens, with their colours.
std::map<std::pair<int, int>, QRgb> GreenPixels(const QImage& picture)
{
    std::map<std::pair<int, int>, QRgb> green;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFF;
            if (pixel == 0x00FF00 || pixel == 0x008000)
                green[{x, y}] = pixel;
        }
    return green;
}

TEST_F(MainWindowTest, TheWindowOpensWithTheFrameCrossesScaleAndTimeAxisARunDraws)
{
    const QImage picture = Form1->xmg->DisplayBitmap()->copy();
    ASSERT_NE(Form1->SurfaceImage(), nullptr) << "nothing drawn beside the picture";
    const QImage form = Form1->SurfaceImage()->copy();
    ExpectBorderShown();
    const auto startGreens = GreenPixels(picture);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!startGreens.count({x, y})) {
                ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFF, Black) << x << "," << y;
            }

    RunOneFrame();
    EXPECT_EQ(GreenPixels(*Form1->xmg->DisplayBitmap()), startGreens) << "the frame and crosses a Run draws";
    EXPECT_EQ(*Form1->SurfaceImage(), form) << "the scale and time axis a Run draws";
    for (int run = 0; run < 20; ++run)
        RunOneFrame();
    EXPECT_EQ(*Form1->SurfaceImage(), form) << "drawn again and again, the text does not darken";
}

// Where a label's ink lies on the form: the box of the pixels in rows top..bottom and
// columns left..right that are not the form's colour.
QRect InkIn(const QImage& form, int left, int right, int top, int bottom)
{
    const QRgb background = form.pixel(form.width() - 1, form.height() - 1);
    QRect ink;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (form.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(MainWindowTest, TimeAxisLabelsStandUnderTheirColumnsInBitPeriods)
{
    const std::vector<TTimeLabel> labels = TimeAxisLabels(*Form1->Canvas());
    std::vector<std::string> texts;
    for (const TTimeLabel& label : labels)
        texts.push_back(label.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "0.5", "1", "1.5", "2", "time, bit periods"}));

    const QImage& form = *Form1->SurfaceImage();
    const int labelTop = PictureTop + PictureHeight;  // just under the picture's bottom row
    const int labelBottom = Form1->Button1->Top() - 1; // above Run and Stop
    // Two bit periods across the picture: half a bit period every 125 columns, the
    // sampling instants (0.5 and 1.5) under the crosses.
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const int column = PictureLeft + 125 * k - (k == 4 ? 1 : 0);
        const QRect ink = InkIn(form, std::max(PictureLeft, column - 20), std::min(PictureLeft + PictureRightColumn, column + 20),
                                labelTop, labelBottom);
        ASSERT_FALSE(ink.isNull()) << "no label";
        if (k == 0)
            EXPECT_LE(ink.left() - PictureLeft, 2) << "0 starts at the picture's left edge";
        else if (k == 4)
            EXPECT_LE(PictureLeft + PictureRightColumn - ink.right(), 2) << "2 ends at its right edge";
        else
            EXPECT_LE(std::abs(ink.center().x() - column), 1) << "centred under its column";
        EXPECT_GE(ink.top(), labelTop);
        EXPECT_LE(ink.bottom(), labelBottom);
    }
    // Nothing else in the labels' row, and nothing left of the picture: the scale's strip.
    int stray = 0;
    for (int x = 0; x < Form1->ClientWidth(); ++x)
        for (int y = labelTop; y <= labelBottom; ++y) {
            const bool nearLabel = x >= PictureLeft && [x] {
                for (int k = 0; k <= 4; ++k)
                    if (std::abs(x - (PictureLeft + 125 * k)) <= 20)
                        return true;
                return false;
            }();
            if (!nearLabel && !InkIn(form, x, x, y, y).isNull())
                ++stray;
        }
    EXPECT_EQ(stray, 0);
    // The axis's title, between Run and Stop and under the middle of the picture.
    const QRect title = InkIn(form, Form1->Button1->Left() + Form1->Button1->Width(), Form1->Button2->Left() - 1,
                              labelBottom + 1, Form1->Button1->Top() + Form1->Button1->Height());
    ASSERT_FALSE(title.isNull());
    EXPECT_LE(std::abs(title.center().x() - (PictureLeft + PictureWidth / 2)), 2);
}

// As the window is saved, buttons included: the labels are not hidden under them.
TEST(TimeAxisTest, TheLabelsShowInTheSavedWindow)
{
    QTemporaryDir folder;
    const QString out = folder.filePath("eye.png");
    QProcess process;
    process.start(SNAPSHOT_PROGRAM, {"1", out});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0);
    const QImage saved = QImage(out).convertToFormat(QImage::Format_RGB32);
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const int column = PictureLeft + 125 * k;
        int dark = 0;
        for (int y = PictureTop + PictureHeight; y < 432; ++y)
            for (int x = std::max(PictureLeft, column - 12); x <= std::min(PictureLeft + PictureRightColumn, column + 12); ++x)
                dark += qGray(saved.pixel(x, y)) < 128;
        EXPECT_GT(dark, 4) << "a label under column " << column;
    }
}

} // namespace
