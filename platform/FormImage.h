#pragma once

// A picture of what a form's client area shows, controls included, taken at one moment
// and written out as an image file: PNG, or another format Qt writes, by the name's suffix.

#include <memory>
#include <string>
#include <vector>

class QImage;
class TForm;

class TFormImage {
public:
    explicit TFormImage(TForm* form);
    ~TFormImage();
    TFormImage(TFormImage&&) noexcept;
    TFormImage& operator=(TFormImage&&) noexcept;

    int Width() const;
    int Height() const;

    // What the picture shows, in words: saved as the PNG's "Description" text.
    void SetDescription(const std::string& description);

    // Writes the picture in the format its suffix names when Qt writes that format (see
    // PictureSuffixes), else as PNG. What the name holds is opened once, without following a
    // link, and what was opened decides. A regular file (or a name not yet taken) is
    // written as a temporary file beside it that takes its place only once complete, and
    // only if the name still holds the file that was opened; a failed write leaves whatever
    // was there untouched and no temporary file behind. A replaced file keeps its owner,
    // group and permissions (less set-user and set-group bits). A device or a pipe is
    // written as it stands and never replaced. A symbolic link stays and its target is
    // written, unless another user made it in a sticky folder anyone may write to (as
    // /tmp), where it could have been planted: that is refused, as the kernel's rule for
    // such folders has it. A folder, a link that leads round in a circle and an empty name
    // are refused. On failure error says why.
    bool SaveToFile(const std::string& path, std::string& error) const;
    // Writes the picture as PNG to the open file fd as it stands (standard output, say),
    // all of it or, on failure, with error saying why.
    bool WriteTo(int fd, std::string& error) const;

private:
    std::unique_ptr<QImage> image_;
};

// Whether a file could be saved at path, by the same rules, found out without creating,
// changing or opening for writing anything there; when not, error says why.
bool CanSaveFile(const std::string& path, std::string& error);

// The suffixes, in lower case, of the image formats a picture can be written in: those Qt
// has a writer for, "png", "jpg" and "bmp" among them.
std::vector<std::string> PictureSuffixes();
// The name a picture meant for path is written under: path itself when its suffix is one of
// PictureSuffixes (in any case) or it has none, else path with ".png" added, so that what
// the name says and what the file holds agree.
std::string PictureFileName(const std::string& path);
