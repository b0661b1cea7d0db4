#pragma once

// A picture of what a form's client area shows, controls included, taken at one moment
// and written out as a PNG file.

#include <memory>
#include <string>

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

    // Writes the picture as PNG. A regular file (or a name not yet taken) is written as a
    // temporary file beside it that replaces it only once complete, so a failed write
    // leaves whatever was there untouched and no temporary file behind. A symbolic link
    // stays and its target is written. A device, pipe or socket is written as it stands
    // and never replaced; a folder, a link that leads round in a circle and an empty name
    // are refused. On failure error says why.
    bool SaveToFile(const std::string& path, std::string& error) const;

private:
    std::unique_ptr<QImage> image_;
};

// Whether a file could be saved at path, found out without creating or changing anything
// there; when not, error says why.
bool CanSaveFile(const std::string& path, std::string& error);
