// Palette and font handles, and the 8-bit palette-indexed bitmap's memory layout and
// palette ownership.

#include "Gdi.h"
#include "PaletteEntries.h"
#include "Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a 256-entry grey palette record in which entry i has red, green and blue all equal to i.
// This lets an entry's index be read back from its colour.
LOGPALETTE GreyRecord()
{
    LOGPALETTE record{};
    record.palVersion = 0x0300;
    record.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        record.palPalEntry[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    return record;
}

TEST(GdiHandles, PaletteIsCountedWhileAliveAndASecondDeleteIsRefused)
{
    const GdiObjectCounts before = GdiCounts();
    LOGPALETTE record = GreyRecord();
    const HPALETTE palette = CreatePalette(&record);
    // The handle is independent of the record it was made from.
    record.palPalEntry[7] = {1, 2, 3, 0};

    // Entry 7 was changed after CreatePalette, yet held.entries[7].peRed must still be 7.
    ASSERT_TRUE(GdiIsAlive(palette));
    EXPECT_EQ(GdiCounts().palettes, before.palettes + 1);
    const PaletteEntries held = EntriesOf(palette);
    EXPECT_EQ(held.count, 256u);
    EXPECT_EQ(held.entries[7].peRed, 7);
    EXPECT_EQ(held.entries[255].peBlue, 255);

    // A successful delete lowers the live palette count and leaves refusedDeletes unchanged.
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_FALSE(GdiIsAlive(palette));
    EXPECT_EQ(GdiCounts().palettes, before.palettes);
    EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes);

    // Deleting the same handle again and deleting null are both refused. Each refusal adds one to
    // refusedDeletes, hence the +2 below.
    EXPECT_FALSE(DeleteObject(palette));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GdiCounts().palettes, before.palettes);
    EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes + 2);
}

// Freed memory is handed out again at once, so a handle that was an address would name
// the next object: the stale one must neither equal a later handle nor delete its object.
TEST(GdiHandles, AStaleHandleNeverNamesALaterObject)
{
    LOGPALETTE record = GreyRecord();
    const HPALETTE stale = CreatePalette(&record);
    ASSERT_TRUE(DeleteObject(stale));

    std::vector<HGDIOBJ> later;
    LOGFONTA font{};
    // Creates 200 objects, palettes and fonts alternating, giving reused memory many chances to
    // hand back the stale value.
    for (int i = 0; i < 100; ++i) {
        later.push_back(CreatePalette(&record));
        later.push_back(CreateFontIndirectA(&font));
    }
    for (HGDIOBJ handle : later)
        ASSERT_NE(handle, static_cast<HGDIOBJ>(stale));

    const GdiObjectCounts before = GdiCounts();
    // The stale delete is refused, so none of the 200 later objects is deleted and the palette
    // count does not move.
    EXPECT_FALSE(DeleteObject(stale));
    EXPECT_EQ(GetPaletteEntries(stale, 0, 256, record.palPalEntry), 0u);
    for (HGDIOBJ handle : later)
        EXPECT_TRUE(GdiIsAlive(handle));
    EXPECT_EQ(GdiCounts().palettes, before.palettes);
    EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes + 1);
    for (HGDIOBJ handle : later)
        EXPECT_TRUE(DeleteObject(handle));
}

TEST(GdiHandles, PaletteEntriesAreCopiedFromStartWithinTheCount)
{
    LOGPALETTE record = GreyRecord();
    record.palNumEntries = 10;
    const HPALETTE palette = CreatePalette(&record);
    PALETTEENTRY out[16] = {};
    // Only 10 entries exist, so starting at 4 yields entries 4 to 9. That is six copies: out[0]
    // holds entry 4, out[5] holds entry 9, and out[6] keeps its zero.
    EXPECT_EQ(GetPaletteEntries(palette, 4, 16, out), 6u);
    EXPECT_EQ(out[0].peRed, 4);
    EXPECT_EQ(out[5].peGreen, 9);
    EXPECT_EQ(out[6].peRed, 0) << "nothing past the palette's entries";
    // A start equal to the count, or a null handle, copies nothing and returns 0.
    EXPECT_EQ(GetPaletteEntries(palette, 10, 1, out), 0u);
    EXPECT_EQ(GetPaletteEntries(nullptr, 0, 1, out), 0u);
    EXPECT_TRUE(DeleteObject(palette));
}

TEST(GdiHandles, GetObjectOnAFontGivesItsWholeLogFont)
{
    LOGFONTA made{};
    made.lfHeight = -13;
    made.lfWidth = 5;
    made.lfEscapement = 450;
    made.lfOrientation = 450;
    made.lfWeight = FW_BOLD;
    made.lfItalic = 1;
    made.lfCharSet = DEFAULT_CHARSET;
    made.lfOutPrecision = 3;
    made.lfClipPrecision = 2;
    made.lfQuality = 4;
    made.lfPitchAndFamily = 0x22;
    std::strcpy(made.lfFaceName, "DejaVu Sans");

    const GdiObjectCounts before = GdiCounts();
    const HFONT font = CreateFontIndirectA(&made);
    EXPECT_EQ(GdiCounts().fonts, before.fonts + 1);

    LOGFONTA read;
    // Filling with a non-zero pattern lets the memcmp prove that every byte of the LOGFONTA was
    // written, including the unused part of the face name.
    std::memset(&read, 0xCD, sizeof read);
    // 60 is sizeof(LOGFONTA): five 4-byte LONGs, eight BYTEs and a 32-character face name.
    ASSERT_EQ(GetObjectA(font, sizeof read, &read), 60);
    EXPECT_EQ(std::memcmp(&read, &made, sizeof read), 0);

    ASSERT_TRUE(DeleteObject(font));
    EXPECT_EQ(GdiCounts().fonts, before.fonts);
    EXPECT_EQ(GetObjectA(font, sizeof read, &read), 0);
}

