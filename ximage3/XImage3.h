#pragma once

// A picture control that owns several 8-bit palette-indexed bitmaps, one 256-colour
// palette array shared by them, and per bitmap a logical palette and a row table through
// which the drawing code writes pixel indices directly.

#include "Image.h"
#include "Gdi.h"
#include "Graphics.h"
#include "RowTable.h"

#include <cstdint>
#include <string>

class TXImage3 : public TImage {
public:
    explicit TXImage3(TComponent* AOwner);
    TXImage3(TComponent* AOwner, std::int32_t count);
    ~TXImage3() override;
    static const char* ClassName() { return "TXImage3"; }

    // Bitmap index gets a width rounded up to a multiple of 8 and a height rounded up to
    // an even number, and a row table: entry 0 the bottom row, entry k the k-th above.
    void ResizeBmp(std::int32_t index, std::int32_t width, std::int32_t height);
    // Gives bitmap index the colours now in Palette. Its pixel block may move, so its row
    // table must be rebuilt by ResizeBmp before it is drawn through again.
    void AssignPalette(std::int32_t index);
    // Rotates the canvas font by angle, in tenths of a degree counter-clockwise.
    void SetFontAngle(TCanvas* canvas, std::int32_t angle);
    // Lets the user pick a palette file and reads its first 1024 bytes into Palette. True
    // when a file was chosen, whether or not it could be read; false when cancelled.
    // Anything but a regular file is refused unopened; PalFileError then says why, as it
    // does for a file that cannot be read or does not hold exactly 1024 bytes.
    bool LoadPalette();

    std::int32_t BmpCount = 0;
    std::string PalFileName;
    // Why the file last chosen is no whole palette file, naming it; empty when it is one.
    std::string PalFileError;
    TBitmap** Bmp = nullptr;
    LOGPALETTE** LogPal = nullptr;
    RowTable* Rows = nullptr;
    // 256 entries of red, green, blue and a fourth byte that palettes ignore.
    std::uint8_t Palette[1024] = {};

private:
    void Build(std::int32_t count);
    void Release();
    void CheckIndex(std::int32_t index) const;
};

// Reads the first bytes of the file at path, up to a palette's 1024, into palette, and says
// what makes it no whole palette file, naming it: empty when it is one.
std::string ReadPaletteFile(const std::string& path, std::uint8_t* palette);

// Puts the component on the form designer's "Samples" page.
void Register();
