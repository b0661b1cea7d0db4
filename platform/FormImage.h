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

    // Writes the picture into a temporary file beside path that replaces path only once
    // it is complete, so a failed write leaves whatever path held untouched and no
    // temporary file behind. A symbolic link at path stays and its target is written.
    // On failure error says why.
    bool SaveToFile(const std::string& path, std::string& error) const;

private:
    std::unique_ptr<QImage> image_;
};

// Whether a file could be saved at path, found out without creating or changing anything
// there; when not, error says why.
bool CanSaveFile(const std::string& path, std::string& error);
