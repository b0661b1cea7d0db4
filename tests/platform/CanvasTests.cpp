// Drawing on the picture control's canvas: its display bitmap, bitmap copies through a
// palette, lines and text.

#include "Image.h"
#include "Gdi.h"
#include "Graphics.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

namespace {

// Opaque white and black as QImage reads pixels back; an untouched display pixel reads as White,
// and every check for "left as it was" compares against it.
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Black = 0xFF000000u;

// Builds an ownerless picture control of the given size; this does not make its display bitmap,
// which the first test shows appears only once something is drawn.
std::unique_ptr<TImage> MakeImage(int width, int height)
{
    auto image = std::make_unique<TImage>(nullptr);
    image->SetWidth(width);
    image->SetHeight(height);
    return image;
}

TEST(ImageCanvas, DisplayBitmapIsMadeOnFirstDrawingAtTheControlsSize)
{
    auto image = MakeImage(500, 400);
    TCanvas* canvas = image->Canvas();
    // No bitmap exists before drawing, and MoveTo only sets the pen position, so the check after
    // it still expects none.
    EXPECT_EQ(image->DisplayBitmap(), nullptr);
    canvas->MoveTo(0, 0);
    EXPECT_EQ(image->DisplayBitmap(), nullptr);

    // From (0,0) to (1,0) the end point is left out, so only (0,0) turns black while (1,0) stays
    // white, and the new bitmap takes the control's 500 by 400 size.
    canvas->LineTo(1, 0);
    const QImage* display = image->DisplayBitmap();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->size(), QSize(500, 400));
    EXPECT_EQ(display->pixel(0, 0), Black);
    EXPECT_EQ(display->pixel(1, 0), White);
    EXPECT_EQ(display->pixel(499, 399), White);

    // Later drawing goes to the same bitmap.
    canvas->LineTo(1, 2);
    // The same pointer means the bitmap is not remade; the line from (1,0) to (1,2) blackens (1,0)
    // and (1,1).
    EXPECT_EQ(image->DisplayBitmap(), display);
    EXPECT_EQ(display->pixel(1, 1), Black);
}

// ---------------------------------------------------------------------------------
// Draw: every display pixel covered by the bitmap shows its index's palette colour; the
// rest stays as it was.

struct DrawCase {
    const char* name;
    QSize display;
    QSize bitmap;
    QPoint at;
};

class CanvasDraw : public ::testing::TestWithParam<DrawCase> {};

// Four distinct colours for indices 0 to 3, so a pixel read back shows which index reached it.
constexpr QRgb Colours[4] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// Index pattern (x + 2y) mod 4: for example (3,1) gives 5 mod 4 = 1, red. One step in x changes
// the index by 1 and one step in y by 2, so a bitmap placed one pixel off in either direction
// shows wrong colours.
std::uint8_t IndexAt(int x, int y)
{
    return static_cast<std::uint8_t>((x + 2 * y) % 4);
}

TEST_P(CanvasDraw, ConvertsIndicesThroughThePaletteAndClipsToTheDisplay)
{
    const DrawCase c = GetParam();
    LOGPALETTE record{};
    record.palVersion = 0x0300;
    record.palNumEntries = 256;
    // Entries 4 to 255 get a colour that matches none of Colours, so a lookup that strays past the
    // first four entries fails the comparison.
    for (int i = 0; i < 256; ++i)
        record.palPalEntry[i] = {0x11, 0x22, 0x33, 0};
    for (int i = 0; i < 4; ++i)
        record.palPalEntry[i] = {BYTE(qRed(Colours[i])), BYTE(qGreen(Colours[i])), BYTE(qBlue(Colours[i])), 0};

    TBitmap bitmap;
    bitmap.SetWidth(c.bitmap.width());
    bitmap.SetHeight(c.bitmap.height());
    bitmap.SetPalette(CreatePalette(&record));
    for (int y = 0; y < c.bitmap.height(); ++y)
        for (int x = 0; x < c.bitmap.width(); ++x)
            bitmap.ScanLine(y)[x] = IndexAt(x, y);

    auto image = MakeImage(c.display.width(), c.display.height());
    image->Canvas()->Draw(c.at.x(), c.at.y(), &bitmap);

    const QImage* display = image->DisplayBitmap();
    ASSERT_NE(display, nullptr);
    int covered = 0;
    for (int y = 0; y < display->height(); ++y) {
        for (int x = 0; x < display->width(); ++x) {
            // Maps a display pixel back to bitmap coordinates. For PastLeftAndTop, at (-3,-2):
            // display (0,0) reads bitmap (3,2), index 7 mod 4 = 3, blue; display (13,6) maps to
            // (16,8), past the 16 by 8 bitmap, so it must stay White.
            const int bx = x - c.at.x();
            const int by = y - c.at.y();
            const bool inside = bx >= 0 && by >= 0 && bx < c.bitmap.width() && by < c.bitmap.height();
            covered += inside;
            ASSERT_EQ(display->pixel(x, y), inside ? Colours[IndexAt(bx, by)] : White) << "at " << x << ", " << y;
        }
    }
    // Without this check, a case whose bitmap lands wholly outside the display would pass with
    // nothing drawn.
    EXPECT_GT(covered, 0);
}

