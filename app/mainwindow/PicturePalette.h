#pragma once

// The picture's colours: the palette files that come with the program, a palette file
// loaded into the picture (or nothing changed when it is not a whole one), and the picture
// shown in a palette at once, running or stopped.

#include "PictureLayout.h"

#include <filesystem>

class TXImage3;

// The palettes that come with the program: installed beside it, or the source tree's when
// it runs from its build folder (which leaves a note beside it saying where they are);
// empty when neither is there.
std::filesystem::path ShippedPalettes();

// Asks for a palette file, proposing the picture's last one (PalFileName), else no name in
// the folder of the shipped palettes, and shows the picture in it. Returns false when the
// user cancels. Anything but a whole palette file leaves the colours as they were and
// throws an Exception saying why.
bool LoadPaletteInto(TXImage3& picture);

// Shows the picture in palette at once.
void ShowPaletteIn(TXImage3& picture, const TPaletteBytes& palette);

// Shows the picture in the colours its Palette holds, border and crosses drawn again.
void RecolourPicture(TXImage3& picture);
