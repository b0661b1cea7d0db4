#include "XImage3.h"

#include "Dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int PlaceholderRows = 8;
constexpr WORD PaletteVersion = 0x0300;
constexpr int PaletteFileSize = 1024;

// 1073741824 as "1,073,741,824".
std::string Grouped(std::uintmax_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

// Only a regular file is read, and one that is not is never opened: a device may act on an
// open alone, a pipe could block the program or never end. The size is taken from the open
// file that is read, so that a name changed meanwhile cannot have one file measured and
// another read.
std::string ReadPaletteFile(const std::string& path, std::uint8_t* palette)
{
    const std::string notAFile = path + " is not a file; a palette file holds 1,024 bytes.";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return path + " cannot be opened: " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return notAFile;
    // Opened without waiting, so that a name swapped for a pipe after the look cannot block
    // either; looked at again, open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return path + " cannot be opened: " + std::strerror(errno);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int why = errno;
        close(fd);
        return S_ISREG(status.st_mode) ? path + " cannot be opened: " + std::strerror(why) : notAFile;
    }
    std::uint8_t bytes[PaletteFileSize];
    std::size_t count = 0;
    int readErrno = 0;
    // A short read is not the end of the file; a failed one ends what is taken.
    while (count < sizeof bytes) {
        const ssize_t got = read(fd, bytes + count, sizeof bytes - count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readErrno = errno;
        if (got <= 0)
            break;
        count += static_cast<std::size_t>(got);
    }
    close(fd);
    std::copy_n(bytes, count, palette);
    if (readErrno != 0)
        return path + " cannot be read: " + std::strerror(readErrno);
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size == PaletteFileSize)
        return {};
    return path + " holds " + Grouped(size) + (size == 1 ? " byte" : " bytes") + "; a palette file holds 1,024.";
}

TXImage3::TXImage3(TComponent* AOwner) : TXImage3(AOwner, 3) {}

TXImage3::TXImage3(TComponent* AOwner, std::int32_t count) : TImage(AOwner)
{
    if (count < 0)
        throw Exception("Invalid bitmap count " + std::to_string(count));
    try {
        Build(count);
    } catch (...) {
        Release();
        throw;
    }
}

void TXImage3::Build(std::int32_t count)
{
    BmpCount = count;
    // Zeroed arrays, so that a construction that fails half way releases only what exists.
    Bmp = new TBitmap*[count]();
    LogPal = new LOGPALETTE*[count]();
    Rows = new RowTable[count]();
    for (std::int32_t i = 0; i < count; ++i) {
        Bmp[i] = new TBitmap;
        Bmp[i]->SetPixelFormat(pf8bit);
        Rows[i] = new PixelRow[PlaceholderRows]();
        // Cleared entries: a bitmap is black until its first AssignPalette.
        LogPal[i] = new LOGPALETTE{};
        LogPal[i]->palVersion = PaletteVersion;
        LogPal[i]->palNumEntries = 256;
        Bmp[i]->SetPalette(CreatePalette(LogPal[i]));
    }
}

TXImage3::~TXImage3()
{
    Release();
}

void TXImage3::Release()
{
    for (std::int32_t i = 0; i < BmpCount; ++i) {
        if (Bmp && Bmp[i]) {
            delete Bmp[i]; // the bitmap deletes its palette
            Bmp[i] = nullptr;
        }
        if (Rows) {
            delete[] Rows[i];
            Rows[i] = nullptr;
        }
        if (LogPal) {
            delete LogPal[i];
            LogPal[i] = nullptr;
        }
    }
    delete[] Bmp;
    Bmp = nullptr;
    delete[] LogPal;
    LogPal = nullptr;
    delete[] Rows;
    Rows = nullptr;
}

void TXImage3::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= BmpCount)
        throw Exception("Bitmap index " + std::to_string(index) + " out of range");
}

void TXImage3::ResizeBmp(std::int32_t index, std::int32_t width, std::int32_t height)
{
    CheckIndex(index);
    if (width < 0 || height < 0)
        throw Exception("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    // Rounded in 64 bits, so that a width or height near the limit is refused here
    // rather than wrapping around.
    const auto roundedWidth = (std::int64_t{width} + 7) & ~std::int64_t{7};
    const auto roundedHeight = (std::int64_t{height} + 1) & ~std::int64_t{1};
    if (roundedWidth > INT32_MAX || roundedHeight > INT32_MAX)
        throw Exception("Bitmap size out of range");
    // Whatever can fail happens before the bitmap or its table change: a size the bitmap
    // refuses, or memory for either, leaves the pixels and the row table as they were.
    TBitmap* bitmap = Bmp[index];
    auto table = std::make_unique<PixelRow[]>(static_cast<std::size_t>(std::max<std::int64_t>(roundedHeight, 0)));
    bitmap->SetSize(static_cast<int>(roundedWidth), static_cast<int>(roundedHeight));
    const int rows = bitmap->Height();
    // Scan line 0 is the top row; the table counts from the bottom.
    for (int k = 0; k < rows; ++k)
        table[k] = bitmap->ScanLine(rows - 1 - k);
    delete[] Rows[index];
    Rows[index] = table.release();
}

void TXImage3::AssignPalette(std::int32_t index)
{
    CheckIndex(index);
    LOGPALETTE& logPalette = *LogPal[index];
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY& entry = logPalette.palPalEntry[i];
        entry.peRed = Palette[4 * i];
        entry.peGreen = Palette[4 * i + 1];
        entry.peBlue = Palette[4 * i + 2];
        entry.peFlags = 0;
    }
    Bmp[index]->SetPalette(CreatePalette(&logPalette));
}

void TXImage3::SetFontAngle(TCanvas* canvas, std::int32_t angle)
{
    LOGFONTA logFont{};
    GetObjectA(canvas->Font()->Handle(), sizeof logFont, &logFont);
    logFont.lfEscapement = angle;
    logFont.lfOrientation = angle;
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    canvas->Font()->SetHandle(CreateFontIndirectA(&logFont));
}

bool TXImage3::LoadPalette()
{
    const std::unique_ptr<TOpenDialog> dialog = std::make_unique<TOpenDialog>(this);
    dialog->Title = "Open Palette File";
    dialog->Filter = "Palette files (*.pal)|*.PAL";
    dialog->FileName = PalFileName.empty() ? "color1.pal" : PalFileName;
    if (!dialog->Execute())
        return false;
    PalFileName = dialog->FileName;
    PalFileError = ReadPaletteFile(PalFileName, Palette);
    return true;
}

void Register()
{
    RegisterComponents("Samples", {ClassOf<TXImage3>()});
}
