#include "PictureMenu.h"

#include "DensityDisplay.h"
#include "Dialogs.h"
#include "EyeFrame.h"
#include "FormImage.h"
#include "Forms.h"
#include "NumberText.h"
#include "PictureLayout.h"
#include "XImage3.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string PersistenceCaption(std::optional<double> halfLife)
{
    return halfLife ? ShortestText(*halfLife) + " s" : "Infinite";
}

} // namespace

TPictureMenu::TPictureMenu(TForm* form, TXImage3* picture, TPictureMenuActions actions)
    : TPopupMenu(form), form_(form), picture_(picture), actions_(std::move(actions))
{
    Add("Save Picture...", "Ctrl+S", [this](TObject*) { SavePicture(); });
    Add("Load Palette...", "Ctrl+O", [this](TObject*) { LoadPictureColours(); });
    Add("Channel...", "Ctrl+K", [this](TObject*) { actions_.ShowChannelWindow(); });
    TMenuItem* display = Add("Display", "", nullptr);
    for (const TDisplayRow& row : Displays()) {
        TMenuItem* item = display->Add(row.Caption, "", [this, kind = row.Kind](TObject*) { actions_.ChooseDisplay(kind); });
        item->SetRadioItem(true);
        displayItems_.push_back(item);
    }
    Add("Clear", "Ctrl+L", [this](TObject*) { actions_.Clear(); });
    TMenuItem* persistence = display->Add("Density Persistence", "", nullptr);
    for (const std::optional<double> halfLife : PersistenceChoices) {
        TMenuItem* item = persistence->Add(PersistenceCaption(halfLife), "",
                                           [this, halfLife](TObject*) { actions_.ChoosePersistence(halfLife); });
        item->SetRadioItem(true);
        persistenceItems_.push_back(item);
    }
    Add("Restore Defaults", "", [this](TObject*) { actions_.RestoreDefaults(); });
    AttachTo(picture);
}

void TPictureMenu::ShowDisplayChosen(TDisplay display)
{
    const auto rows = Displays();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Kind == display)
            displayItems_[i]->SetChecked(true);
}

void TPictureMenu::ShowPersistenceChosen(std::optional<double> halfLife)
{
    for (std::size_t i = 0; i < persistenceItems_.size(); ++i)
        persistenceItems_[i]->SetChecked(PersistenceChoices[i] == halfLife);
}

void TPictureMenu::SavePicture()
{
    // Taken before the dialog opens: the picture as it was when the user asked for it.
    TFormImage image(form_);
    image.SetDescription(actions_.Description ? actions_.Description() : std::string());
    const auto dialog = std::make_unique<TSaveDialog>(form_);
    dialog->Title = "Save Picture";
    dialog->Filter = "PNG images (*.png)|*.png";
    dialog->DefaultExt = "png";
    // Written in the format the name's suffix says, when it is one Qt writes; a name with
    // another suffix is a PNG file and says so.
    dialog->OnlyDefaultExt = true;
    for (const std::string& suffix : PictureSuffixes())
        if (suffix != dialog->DefaultExt)
            dialog->OtherExts.push_back(suffix);
    std::error_code error;
    const std::filesystem::path folder =
        lastPictureFolder_.empty() ? std::filesystem::current_path(error) : lastPictureFolder_;
    dialog->InitialDir = folder.string();
    dialog->FileName = (folder / "eye-diagram.png").string();
    if (!dialog->Execute())
        return;
    std::string why;
    if (!image.SaveToFile(dialog->FileName, why))
        throw Exception("The picture could not be saved to " + dialog->FileName + ": " + why);
    // Only a folder that took a picture is proposed again.
    lastPictureFolder_ = std::filesystem::path(dialog->FileName).parent_path();
    if (actions_.PictureSavedIn)
        actions_.PictureSavedIn(lastPictureFolder_.string());
}

std::filesystem::path TPictureMenu::ShippedPalettes()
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

void TPictureMenu::LoadPictureColours()
{
    // No palette loaded yet: a folder and no name, which ends in a separator.
    std::string& proposed = picture_->PalFileName;
    if (proposed.empty() || proposed.back() == '/') {
        std::error_code error;
        const std::filesystem::path shipped = ShippedPalettes();
        const std::filesystem::path folder = shipped.empty() ? std::filesystem::current_path(error) : shipped;
        proposed = folder.empty() ? std::string() : (folder / "").string();
    }
    std::uint8_t before[sizeof picture_->Palette];
    std::copy(std::begin(picture_->Palette), std::end(picture_->Palette), before);
    if (!picture_->LoadPalette())
        return; // cancelled
    const bool sameColours = std::equal(std::begin(picture_->Palette), std::end(picture_->Palette), before);

    // Anything but a whole palette file leaves the colours as they were and says why: a
    // few bytes would otherwise turn the background white, a large file paint at random.
    if (!picture_->PalFileError.empty()) {
        std::copy(std::begin(before), std::end(before), picture_->Palette);
        throw Exception(picture_->PalFileError);
    }
    if (actions_.PaletteLoaded)
        actions_.PaletteLoaded(picture_->PalFileName);
    if (!sameColours)
        ShowPictureColours();
}

void TPictureMenu::ShowPalette(const TPaletteBytes& palette)
{
    std::copy(palette.begin(), palette.end(), std::begin(picture_->Palette));
    ShowPictureColours();
}

void TPictureMenu::ShowPictureColours()
{
    for (int index : {0, 1}) {
        picture_->AssignPalette(index);
        // A new palette may move the pixel block; its row table is made again.
        picture_->ResizeBmp(index, PictureWidth, PictureHeight);
    }
    // Shown at once, stopped or not: bitmap 0 holds the picture shown. The border and
    // markers are drawn again for a picture that has none yet, before the first Run.
    DrawBorderAndMarkers(picture_->Rows[0]);
    picture_->Canvas()->Draw(0, 0, picture_->Bmp[0]);
}
