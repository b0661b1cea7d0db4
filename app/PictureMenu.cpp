#include "PictureMenu.h"

#include "Dialogs.h"
#include "EyeFrame.h"
#include "FormImage.h"
#include "Forms.h"
#include "PictureLayout.h"
#include "XImage3.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

TPictureMenu::TPictureMenu(TForm* form, TXImage3* picture) : TPopupMenu(form), form_(form), picture_(picture)
{
    Add("Save Picture...", "Ctrl+S", [this](TObject*) { SavePicture(); });
    Add("Load Palette...", "Ctrl+O", [this](TObject*) { LoadPictureColours(); });
    AttachTo(picture);
}

void TPictureMenu::SavePicture()
{
    // Taken before the dialog opens: the picture as it was when the user asked for it.
    const TFormImage image(form_);
    const auto dialog = std::make_unique<TSaveDialog>(form_);
    dialog->Title = "Save Picture";
    dialog->Filter = "PNG images (*.png)|*.png";
    dialog->DefaultExt = "png";
    std::error_code error;
    const std::filesystem::path folder =
        lastPictureFolder_.empty() ? std::filesystem::current_path(error) : lastPictureFolder_;
    dialog->InitialDir = folder.string();
    dialog->FileName = (folder / "eye-diagram.png").string();
    if (!dialog->Execute())
        return;
    lastPictureFolder_ = std::filesystem::path(dialog->FileName).parent_path();
    std::string why;
    if (!image.SaveToFile(dialog->FileName, why))
        throw Exception("The picture could not be saved to " + dialog->FileName + ": " + why);
}

void TPictureMenu::LoadPictureColours()
{
    std::uint8_t before[sizeof picture_->Palette];
    std::copy(std::begin(picture_->Palette), std::end(picture_->Palette), before);
    picture_->LoadPalette();
    if (std::equal(std::begin(picture_->Palette), std::end(picture_->Palette), before))
        return; // cancelled, or the same colours again

    for (int index : {0, 1}) {
        picture_->AssignPalette(index);
        // A new palette may move the pixel block; its row table is made again.
        picture_->ResizeBmp(index, PictureWidth, PictureHeight);
    }
    // Shown at once, stopped or not. The border and markers are drawn again because the
    // fade after the last frame shown has taken them down a step.
    DrawBorderAndMarkers(picture_->Rows[0]);
    picture_->Canvas()->Draw(0, 0, picture_->Bmp[0]);
}
