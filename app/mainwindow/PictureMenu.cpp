/*
 * Builds the picture's right-click menu. Display, persistence, mapping, contour, clear and restore
 * choices do nothing here but call the actions the form passed in, and the form reports its choice
 * back through the Show…Chosen methods. The radio items are kept in lists in the order they were
 * built, which those methods rely on to find the item to check. Saving a picture and loading a
 * palette run their dialogs here.
 */
#include "PictureMenu.h"

#include "DensityDisplay.h"
#include "Dialogs.h"
#include "FormImage.h"
#include "Forms.h"
#include "NumberText.h"
#include "PictureLayout.h"
#include "PicturePalette.h"
#include "XImage3.h"

#include <memory>
#include <string>

namespace {

std::string PersistenceCaption(std::optional<double> halfLife)
{
    // An empty half-life is the never-fading choice, captioned "Infinite".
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
        // kind is captured by value so each item reports its own row; items are pushed in
        // Displays() order, which ShowDisplayChosen pairs them by.
        TMenuItem* item = display->Add(row.Caption, "", [this, kind = row.Kind](TObject*) { actions_.ChooseDisplay(kind); });
        item->SetRadioItem(true);
        displayItems_.push_back(item);
    }
    Add("Clear", "Ctrl+L", [this](TObject*) { actions_.Clear(); });
    TMenuItem* persistence = display->Add("Density Persistence", "", nullptr);
    // persistenceItems_[i] matches PersistenceChoices[i], as ShowPersistenceChosen assumes.
    for (const std::optional<double> halfLife : PersistenceChoices) {
        TMenuItem* item = persistence->Add(PersistenceCaption(halfLife), "",
                                           [this, halfLife](TObject*) { actions_.ChoosePersistence(halfLife); });
        item->SetRadioItem(true);
        persistenceItems_.push_back(item);
    }
    // The log scale over so many decades, or the linear or gamma one; a log scale of other
    // decades (the snapshot's) checks none of them.
    TMenuItem* scale = display->Add("Density Scale", "", nullptr);
    // Log entries first, one per DecadesChoices value, then Linear and Gamma, whose Decades is not
    // set.
    std::vector<TDensityMapping> mappings;
    for (const double decades : DecadesChoices)
        mappings.push_back({TDensityScaleKind::Log, decades});
    mappings.push_back({TDensityScaleKind::Linear});
    mappings.push_back({TDensityScaleKind::Gamma});
    for (const TDensityMapping& mapping : mappings) {
        const std::string caption = mapping.Kind == TDensityScaleKind::Log
                                        ? "Log, " + ShortestText(mapping.Decades) + " Decades"
                                        : mapping.Kind == TDensityScaleKind::Linear ? "Linear" : "Gamma 1/2.2";
        TMenuItem* item = scale->Add(caption, "", [this, mapping](TObject*) { actions_.ChooseMapping(mapping); });
        item->SetRadioItem(true);
        mappingItems_.push_back({mapping, item});
    }
    contoursItem_ = display->Add("Error-Rate Contours", "",
                                 [this](TObject*) { actions_.ChooseContours(contoursItem_->Checked()); });
    // Starts unchecked; the form then shows its own setting through ShowContoursChosen.
    contoursItem_->SetChecked(false);
    Add("Restore Defaults", "", [this](TObject*) { actions_.RestoreDefaults(); });
    AttachTo(picture);
}

void TPictureMenu::ShowDisplayChosen(TDisplay display)
{
    const auto rows = Displays();
    // Only the matching row's item is set; unlike ShowMappingChosen, no item is unchecked here.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Kind == display)
            displayItems_[i]->SetChecked(true);
}

void TPictureMenu::ShowMappingChosen(const TDensityMapping& mapping)
{
    // Decades only counts for log mappings, so any Linear or Gamma mapping matches its item
    // whatever its Decades.
    for (const auto& [offered, item] : mappingItems_)
        item->SetChecked(offered.Kind == mapping.Kind &&
                         (mapping.Kind != TDensityScaleKind::Log || offered.Decades == mapping.Decades));
}

void TPictureMenu::ShowContoursChosen(bool on)
{
    contoursItem_->SetChecked(on);
}

void TPictureMenu::ShowPersistenceChosen(std::optional<double> halfLife)
{
    // An empty optional equals only the empty choice, the Infinite item, and no item with a value.
    for (std::size_t i = 0; i < persistenceItems_.size(); ++i)
        persistenceItems_[i]->SetChecked(PersistenceChoices[i] == halfLife);
}

void TPictureMenu::SavePicture()
{
    // Taken before the dialog opens: the picture as it was when the user asked for it.
    TFormImage image(form_);
    // Without a Description action the image is saved with an empty description.
    image.SetDescription(actions_.Description ? actions_.Description() : std::string());
    const auto dialog = std::make_unique<TSaveDialog>(form_);
    dialog->Title = "Save Picture";
    dialog->Filter = "PNG images (*.png)|*.png";
    dialog->DefaultExt = "png";
    // Written in the format the name's suffix says, when it is one Qt writes; a name with
    // another suffix is a PNG file and says so.
    dialog->OnlyDefaultExt = true;
    // Every suffix the image writer takes, besides png itself, is accepted too.
    for (const std::string& suffix : PictureSuffixes())
        if (suffix != dialog->DefaultExt)
            dialog->OtherExts.push_back(suffix);
    std::error_code error;
    // With no folder saved yet the current directory is proposed; if that fails, folder is empty
    // and the name proposed is just "eye-diagram.png".
    const std::filesystem::path folder =
        lastPictureFolder_.empty() ? std::filesystem::current_path(error) : lastPictureFolder_;
    dialog->InitialDir = folder.string();
    dialog->FileName = (folder / "eye-diagram.png").string();
    if (!dialog->Execute())
        return;
    std::string why;
    // A failed write throws with its reason, before the folder is remembered.
    if (!image.SaveToFile(dialog->FileName, why))
        throw Exception("The picture could not be saved to " + dialog->FileName + ": " + why);
    // Only a folder that took a picture is proposed again.
    lastPictureFolder_ = std::filesystem::path(dialog->FileName).parent_path();
    if (actions_.PictureSavedIn)
        actions_.PictureSavedIn(lastPictureFolder_.string());
}

std::filesystem::path TPictureMenu::ShippedPalettes()
{
    // The global qualifier calls the free function of the same name, not this member again.
    return ::ShippedPalettes();
}

void TPictureMenu::LoadPictureColours()
{
    // The form hears of a palette only when one was loaded, and is given the path the picture now
    // records.
    if (LoadPaletteInto(*picture_) && actions_.PaletteLoaded)
        actions_.PaletteLoaded(picture_->PalFileName);
}

void TPictureMenu::ShowPalette(const TPaletteBytes& palette)
{
    ShowPaletteIn(*picture_, palette);
}
