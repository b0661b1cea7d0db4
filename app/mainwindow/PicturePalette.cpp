#include "PicturePalette.h"

#include "Classes.h"
#include "EyeFrame.h"
#include "Forms.h"
#include "PictureLayout.h"
#include "XImage3.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

std::filesystem::path ShippedPalettes()
{
    if (!Application)
        return {};
    std::error_code error;
    const std::filesystem::path programFolder = std::filesystem::path(Application->ExeName()).parent_path();
    const std::filesystem::path installed = programFolder / EYEDIAGRAM_PALETTES_FROM_BINDIR;
    if (std::filesystem::is_directory(installed, error))
        return installed.lexically_normal();
    // A program run from its build folder learns where the source tree's palettes are from
    // a note the build leaves beside it. An installed one has no such note, and no path
    // into the tree it was built from is built into it.
    std::ifstream note(programFolder / "eyediagram-source-palettes");
    std::string source;
    if (std::getline(note, source) && !source.empty() && std::filesystem::is_directory(source, error))
        return source;
    return {};
}

bool LoadPaletteInto(TXImage3& picture)
{
    // No palette loaded yet: a folder and no name, which ends in a separator.
    std::string& proposed = picture.PalFileName;
    if (proposed.empty() || proposed.back() == '/') {
        std::error_code error;
        const std::filesystem::path shipped = ShippedPalettes();
        const std::filesystem::path folder = shipped.empty() ? std::filesystem::current_path(error) : shipped;
        proposed = folder.empty() ? std::string() : (folder / "").string();
    }
    std::uint8_t before[sizeof picture.Palette];
    std::copy(std::begin(picture.Palette), std::end(picture.Palette), before);
    if (!picture.LoadPalette())
        return false; // cancelled

    // Anything but a whole palette file leaves the colours as they were and says why: a
    // few bytes would otherwise turn the background white, a large file paint at random.
    if (!picture.PalFileError.empty()) {
        std::copy(std::begin(before), std::end(before), picture.Palette);
        throw Exception(picture.PalFileError);
    }
    if (!std::equal(std::begin(picture.Palette), std::end(picture.Palette), before))
        RecolourPicture(picture);
    return true;
}

void ShowPaletteIn(TXImage3& picture, const TPaletteBytes& palette)
{
    std::copy(palette.begin(), palette.end(), std::begin(picture.Palette));
    RecolourPicture(picture);
}

void RecolourPicture(TXImage3& picture)
{
    for (int index : {0, 1}) {
        picture.AssignPalette(index);
        // A new palette may move the pixel block; its row table is made again.
        picture.ResizeBmp(index, PictureWidth, PictureHeight);
    }
    // Shown at once, stopped or not: bitmap 0 holds the picture shown. The border and
    // markers are drawn again for a picture that has none yet, before the first Run.
    DrawBorderAndMarkers(picture.Rows[0]);
    picture.Canvas()->Draw(0, 0, picture.Bmp[0]);
}
