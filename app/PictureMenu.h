#pragma once

// The picture's menu, beside Run and Stop: "Save Picture..." (Ctrl+S) writes what the
// window shows as a PNG file, "Load Palette..." (Ctrl+O) recolours the picture from a
// palette file. The right button on the picture, or the Menu key, opens it.

#include "Menus.h"

#include <filesystem>
#include <functional>
#include <string>

class TForm;
class TXImage3;

class TPictureMenu : public TPopupMenu {
public:
    // Owned by form, attached to picture, which shows the eye diagram.
    TPictureMenu(TForm* form, TXImage3* picture);
    static const char* ClassName() { return "TPictureMenu"; }

    // What a saved picture says of how it was made.
    std::function<std::string()> Description;

    // What the two items do.
    void SavePicture();
    void LoadPictureColours();

    // The palettes that come with the program: installed beside it, or the source tree's
    // when it runs from its build folder (which leaves a note beside it saying where they
    // are); empty when neither is there.
    static std::filesystem::path ShippedPalettes();

private:
    TForm* form_;
    TXImage3* picture_;
    // Where the save dialog opens next: the folder of the last picture saved, the current
    // folder until then.
    std::filesystem::path lastPictureFolder_;
    // Whether a palette file was chosen yet; until then the dialog opens on the shipped ones.
    bool paletteChosen_ = false;
};
