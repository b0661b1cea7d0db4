// The indexed image component: its bitmaps and row tables, palettes, lifetime, font
// rotation and registration.

#include "XImage3.h"
#include "PaletteEntries.h"

#include "Forms.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every row table entry k must be the bitmap's scan line counted k rows from the bottom,
// with the rows packed one after another.
void ExpectRowTableOf(const TXImage3& image, int index)
{
    TBitmap* bitmap = image.Bmp[index];
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    const RowTable rows = image.Rows[index];
    for (int k = 0; k < height; ++k) {
        ASSERT_EQ(rows[k], bitmap->ScanLine(height - 1 - k)) << "entry " << k;
        // The second check requires the rows to be packed with no padding: entry k lies k * width
        // bytes past entry 0.
        ASSERT_EQ(rows[k], rows[0] + std::ptrdiff_t(k) * width) << "entry " << k;
    }
}

TEST(XImage3Construction, OwnerOnlyConstructorMakesThreeEmptyBitmapsWithPalettes)
{
    // Counts taken before construction, so the difference is exactly what one component creates.
    const GdiObjectCounts before = GdiCounts();
    TXImage3 image(nullptr);

    EXPECT_EQ(image.BmpCount, 3);
    EXPECT_TRUE(image.PalFileName.empty());
    EXPECT_TRUE(std::all_of(std::begin(image.Palette), std::end(image.Palette), [](auto b) { return b == 0; }));
    // Three new palettes, one per bitmap, even before any colour has been assigned.
    EXPECT_EQ(GdiCounts().palettes, before.palettes + 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(image.Bmp[i], nullptr);
        EXPECT_EQ(image.Bmp[i]->Width(), 0);
        EXPECT_EQ(image.Bmp[i]->Height(), 0);
        EXPECT_EQ(image.Bmp[i]->PixelFormat(), pf8bit);
        EXPECT_TRUE(GdiIsAlive(image.Bmp[i]->Palette()));
        // Each record has version 0x0300 and 256 entries from the start.
        EXPECT_EQ(image.LogPal[i]->palVersion, 0x0300);
        EXPECT_EQ(image.LogPal[i]->palNumEntries, 256);
        EXPECT_NE(image.Rows[i], nullptr);
    }
    EXPECT_NE(image.Bmp[0], image.Bmp[1]);
}

TEST(XImage3Construction, CountGivesTheNumberOfBitmapsAndZeroIsAllowed)
{
    // Zero is among the counts and must construct and destroy without creating or deleting any
    // palette.
    for (const std::int32_t count : {0, 1, 5}) {
        SCOPED_TRACE(count);
        const GdiObjectCounts before = GdiCounts();
        {
            TXImage3 image(nullptr, count);
            EXPECT_EQ(image.BmpCount, count);
            EXPECT_EQ(GdiCounts().palettes, before.palettes + count);
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(GdiIsAlive(image.Bmp[i]->Palette()));
        }
        EXPECT_EQ(GdiCounts().palettes, before.palettes);
        EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes);
    }
}

TEST(XImage3Construction, DestroyingTheComponentFreesEveryPaletteAndFont)
{
    const GdiObjectCounts before = GdiCounts();
    {
        TXImage3 image(nullptr);
        // Every palette byte is set to 0x80 so that each AssignPalette builds a real palette.
        // Together with the resize, the draw and the rotated font, the component creates every
        // kind of object it frees.
        for (std::uint8_t& byte : image.Palette)
            byte = 0x80;
        for (int i = 0; i < 3; ++i) {
            image.AssignPalette(i);
            image.ResizeBmp(i, 40 + i, 10);
        }
        image.Canvas()->Draw(0, 0, image.Bmp[0]);
        image.SetFontAngle(image.Canvas(), 900);
    }
    const GdiObjectCounts after = GdiCounts();
    EXPECT_EQ(after.palettes, before.palettes);
    EXPECT_EQ(after.fonts, before.fonts);
    EXPECT_EQ(after.refusedDeletes, before.refusedDeletes);
}

TEST(XImage3Construction, IsDestroyedWithItsOwner)
{
    const GdiObjectCounts before = GdiCounts();
    auto owner = std::make_unique<TComponent>(nullptr);
    // The owner owns the component: the test never deletes the raw pointer, and resetting the
    // owner must destroy it along with its palettes.
    auto* image = new TXImage3(owner.get());
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), image);
    EXPECT_EQ(image->Owner(), owner.get());
    EXPECT_EQ(GdiCounts().palettes, before.palettes + 3);

    owner.reset();
    EXPECT_EQ(GdiCounts().palettes, before.palettes);
    EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes);
}

