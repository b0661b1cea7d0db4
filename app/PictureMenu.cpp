#include "PictureMenu.h"

#include "Dialogs.h"
#include "EyeFrame.h"
#include "FormImage.h"
#include "Forms.h"
#include "PictureLayout.h"
#include "XImage3.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TPictureMenu::TPictureMenu(TForm* form, TXImage3* picture) : TPopupMenu(form), form_(form), picture_(picture)
{
    Add("Save Picture...", "Ctrl+S", [this](TObject*) { SavePicture(); });
    Add("Load Palette...", "Ctrl+O", [this](TObject*) { LoadPictureColours(); });
    AttachTo(picture);
}

void TPictureMenu::SavePicture()
{
    // Taken before the dialog opens: the picture as it was when the user asked for it.
    TFormImage image(form_);
    image.SetDescription(Description ? Description() : std::string());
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
    std::error_code error;
    if (Application) {
        const std::filesystem::path installed =
            std::filesystem::path(Application->ExeName()).parent_path() / EYEDIAGRAM_PALETTES_FROM_BINDIR;
        if (std::filesystem::is_directory(installed, error))
            return installed.lexically_normal();
    }
    if (std::filesystem::is_directory(EYEDIAGRAM_SOURCE_PALETTES, error))
        return EYEDIAGRAM_SOURCE_PALETTES;
    return {};
}

namespace {

// Why a file that was chosen as a palette is none, or empty when it is one. The file is
// opened without waiting, so that a pipe cannot hold the window up.
std::string PaletteFileProblem(const std::string& path)
{
    constexpr std::uintmax_t PaletteFileSize = 1024;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return path + " cannot be opened: " + std::strerror(errno);
    struct stat status {};
    const bool known = fstat(fd, &status) == 0;
    const int statErrno = errno;
    close(fd);
    if (!known)
        return path + " cannot be opened: " + std::strerror(statErrno);
    if (!S_ISREG(status.st_mode))
        return path + " is not a file; a palette file holds 1,024 bytes.";
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size == PaletteFileSize)
        return {};
    const std::string digits = std::to_string(size);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return path + " holds " + grouped + (size == 1 ? " byte" : " bytes") + "; a palette file holds 1,024.";
}

} // namespace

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
    if (const std::string problem = PaletteFileProblem(picture_->PalFileName); !problem.empty()) {
        std::copy(std::begin(before), std::end(before), picture_->Palette);
        throw Exception(problem);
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