// In WiderBitmapThanDisplay the bitmap covers rows 1 to 4 of a 6-row display, so rows 0 and 5 must
// stay white while the 4 extra columns are clipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasDraw,
    ::testing::Values(DrawCase{"WiderBitmapThanDisplay", {500, 6}, {504, 4}, {0, 1}},
                      DrawCase{"PastRightAndBottom", {20, 10}, {16, 8}, {10, 5}},
                      DrawCase{"PastLeftAndTop", {20, 10}, {16, 8}, {-3, -2}},
                      DrawCase{"Inside", {20, 10}, {8, 4}, {6, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// LineTo: the default pen draws exactly the pixels from the start up to, not including,
// the end point.

struct LineCase {
    const char* name;
    QPoint from;
    QPoint to;
    std::set<std::pair<int, int>> drawn;
};

class CanvasLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CanvasLine, DrawsFromTheStartAndLeavesTheEndPointOut)
{
    const LineCase c = GetParam();
    auto image = MakeImage(12, 12);
    TCanvas* canvas = image->Canvas();
    // The expected pixel sets assume this default pen: one pixel wide and black.
    EXPECT_EQ(canvas->Pen()->Color(), clBlack);
    EXPECT_EQ(canvas->Pen()->Width(), 1);

    canvas->MoveTo(c.from.x(), c.from.y());
    canvas->LineTo(c.to.x(), c.to.y());

    const QImage* display = image->DisplayBitmap();
    ASSERT_NE(display, nullptr);
    std::set<std::pair<int, int>> drawn;
    // Every changed pixel is gathered and must be black, so comparing whole sets catches stray
    // pixels as well as missing ones.
    for (int y = 0; y < display->height(); ++y)
        for (int x = 0; x < display->width(); ++x)
            if (display->pixel(x, y) != White) {
                EXPECT_EQ(display->pixel(x, y), Black);
                drawn.insert({x, y});
            }
    EXPECT_EQ(drawn, c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasLine,
    ::testing::Values(LineCase{"Right", {2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
                      LineCase{"Left", {6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
                      LineCase{"Down", {3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
                      LineCase{"Up", {3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
                      LineCase{"Diagonal", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
                      LineCase{"SinglePixel", {7, 7}, {8, 7}, {{7, 7}}},
                      LineCase{"ZeroLength", {7, 7}, {7, 7}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasLine, ConsecutiveLinesContinueFromTheLastEndPoint)
{
    auto image = MakeImage(12, 12);
    TCanvas* canvas = image->Canvas();
    canvas->MoveTo(1, 1);
    canvas->LineTo(5, 1);
    canvas->LineTo(5, 4);
    const QImage& display = *image->DisplayBitmap();
    EXPECT_EQ(display.pixel(4, 1), Black);
    EXPECT_EQ(display.pixel(5, 1), Black); // the first end point is the second start
    EXPECT_EQ(display.pixel(5, 3), Black);
    // (5,4) is the second line's end point and so is left out.
    EXPECT_EQ(display.pixel(5, 4), White);
}

// ---------------------------------------------------------------------------------
// TextOut and the brush style.

struct TextPixels {
    QRect box;      // bounding box of every pixel that changed
    int brushed;    // pixels of the brush colour
    int fontPixels; // pixels of neither white nor the brush colour
};

// Draws "Run il" at (10,8) on a fresh 120 by 40 control and sorts each changed pixel; only exact
// brush-colour pixels count as brushed, so blended glyph edges count as fontPixels.
TextPixels DrawText(TBrushStyle style)
{
    auto image = MakeImage(120, 40);
    TCanvas* canvas = image->Canvas();
    canvas->Font()->SetName("DejaVu Sans");
    canvas->Font()->SetHeight(-14);
    canvas->Brush()->SetColor(0x0000FF); // red
    canvas->Brush()->SetStyle(style);
    canvas->TextOut(10, 8, "Run il");

    TextPixels result{{}, 0, 0};
    const QImage& display = *image->DisplayBitmap();
    for (int y = 0; y < display.height(); ++y)
        for (int x = 0; x < display.width(); ++x) {
            const QRgb pixel = display.pixel(x, y);
            if (pixel == White)
                continue;
            result.box |= QRect(x, y, 1, 1);
            // The brush's 0x0000FF reads back from the display as 0xFFFF0000.
            if (pixel == 0xFFFF0000u)
                ++result.brushed;
            else
                ++result.fontPixels;
        }
    return result;
}

TEST(CanvasText, ClearBrushLeavesTheBackgroundAroundTheGlyphs)
{
    const TextPixels text = DrawText(bsClear);
    // More than 20 glyph pixels shows the text was actually drawn, which the checks after it
    // depend on.
    ASSERT_GT(text.fontPixels, 20);
    EXPECT_EQ(text.brushed, 0);
    EXPECT_GE(text.box.left(), 10);
    EXPECT_GE(text.box.top(), 8);
    // Glyphs cover only part of their box.
    EXPECT_LT(text.fontPixels, text.box.width() * text.box.height() / 2);
}

TEST(CanvasText, SolidBrushFillsTheTextBox)
{
    const TextPixels text = DrawText(bsSolid);
    ASSERT_GT(text.fontPixels, 20);
    EXPECT_EQ(text.box.topLeft(), QPoint(10, 8));
    // Every pixel of the box is either glyph or brush.
    EXPECT_EQ(text.brushed + text.fontPixels, text.box.width() * text.box.height());
    // With a solid brush the box background outweighs the glyphs inside it.
    EXPECT_GT(text.brushed, text.fontPixels);
}

} // namespace