// ---------------------------------------------------------------------------------
// The form loader creates the component by class name with the owner-only constructor.

class TPictureForm : public TForm {
public:
    using TForm::TForm;
    // The loader matches the object line "TPictureForm" against this name.
    static const char* ClassName() { return "TPictureForm"; }
    TXImage3* xmg = nullptr;

protected:
    // Publishing the field under "xmg" lets the loader store the component it creates there.
    void DeclarePublished(TPublishedTable& table) override { table.Field("xmg", xmg); }
};

TEST(XImage3Construction, FormLoaderCreatesItOnTheFormWithThreeBitmaps)
{
    TPictureForm form(nullptr);
    // The component line has no count, so the loader must use the owner-only constructor and
    // create three bitmaps. The geometry values must reach the widget.
    form.ReadDescription("object Form1: TPictureForm\n"
                         "  object xmg: TXImage3\n"
                         "    Left = 16\n    Top = 16\n    Width = 105\n    Height = 105\n"
                         "  end\n"
                         "end\n");
    ASSERT_NE(form.xmg, nullptr);
    EXPECT_EQ(form.xmg->BmpCount, 3);
    EXPECT_EQ(form.xmg->Owner(), &form);
    EXPECT_EQ(form.xmg->Widget()->parentWidget(), form.Widget());
    EXPECT_EQ(form.xmg->Width(), 105);
    EXPECT_EQ(form.xmg->Left(), 16);
}

TEST(XImage3Registration, RegisterPutsTheClassOnTheSamplesPage)
{
    // Registration must place the class on the "Samples" page.
    Register();
    const std::vector<std::string> samples = RegisteredComponents("Samples");
    EXPECT_NE(std::find(samples.begin(), samples.end(), "TXImage3"), samples.end());
}

// ---------------------------------------------------------------------------------

TEST(XImage3Resize, PictureOf500By400Gets504By400AndABottomUpRowTable)
{
    TXImage3 image(nullptr);
    image.AssignPalette(0);
    // A width of 500 rounds up to 504, the next multiple of 8. A height of 400 is already even.
    image.ResizeBmp(0, 500, 400);

    TBitmap* bitmap = image.Bmp[0];
    ASSERT_EQ(bitmap->Width(), 504);
    ASSERT_EQ(bitmap->Height(), 400);
    const RowTable rows = image.Rows[0];
    EXPECT_EQ(rows[0], bitmap->ScanLine(399));
    EXPECT_EQ(rows[399], bitmap->ScanLine(0));
    // Rows are packed, so neighbouring entries lie one width, 504 bytes, apart.
    EXPECT_EQ(rows[1] - rows[0], 504);
    ExpectRowTableOf(image, 0);
    // The other bitmaps are left alone.
    EXPECT_EQ(image.Bmp[1]->Width(), 0);
    EXPECT_EQ(image.Bmp[2]->Height(), 0);
}

struct SizeCase {
    int width;
    int height;
    int roundedWidth;
    int roundedHeight;
};

class XImage3ResizeRounding : public ::testing::TestWithParam<SizeCase> {};

