#include "FormImage.h"

#include "Forms.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

#include <cerrno>
#include <cstring>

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
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    // errno from the failing write says why; QSaveFile keeps no reason of its own for it.
    errno = 0;
    const qint64 written = file.write(encoded);
    const int writeErrno = errno;
    if (written != encoded.size() || !file.commit()) {
        error = writeErrno != 0 ? std::strerror(writeErrno) : file.errorString().toStdString();
        return false; // an unfinished QSaveFile removes its temporary file
    }
    return true;
}

bool CanSaveFile(const std::string& path, std::string& error)
{
    // Opening makes only the temporary file, which the unfinished QSaveFile removes again.
    QSaveFile probe(QString::fromStdString(path));
    if (!probe.open(QIODevice::WriteOnly)) {
        error = probe.errorString().toStdString();
        return false;
    }
    return true;
}
