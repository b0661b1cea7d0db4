#pragma once

// The picture's menu, beside Run and Stop, every entry of it: "Save Picture..." (Ctrl+S)
// writes what the window shows as a PNG file, "Load Palette..." (Ctrl+O) recolours the
// picture from a palette file, "Channel..." (Ctrl+K) opens the Channel window, "Display"
// chooses the display and the density's persistence, and "Clear" (Ctrl+L) starts the
// picture afresh. The right button on the picture, or the Menu key, opens it.

#include "Displays.h"
#include "Menus.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TForm;
class TXImage3;

// What the entries that concern the rest of the window do.
struct TPictureMenuActions {
    // What a saved picture says of how it was made.
    std::function<std::string()> Description;
    std::function<void()> ShowChannelWindow;
    std::function<void(TDisplay)> ChooseDisplay;
    std::function<void(std::optional<double>)> ChoosePersistence;
    // Starts the picture afresh.
    std::function<void()> Clear;
};

class TPictureMenu : public TPopupMenu {
public:
    // Owned by form, attached to picture, which shows the eye diagram.
    TPictureMenu(TForm* form, TXImage3* picture, TPictureMenuActions actions);
    static const char* ClassName() { return "TPictureMenu"; }

    // What the two picture items do.
    void SavePicture();
    void LoadPictureColours();

    // Checks the radio items of what is chosen.
    void ShowDisplayChosen(TDisplay display);
    void ShowPersistenceChosen(std::optional<double> halfLife);

    // The palettes that come with the program: installed beside it, or the source tree's
    // when it runs from its build folder (which leaves a note beside it saying where they
    // are); empty when neither is there.
    static std::filesystem::path ShippedPalettes();

private:
    TForm* form_;
    TXImage3* picture_;
    TPictureMenuActions actions_;
    std::vector<TMenuItem*> displayItems_;
    std::vector<TMenuItem*> persistenceItems_;
    // Where the save dialog opens next: the folder of the last picture saved, the current
    // folder until then.
    std::filesystem::path lastPictureFolder_;
    // Whether a palette file was chosen yet; until then the dialog opens on the shipped ones.
    bool paletteChosen_ = false;
};