// The width rounds up to a multiple of 8 and the height to an even number: 1 gives 8, 9 gives 16,
// 497 gives 504, 401 gives 402 and 399 gives 400. Only bitmap 1 is resized, and bitmap 0 must stay
// empty.
TEST_P(XImage3ResizeRounding, WidthGoesUpToAMultipleOf8AndHeightToAnEvenNumber)
{
    const SizeCase c = GetParam();
    TXImage3 image(nullptr, 2);
    image.ResizeBmp(1, c.width, c.height);
    ASSERT_EQ(image.Bmp[1]->Width(), c.roundedWidth);
    ASSERT_EQ(image.Bmp[1]->Height(), c.roundedHeight);
    ExpectRowTableOf(image, 1);
    EXPECT_EQ(image.Bmp[0]->Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, XImage3ResizeRounding,
                         ::testing::Values(SizeCase{1, 2, 8, 2}, SizeCase{8, 2, 8, 2}, SizeCase{9, 2, 16, 2},
                                           SizeCase{16, 1, 16, 2}, SizeCase{16, 2, 16, 2},
                                           SizeCase{504, 401, 504, 402}, SizeCase{497, 399, 504, 400}),
                         [](const auto& info) {
                             // Each case is named by its width and height, which differ between
                             // all the cases, as the generated names must.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(XImage3Resize, HeightZeroGivesAnEmptyRowTableThatCanBeResizedAgain)
{
    TXImage3 image(nullptr, 1);
    // A width of 20 still rounds to 24 when the height is 0. The empty table must not stop a later
    // resize.
    image.ResizeBmp(0, 20, 0);
    EXPECT_EQ(image.Bmp[0]->Width(), 24);
    EXPECT_EQ(image.Bmp[0]->Height(), 0);

    // A height of 3 rounds up to 4, and the table is rebuilt for the four rows.
    image.ResizeBmp(0, 20, 3);
    EXPECT_EQ(image.Bmp[0]->Height(), 4);
    ExpectRowTableOf(image, 0);
}

std::uint8_t Pattern(int x, int y)
{
    // Wraps modulo 256. At (5, 0) it gives 36, and at (5, 399) it gives 5223, stored as 103, so
    // the top and bottom rows can be told apart.
    return static_cast<std::uint8_t>(x * 7 + y * 13 + 1);
}

TEST(XImage3Resize, ThePresentSizeKeepsEveryPixelAndRebuildsTheTable)
{
    TXImage3 image(nullptr);
    image.ResizeBmp(0, 500, 400);
    // The writes go through the table, where y counts rows from the bottom.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 504; ++x)
            image.Rows[0][y][x] = Pattern(x, y);

    // Both requests round to the present 504 x 400.
    for (const auto& request : {std::pair{500, 400}, std::pair{497, 399}}) {
        image.ResizeBmp(0, request.first, request.second);
        ASSERT_EQ(image.Bmp[0]->Width(), 504);
        ASSERT_EQ(image.Bmp[0]->Height(), 400);
        ExpectRowTableOf(image, 0);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 504; ++x)
                ASSERT_EQ(image.Rows[0][y][x], Pattern(x, y)) << x << ", " << y;
    }
    // Row 0 of the table is the bottom row of the picture.
    EXPECT_EQ(image.Bmp[0]->ScanLine(399)[5], Pattern(5, 0));
    EXPECT_EQ(image.Bmp[0]->ScanLine(0)[5], Pattern(5, 399));
}

// A size that is refused, whichever of the two is wrong, leaves the bitmap, its pixels and
// its row table as they were, so drawing through the table goes on safely.
TEST(XImage3Resize, ARefusedSizeLeavesTheBitmapAndItsRowTableAsTheyWere)
{
    TXImage3 image(nullptr, 1);
    image.ResizeBmp(0, 40, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            image.Rows[0][y][x] = Pattern(x, y);

    // Negative values and sizes whose rounding would pass INT32_MAX: an odd width or height would
    // round up past the largest int.
    const std::pair<int, int> refused[] = {{32, -3}, {-5, 10}, {-1, -1}, {INT32_MAX, 2}, {8, INT32_MAX}};
    for (const auto& [width, height] : refused) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // Each refusal throws, and the checks that follow prove that nothing was torn down before
        // the throw.
        EXPECT_THROW(image.ResizeBmp(0, width, height), Exception);
        ASSERT_EQ(image.Bmp[0]->Width(), 40);
        ASSERT_EQ(image.Bmp[0]->Height(), 10);
        ExpectRowTableOf(image, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(image.Rows[0][y][x], Pattern(x, y)) << x << ", " << y;
                image.Rows[0][y][x] = Pattern(x, y); // a write through the table, which the sanitizers watch
            }
    }
}

TEST(XImage3Resize, ASizedBitmapHoldsIndexZeroEverywhere)
{
    TXImage3 image(nullptr);
    // The check reads width * height bytes from table row 0. This works because the rows are
    // packed and row 0 sits lowest in memory.
    const auto allZero = [&](int index) {
        const TBitmap* bitmap = image.Bmp[index];
        const std::uint8_t* block = image.Rows[index][0];
        return std::all_of(block, block + bitmap->Width() * bitmap->Height(), [](auto b) { return b == 0; });
    };
    image.AssignPalette(1);
    image.ResizeBmp(1, 500, 400);
    EXPECT_TRUE(allZero(1));

    // Every byte is set to 0xFF before a resize to a new size, 600 by 410, which needs no
    // rounding. The result must be all zeros again, not the old pixels.
    std::memset(image.Rows[1][0], 0xFF, 504 * 400);
    image.ResizeBmp(1, 600, 410);
    ASSERT_EQ(image.Bmp[1]->Width(), 600);
    EXPECT_TRUE(allZero(1));
}

// ---------------------------------------------------------------------------------

TEST(XImage3Palette, AssignPaletteTakesRedGreenBlueAndClearsTheFlags)
{
    TXImage3 image(nullptr);
    for (int k = 0; k < 256; ++k) {
        image.Palette[4 * k] = static_cast<std::uint8_t>(k);
        image.Palette[4 * k + 1] = static_cast<std::uint8_t>(255 - k);
        image.Palette[4 * k + 2] = static_cast<std::uint8_t>(k ^ 0x5A);
        // The high bit keeps every fourth byte nonzero, so flags of 0 show that AssignPalette
        // clears them rather than copying them.
        image.Palette[4 * k + 3] = static_cast<std::uint8_t>(0x80 | k); // never zero
    }
    image.AssignPalette(1);

    const LOGPALETTE& record = *image.LogPal[1];
    EXPECT_EQ(record.palVersion, 0x0300);
    EXPECT_EQ(record.palNumEntries, 256);
    const HPALETTE palette = image.Bmp[1]->Palette();
    ASSERT_TRUE(GdiIsAlive(palette));
    const PaletteEntries held = EntriesOf(palette);
    ASSERT_EQ(held.count, 256u);
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        // The record in LogPal and the entries held by the bitmap's palette must both match.
        for (const PALETTEENTRY& entry : {record.palPalEntry[k], held.entries[k]}) {
            EXPECT_EQ(entry.peRed, k);
            EXPECT_EQ(entry.peGreen, 255 - k);
            EXPECT_EQ(entry.peBlue, k ^ 0x5A);
            EXPECT_EQ(entry.peFlags, 0);
        }
    }
    // The palette array itself is not changed, nor are the other bitmaps' colours.
    EXPECT_EQ(image.Palette[3], 0x80);
    // Bitmap 0's palette is still the all-zero one from construction.
    EXPECT_EQ(EntriesOf(image.Bmp[0]->Palette()).entries[200].peRed, 0);
}

TEST(XImage3Palette, ABitmapShowsItsIndicesInTheAssignedColours)
{
    TXImage3 image(nullptr);
    image.SetWidth(16);
    // The component is 16 by 4, so the display's row 3 is the bitmap's bottom row.
    image.SetHeight(4);
    const std::uint8_t colours[3][3] = {{0, 0, 0}, {0, 128, 0}, {0, 255, 0}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(&image.Palette[4 * (i * 5)], colours[i], 3); // entries 0, 5 and 10
    image.AssignPalette(0);
    image.ResizeBmp(0, 16, 4);
    // Table row 0 is the bottom row, so this index appears at display pixel (0, 3), and row 3,
    // column 15 appears at (15, 0).
    image.Rows[0][0][0] = 5;  // bottom left
    image.Rows[0][3][15] = 10; // top right

    image.Canvas()->Draw(0, 0, image.Bmp[0]);
    const QImage& display = *image.DisplayBitmap();
    // Colours read back as opaque ARGB. The pixel at (0, 0) was never written, so it keeps index
    // 0, which is black.
    EXPECT_EQ(display.pixel(0, 3), 0xFF008000u);
    EXPECT_EQ(display.pixel(15, 0), 0xFF00FF00u);
    EXPECT_EQ(display.pixel(0, 0), 0xFF000000u);
}

TEST(XImage3Palette, EachAssignmentReplacesTheBitmapsPaletteHandle)
{
    TXImage3 image(nullptr);
    const GdiObjectCounts before = GdiCounts();
    const HPALETTE original = image.Bmp[0]->Palette();

    image.AssignPalette(0);
    const HPALETTE first = image.Bmp[0]->Palette();
    image.AssignPalette(0);
    const HPALETTE second = image.Bmp[0]->Palette();

    // Each assignment makes a new handle and deletes the one before it. The number of palettes
    // stays where it was.
    EXPECT_NE(first, original);
    EXPECT_NE(second, first);
    EXPECT_FALSE(GdiIsAlive(original));
    EXPECT_FALSE(GdiIsAlive(first));
    EXPECT_TRUE(GdiIsAlive(second));
    EXPECT_TRUE(GdiIsAlive(image.Bmp[1]->Palette()));
    const GdiObjectCounts after = GdiCounts();
    EXPECT_EQ(after.palettes, before.palettes);
    EXPECT_EQ(after.refusedDeletes, before.refusedDeletes);
}

// ---------------------------------------------------------------------------------

LOGFONTA ReadFont(TCanvas* canvas)
{
    LOGFONTA logFont;
    // Bytes that GetObjectA does not write keep 0xCD and would break the memcmp below. 60 is the
    // size of LOGFONTA: five LONGs, eight single bytes and a 32-character face name.
    std::memset(&logFont, 0xCD, sizeof logFont);
    EXPECT_EQ(GetObjectA(canvas->Font()->Handle(), sizeof logFont, &logFont), 60);
    return logFont;
}

TEST(XImage3FontAngle, SetsEscapementOrientationAndTrueTypeOnlyAndKeepsTheRest)
{
    // No bitmaps are needed, only the canvas.
    TXImage3 image(nullptr, 0);
    TCanvas* canvas = image.Canvas();
    // Every field holds a value of its own, so a field that SetFontAngle dropped or changed shows
    // in the comparison.
    LOGFONTA distinct{};
    distinct.lfHeight = -20;
    distinct.lfWidth = 3;
    distinct.lfEscapement = 100;
    distinct.lfOrientation = 200;
    distinct.lfWeight = FW_BOLD;
    distinct.lfItalic = 1;
    distinct.lfUnderline = 1;
    distinct.lfStrikeOut = 1;
    distinct.lfCharSet = 0;
    distinct.lfOutPrecision = 3;
    distinct.lfClipPrecision = 2;
    distinct.lfQuality = 4;
    distinct.lfPitchAndFamily = 0x22;
    std::strcpy(distinct.lfFaceName, "DejaVu Sans");
    canvas->Font()->SetHandle(CreateFontIndirectA(&distinct));

    // Angles are in tenths of a degree: 900 is 90 degrees, and -450 turns the other way. Each call
    // must replace the font and delete the old one.
    for (const std::int32_t angle : {900, -450, 0}) {
        SCOPED_TRACE(angle);
        const HFONT old = canvas->Font()->Handle();
        const GdiObjectCounts before = GdiCounts();

        image.SetFontAngle(canvas, angle);

        EXPECT_NE(canvas->Font()->Handle(), old);
        EXPECT_FALSE(GdiIsAlive(old));
        EXPECT_EQ(GdiCounts().fonts, before.fonts);
        EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes);
        LOGFONTA expected = distinct;
        expected.lfEscapement = angle;
        expected.lfOrientation = angle;
        expected.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        const LOGFONTA read = ReadFont(canvas);
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
        EXPECT_EQ(read.lfEscapement, angle);
        // OUT_TT_ONLY_PRECIS is 7. The clip precision must still be the 2 that was set.
        EXPECT_EQ(read.lfOutPrecision, 7);
        EXPECT_EQ(read.lfClipPrecision, 2);
    }
}

// The bounding box of every pixel that the text changed on a picture of the given size.
QRect TextBox(std::int32_t angle, QSize size, QPoint origin)
{
    TXImage3 image(nullptr, 0);
    image.SetWidth(size.width());
    image.SetHeight(size.height());
    TCanvas* canvas = image.Canvas();
    canvas->Font()->SetName("DejaVu Sans");
    canvas->Font()->SetHeight(-12);
    canvas->Brush()->SetStyle(bsClear);
    image.SetFontAngle(canvas, angle);
    // With the brush clear, only the glyphs change pixels. Any pixel that is not opaque white is
    // counted as text.
    canvas->TextOut(origin.x(), origin.y(), "EPR4 eye");

    QRect box;
    const QImage& display = *image.DisplayBitmap();
    for (int y = 0; y < display.height(); ++y)
        for (int x = 0; x < display.width(); ++x)
            if (display.pixel(x, y) != 0xFFFFFFFFu)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(XImage3FontAngle, TextAtNinetyDegreesRunsUpwardsFromItsOrigin)
{
    const QRect upright = TextBox(0, {200, 60}, {20, 20});
    // The rotated picture swaps width and height and starts near the bottom, leaving the text room
    // to rise.
    const QRect rotated = TextBox(900, {60, 200}, {20, 150});
    ASSERT_FALSE(upright.isEmpty());
    ASSERT_FALSE(rotated.isEmpty());
    EXPECT_GT(upright.width(), 2 * upright.height());
    EXPECT_LT(upright.right(), 199);

    EXPECT_GT(rotated.height(), 2 * rotated.width());
    // It rises from the origin and its glyphs stand to the right of it.
    EXPECT_LE(rotated.bottom(), 150);
    // The rotated text must climb more than half the upright text's length above its origin. Its
    // height must then stay within 3 pixels of the upright width.
    EXPECT_LT(rotated.top(), 150 - upright.width() / 2);
    EXPECT_GE(rotated.left(), 20);
    // Turning keeps the length of the text.
    EXPECT_NEAR(rotated.height(), upright.width(), 3);
}

} // namespace
