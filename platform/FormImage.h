#pragma once

// A picture of what a form's client area shows, controls included, taken at one moment
// and written out as an image file: PNG, or another format Qt writes, by the name's suffix.

#include "SafeFile.h"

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

    // Writes the picture, as SaveBytesToFile writes a file, in the format its suffix names
    // when Qt writes that format (see PictureSuffixes), else as PNG. On failure error says
    // why.
    bool SaveToFile(const std::string& path, std::string& error) const;
    // Writes the picture as PNG to the open file fd as it stands (standard output, say),
    // all of it or, on failure, with error saying why.
    bool WriteTo(int fd, std::string& error) const;

private:
    std::unique_ptr<QImage> image_;
};

// The suffixes, in lower case, of the image formats a picture can be written in: those Qt
// has a writer for, "png", "jpg" and "bmp" among them.
std::vector<std::string> PictureSuffixes();
// The name a picture meant for path is written under: path itself when its suffix is one of
// PictureSuffixes (in any case) or it has none, else path with ".png" added, so that what
// the name says and what the file holds agree.
std::string PictureFileName(const std::string& path);
