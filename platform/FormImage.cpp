/*
 * Captures a form's widget, child controls included, as an RGB32 QImage at construction, then
 * encodes it in memory with QImageWriter and hands the bytes to SaveBytesToFile or WriteAllTo.
 * SaveToFile picks the format from the path's lower-case suffix when Qt has a writer for it, and
 * falls back to PNG otherwise. PictureFileName applies the same suffix test, so a name it returns
 * and what SaveToFile writes under that name agree.
 */
#include "FormImage.h"

#include "Forms.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace {

// The suffix of the last part of path, in lower case; empty when it has none.
std::string SuffixOf(const std::string& path)
{
    // extension() keeps the leading dot: "shot.JPG" gives ".JPG", then "jpg".
    std::string suffix = std::filesystem::path(path).extension().string();
    if (!suffix.empty())
        suffix.erase(0, 1);
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix;
}

// Whether Qt writes pictures in the format suffix names.
bool IsPictureSuffix(const std::string& suffix)
{
    // Qt's writer list is fetched again on each call.
    const std::vector<std::string> known = PictureSuffixes();
    return std::find(known.begin(), known.end(), suffix) != known.end();
}

std::string_view BytesOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Encoded in memory, so that a file sees one plain write whose failure (a full disk, a size
// limit) comes back with the system's own reason.
bool Encode(const QImage& image, const std::string& format, QByteArray& encoded, std::string& error)
{
    QBuffer buffer(&encoded);
    // Whatever the writer produces lands in encoded, the buffer's backing array.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(format));
    if (!writer.write(image)) {
        error = writer.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

TFormImage::TFormImage(TForm* form)
    : image_(std::make_unique<QImage>(form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32)))
{
}

TFormImage::~TFormImage() = default;
TFormImage::TFormImage(TFormImage&&) noexcept = default;
TFormImage& TFormImage::operator=(TFormImage&&) noexcept = default;

int TFormImage::Width() const
{
    return image_->width();
}

int TFormImage::Height() const
{
    return image_->height();
}

void TFormImage::SetDescription(const std::string& description)
{
    image_->setText("Description", QString::fromStdString(description));
}

bool TFormImage::SaveToFile(const std::string& path, std::string& error) const
{
    const std::string suffix = SuffixOf(path);
    QByteArray encoded;
    // "shot.JPG" is written as JPEG; "shot.txt" gets PNG bytes under that same name.
    if (!Encode(*image_, IsPictureSuffix(suffix) ? suffix : "png", encoded, error))
        return false;
    return SaveBytesToFile(path, BytesOf(encoded), error);
}

bool TFormImage::WriteTo(int fd, std::string& error) const
{
    QByteArray encoded;
    // No name to choose a format by, so PNG is the only choice.
    if (!Encode(*image_, "png", encoded, error))
        return false;
    return WriteAllTo(fd, BytesOf(encoded), error);
}

std::vector<std::string> PictureSuffixes()
{
    std::vector<std::string> suffixes;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        suffixes.push_back(format.toLower().toStdString());
    return suffixes;
}

std::string PictureFileName(const std::string& path)
{
    const std::string suffix = SuffixOf(path);
    // "notes" is returned unchanged and saved as PNG; "notes.txt" becomes "notes.txt.png".
    if (suffix.empty() || IsPictureSuffix(suffix))
        return path;
    return path + ".png";
}
