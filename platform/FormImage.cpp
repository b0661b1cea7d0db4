#include "FormImage.h"

#include "Forms.h"
#include "SafeFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

#include <string_view>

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
    // Encoded in memory first, so that the file sees one plain write whose failure (a
    // full disk, a size limit) comes back with the system's own reason.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(*image_)) {
        error = writer.errorString().toStdString();
        return false;
    }
    return SaveBytesToFile(path, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())), error);
}