// ---------------------------------------------------------------------------------

struct BitmapSize {
    int width;
    int height;
    // Expected bytes per row, which is the width rounded up to a multiple of 4.
    int stride;
};

class BitmapLayout : public ::testing::TestWithParam<BitmapSize> {};

TEST_P(BitmapLayout, RowsAreBottomUpPaddedToFourBytesInOneBlock)
{
    const BitmapSize size = GetParam();
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(size.width);
    bitmap.SetHeight(size.height);

    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    ASSERT_EQ(bitmap.Width(), size.width);
    ASSERT_EQ(bitmap.Height(), size.height);
    ASSERT_EQ(bitmap.Stride(), size.stride);
    for (int row = 0; row < size.height; ++row) {
        // Scan line 0 is the top row and lies at the highest address.
        const std::ptrdiff_t fromBottom = size.height - 1 - row;
        // For a 4x3 bitmap with stride 4, row 0 lies 8 bytes above Bottom() and row 2 at Bottom()
        // itself.
        EXPECT_EQ(bitmap.ScanLine(row), bitmap.Bottom() + fromBottom * size.stride) << "row " << row;
    }
    // The whole block is addressable and starts out as index 0.
    const std::uint8_t* bytes = bitmap.Bottom();
    // Reading stride times height bytes from Bottom() also checks that the rows form one
    // contiguous block.
    for (int i = 0; i < size.stride * size.height; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// The widths cover the rounding cases: 1 pads to 4, 4 and 504 need no padding, 5 pads to 8 and 10
// pads to 12.
INSTANTIATE_TEST_SUITE_P(Sizes, BitmapLayout,
                         ::testing::Values(BitmapSize{1, 1, 4}, BitmapSize{4, 3, 4}, BitmapSize{5, 2, 8},
                                           BitmapSize{10, 7, 12}, BitmapSize{504, 400, 504}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(Bitmap, ScanLineOutsideThePictureThrows)
{
    TBitmap bitmap;
    bitmap.SetWidth(8);
    bitmap.SetHeight(2);
    // Valid rows are 0 to Height()-1, so 2 is one past the last row of this 8x2 bitmap.
    EXPECT_THROW(bitmap.ScanLine(2), Exception);
    EXPECT_THROW(bitmap.ScanLine(-1), Exception);
}

class BitmapResize : public ::testing::Test {
protected:
    void SetUp() override
    {
        bitmap.SetWidth(12);
        bitmap.SetHeight(5);
        for (int row = 0; row < 5; ++row)
            for (int x = 0; x < 12; ++x)
                bitmap.ScanLine(row)[x] = static_cast<std::uint8_t>(1 + row * 12 + x);
    }

    std::vector<std::uint8_t> Pixels()
    {
        std::vector<std::uint8_t> pixels;
        for (int row = 0; row < bitmap.Height(); ++row)
            pixels.insert(pixels.end(), bitmap.ScanLine(row), bitmap.ScanLine(row) + bitmap.Width());
        return pixels;
    }

    TBitmap bitmap;
};

TEST_F(BitmapResize, SettingThePresentSizeKeepsBlockAndPixels)
{
    const std::vector<std::uint8_t> before = Pixels();
    const std::uint8_t* top = bitmap.ScanLine(0);

    bitmap.SetWidth(12);
    bitmap.SetHeight(5);

    // Unchanged dimensions must not reallocate, so the top scan line keeps its address.
    EXPECT_EQ(bitmap.ScanLine(0), top);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(BitmapResize, ARealChangeClearsEveryPixelToIndexZero)
{
    // The steps change only the height, then only the width, then both downward. The 0xEE written
    // after each check must be cleared by the next change.
    for (const auto& change : {std::pair{12, 6}, std::pair{16, 6}, std::pair{4, 3}}) {
        bitmap.SetWidth(change.first);
        bitmap.SetHeight(change.second);
        ASSERT_EQ(bitmap.Width(), change.first);
        ASSERT_EQ(bitmap.Height(), change.second);
        EXPECT_EQ(Pixels(), std::vector<std::uint8_t>(change.first * change.second, 0))
            << change.first << " x " << change.second;
        bitmap.ScanLine(0)[0] = 0xEE;
    }
}

TEST(BitmapPalette, TheBitmapOwnsItsPaletteHandle)
{
    const GdiObjectCounts before = GdiCounts();
    const LOGPALETTE record = GreyRecord();
    const HPALETTE first = CreatePalette(&record);
    const HPALETTE second = CreatePalette(&record);
    {
        TBitmap bitmap;
        // SetPalette takes ownership, so replacing first with second deletes first.
        bitmap.SetPalette(first);
        EXPECT_EQ(bitmap.Palette(), first);

        bitmap.SetPalette(second);
        EXPECT_EQ(bitmap.Palette(), second);
        EXPECT_FALSE(GdiIsAlive(first));
        EXPECT_TRUE(GdiIsAlive(second));
        // Two palettes were created and first has been deleted, leaving one more than before.
        EXPECT_EQ(GdiCounts().palettes, before.palettes + 1);

        // Handing over the handle it holds keeps it.
        bitmap.SetPalette(second);
        EXPECT_TRUE(GdiIsAlive(second));
    }
    // Destroying the bitmap deletes the palette it holds. An unchanged refusedDeletes shows that
    // the palette was deleted only once.
    EXPECT_FALSE(GdiIsAlive(second));
    EXPECT_EQ(GdiCounts().palettes, before.palettes);
    EXPECT_EQ(GdiCounts().refusedDeletes, before.refusedDeletes);
}

} // namespace
