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
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file name stands for when a picture is written to it.
enum class Destination {
    File,    // a regular file, or a name (a dangling link's target included) that does not exist yet
    Special, // a device, a pipe or a socket: written as it stands, never replaced
    Refused, // nothing a picture can be written to
};

Destination DestinationOf(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "no file name given";
        return Destination::Refused;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // A name that does not exist yet is made; a link that leads round in a circle, or
        // a folder that cannot be searched, is an error.
        if (errno == ENOENT)
            return Destination::File;
        error = std::strerror(errno);
        return Destination::Refused;
    }
    if (S_ISREG(status.st_mode))
        return Destination::File;
    if (S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return Destination::Refused;
    }
    return Destination::Special;
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the program;
// while the write runs it is held back for this thread, and one it caused is taken off
// again, so the write just fails with EPIPE.
class HeldBackBrokenPipe {
public:
    HeldBackBrokenPipe()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~HeldBackBrokenPipe()
    {
        if (!wasPending_) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    HeldBackBrokenPipe(const HeldBackBrokenPipe&) = delete;
    HeldBackBrokenPipe& operator=(const HeldBackBrokenPipe&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool wasPending_ = false;
};

// Opens a device or pipe for writing without waiting: a pipe that nobody reads is an
// error here, not a window that hangs until a reader comes.
int OpenSpecial(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int why = errno;
        struct stat status {};
        const bool pipe = stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
        error = why == ENXIO && pipe ? std::string("nothing is reading from it") : std::strerror(why);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Writes the bytes where the name stands, as any tool writing to a device or a pipe does.
bool WriteSpecial(const std::string& path, const QByteArray& bytes, std::string& error)
{
    const int fd = OpenSpecial(path, error);
    if (fd < 0)
        return false;
    const HeldBackBrokenPipe heldBack;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = std::strerror(written < 0 ? errno : EIO);
            close(fd);
            return false;
        }
        data += written;
        left -= written;
    }
    if (close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// Writes a temporary file beside path that replaces it only once complete.
bool WriteFile(const std::string& path, const QByteArray& bytes, std::string& error)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    // errno from the failing write says why; QSaveFile keeps no reason of its own for it.
    errno = 0;
    const qint64 written = file.write(bytes);
    const int writeErrno = errno;
    if (written != bytes.size() || !file.commit()) {
        error = writeErrno != 0 ? std::strerror(writeErrno) : file.errorString().toStdString();
        return false; // an unfinished QSaveFile removes its temporary file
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
    const Destination destination = DestinationOf(path, error);
    if (destination == Destination::Refused)
        return false;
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
    return destination == Destination::File ? WriteFile(path, encoded, error) : WriteSpecial(path, encoded, error);
}

bool CanSaveFile(const std::string& path, std::string& error)
{
    switch (DestinationOf(path, error)) {
    case Destination::Refused:
        return false;
    case Destination::Special:
        // Not opened: a reader waiting on a pipe would take the close for the end.
        if (access(path.c_str(), W_OK) != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    case Destination::File:
        break;
    }
    // Opening makes only the temporary file, which the unfinished QSaveFile removes again.
    QSaveFile probe(QString::fromStdString(path));
    if (!probe.open(QIODevice::WriteOnly)) {
        error = probe.errorString().toStdString();
        return false;
    }
    return true;
}
