#pragma once

// A picture of what a form's client area shows, controls included, taken at one moment
// and written out as a PNG file.

#include "SafeFile.h"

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

    // Writes the picture as PNG, as SaveBytesToFile writes a file. On failure error says
    // why.
    bool SaveToFile(const std::string& path, std::string& error) const;

private:
    std::unique_ptr<QImage> image_;
};


