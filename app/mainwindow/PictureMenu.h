#pragma once

// The picture's menu, beside Run and Stop, every entry of it: "Save Picture..." (Ctrl+S)
// writes what the window shows as an image file, "Load Palette..." (Ctrl+O) recolours the
// picture from a palette file, "Channel..." (Ctrl+K) opens the Channel window, "Display"
// chooses the display and the density's persistence and scale, "Clear" (Ctrl+L) starts the picture
// afresh, and "Restore Defaults" brings back the designed channel, display and colours.
// The right button on the picture, or the Menu key, opens it.

#include "DensityScale.h"
#include "Displays.h"
#include "Menus.h"
#include "PictureLayout.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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
    std::function<void(const TDensityMapping&)> ChooseMapping;
    std::function<void(bool)> ChooseContours;
    // Starts the picture afresh.
    std::function<void()> Clear;
    std::function<void()> RestoreDefaults;
    // Told the file of each palette loaded and shown, and the folder of each picture saved.
    std::function<void(const std::string& path)> PaletteLoaded;
    std::function<void(const std::string& folder)> PictureSavedIn;
};

class TPictureMenu : public TPopupMenu {
public:
    // Owned by form, attached to picture, which shows the eye diagram.
    TPictureMenu(TForm* form, TXImage3* picture, TPictureMenuActions actions);
    static const char* ClassName() { return "TPictureMenu"; }

    // What the two picture items do. Load Palette proposes the file last loaded (the
    // picture's PalFileName), else no name in the folder of the palettes that come with
    // the program.
    void SavePicture();
    void LoadPictureColours();
    // Shows the picture in palette at once, running or stopped.
    void ShowPalette(const TPaletteBytes& palette);
    // Where the save dialog opens until a picture is saved elsewhere; the current folder
    // when empty.
    void SetPictureFolder(const std::filesystem::path& folder) { lastPictureFolder_ = folder; }

    // Checks the radio items of what is chosen.
    void ShowDisplayChosen(TDisplay display);
    void ShowPersistenceChosen(std::optional<double> halfLife);
    void ShowMappingChosen(const TDensityMapping& mapping);
    void ShowContoursChosen(bool on);

    // The palettes that come with the program (PicturePalette.h).
    static std::filesystem::path ShippedPalettes();

private:
    TForm* form_;
    TXImage3* picture_;
    TPictureMenuActions actions_;
    std::vector<TMenuItem*> displayItems_;
    std::vector<TMenuItem*> persistenceItems_;
    std::vector<std::pair<TDensityMapping, TMenuItem*>> mappingItems_;
    TMenuItem* contoursItem_ = nullptr;
    // Where the save dialog opens next: the folder of the last picture saved, the current
    // folder until then.
    std::filesystem::path lastPictureFolder_;
};
