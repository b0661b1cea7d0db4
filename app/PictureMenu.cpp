#include "PictureMenu.h"

#include "Dialogs.h"
#include "FormImage.h"
#include "MainForm.h"
#include "Menus.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Where the save dialog opens next: the folder of the last picture saved, the current
// folder until then.
std::filesystem::path lastPictureFolder;

} // namespace

void AddPictureMenu(TForm1* form)
{
    auto* menu = new TPopupMenu(form);
    menu->Add("Save Picture...", "Ctrl+S", [](TObject*) { SavePicture(); });
    menu->Add("Load Palette...", "Ctrl+O", [](TObject*) { LoadPictureColours(); });
    menu->AttachTo(form->xmg);
}

void SavePicture()
{
    // Taken before the dialog opens: the picture as it was when the user asked for it.
    const TFormImage picture(Form1);
    const auto dialog = std::make_unique<TSaveDialog>(Form1);
    dialog->Title = "Save Picture";
    dialog->Filter = "PNG images (*.png)|*.png";
    dialog->DefaultExt = "png";
    std::error_code error;
    const std::filesystem::path folder =
        lastPictureFolder.empty() ? std::filesystem::current_path(error) : lastPictureFolder;
    dialog->InitialDir = folder.string();
    dialog->FileName = (folder / "eye-diagram.png").string();
    if (!dialog->Execute())
        return;
    lastPictureFolder = std::filesystem::path(dialog->FileName).parent_path();
    std::string why;
    if (!picture.SaveToFile(dialog->FileName, why))
        throw Exception("The picture could not be saved to " + dialog->FileName + ": " + why);
}

void LoadPictureColours()
{
    TXImage3* picture = Form1->xmg;
    std::uint8_t before[sizeof picture->Palette];
    std::copy(std::begin(picture->Palette), std::end(picture->Palette), before);
    picture->LoadPalette();
    if (std::equal(std::begin(picture->Palette), std::end(picture->Palette), before))
        return; // cancelled, or the same colours again

    for (int index : {0, 1}) {
        picture->AssignPalette(index);
        // A new palette may move the pixel block; its row table is made again.
        picture->ResizeBmp(index, 500, 400);
    }
    // Shown at once, stopped or not. The border and markers are drawn again because the
    // fade after the last frame shown has taken them down a step.
    DrawBorderAndMarkers(picture->Rows[0]);
    picture->Canvas()->Draw(0, 0, picture->Bmp[0]);
}
