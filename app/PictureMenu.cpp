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
    dialog->OnlyDefaultExt = true; // the picture is written as PNG whatever the name says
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
    if (!paletteChosen_) {
        const std::filesystem::path shipped = ShippedPalettes();
        if (!shipped.empty())
            picture_->PalFileName = (shipped / std::filesystem::path(picture_->PalFileName).filename()).string();
    }
    std::uint8_t before[sizeof picture_->Palette];
    std::copy(std::begin(picture_->Palette), std::end(picture_->Palette), before);
    if (!picture_->LoadPalette())
        return; // cancelled
    paletteChosen_ = true;
    const bool sameColours = std::equal(std::begin(picture_->Palette), std::end(picture_->Palette), before);

    // Anything but a whole palette file leaves the colours as they were and says why: a
    // few bytes would otherwise turn the background white, a large file paint at random.
    if (!picture_->PalFileError.empty()) {
        std::copy(std::begin(before), std::end(before), picture_->Palette);
        throw Exception(picture_->PalFileError);
    }
    if (sameColours)
        return;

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
