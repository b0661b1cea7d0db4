#include "Graphics.h"

#include "PaletteConversion.h"
#include "VectorState.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

TColor ColorFromIdent(const std::string& name)
{
    if (name == "clBlack")
        return clBlack;
    if (name == "clWhite")
        return clWhite;
    if (name == "clBtnFace")
        return clBtnFace;
    if (name == "clWindowText")
        return clWindowText;
    throw Exception("Unknown colour " + name);
}

std::uint32_t ColorToArgb(TColor color)
{
    const auto value = static_cast<std::uint32_t>(color);
    if (value == static_cast<std::uint32_t>(clBtnFace))
        return 0xFFF0F0F0u;
    if (value == static_cast<std::uint32_t>(clWindowText))
        return 0xFF000000u;
    const std::uint32_t red = value & 0xFF;
    const std::uint32_t green = (value >> 8) & 0xFF;
    const std::uint32_t blue = (value >> 16) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

namespace {

LOGFONTA DefaultLogFont()
{
    LOGFONTA logFont{};
    logFont.lfHeight = -11;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(logFont.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    return logFont;
}

HFONT DefaultFont()
{
    const LOGFONTA logFont = DefaultLogFont();
    return CreateFontIndirectA(&logFont);
}

// Faces that forms name but a Linux desktop rarely has, each with an installed face of
// the same metrics. Qt's own fallback would be whatever sans face comes first, whose
// wider figures do not fit the layouts the forms were made with.
QString InstalledFace(const QString& face)
{
    struct Substitute {
        const char* face;
        const char* metricTwin;
    };
    static constexpr Substitute Substitutes[] = {
        {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
    };
    // Asking the font database takes milliseconds each time, and the scale is written
    // on every Run: each face is looked up once.
    static std::map<QString, QString> chosen;
    auto known = chosen.find(face);
    if (known != chosen.end())
        return known->second;
    QString installed = face;
    for (const Substitute& substitute : Substitutes)
        if (face.compare(QLatin1String(substitute.face), Qt::CaseInsensitive) == 0 &&
            !QFontDatabase::hasFamily(face) && QFontDatabase::hasFamily(substitute.metricTwin))
            installed = substitute.metricTwin;
    chosen.emplace(face, installed);
    return installed;
}

} // namespace

TFont::TFont() : handle_(DefaultFont()) {}

TFont::~TFont()
{
    DeleteObject(handle_);
}

void TFont::SetHandle(HFONT handle)
{
    if (handle == handle_)
        return;
    // A font always has a handle: taking none means going back to the default.
    if (!handle)
        handle = DefaultFont();
    DeleteObject(handle_);
    handle_ = handle;
    Changed();
}

void TFont::Edit(const std::function<void(LOGFONTA&)>& change)
{
    LOGFONTA logFont = Record();
    change(logFont);
    SetHandle(CreateFontIndirectA(&logFont));
}

LOGFONTA TFont::Record() const
{
    LOGFONTA logFont{};
    GetObjectA(handle_, sizeof logFont, &logFont);
    return logFont;
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

std::string TFont::Name() const
{
    return Record().lfFaceName;
}

void TFont::SetName(const std::string& name)
{
    Edit([&](LOGFONTA& logFont) {
        std::memset(logFont.lfFaceName, 0, LF_FACESIZE);
        std::strncpy(logFont.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    });
}

int TFont::Height() const
{
    return Record().lfHeight;
}

void TFont::SetHeight(int height)
{
    Edit([&](LOGFONTA& logFont) { logFont.lfHeight = height; });
}

BYTE TFont::Charset() const
{
    return Record().lfCharSet;
}

void TFont::SetCharset(BYTE charset)
{
    Edit([&](LOGFONTA& logFont) { logFont.lfCharSet = charset; });
}

TFontStyles TFont::Style() const
{
    const LOGFONTA f = Record();
    return (f.lfWeight >= FW_BOLD ? fsBold : 0u) | (f.lfItalic ? fsItalic : 0u) |
           (f.lfUnderline ? fsUnderline : 0u) | (f.lfStrikeOut ? fsStrikeOut : 0u);
}

void TFont::SetStyle(TFontStyles style)
{
    Edit([&](LOGFONTA& logFont) {
        logFont.lfWeight = (style & fsBold) ? FW_BOLD : FW_NORMAL;
        logFont.lfItalic = (style & fsItalic) ? 1 : 0;
        logFont.lfUnderline = (style & fsUnderline) ? 1 : 0;
        logFont.lfStrikeOut = (style & fsStrikeOut) ? 1 : 0;
    });
}

void TFont::SetColor(TColor color)
{
    color_ = color;
    Changed();
}

void TFont::Assign(const TFont& source)
{
    color_ = source.color_;
    const LOGFONTA record = source.Record();
    SetHandle(CreateFontIndirectA(&record));
}

int TFont::Escapement() const
{
    return Record().lfEscapement;
}

QFont TFont::ToQFont() const
{
    const LOGFONTA f = Record();
    QFont font(InstalledFace(QString::fromLatin1(f.lfFaceName)));
    font.setStyleHint(QFont::SansSerif);
    // A negative height is the character height without internal leading, which is what
    // a pixel size means here; a positive one is the whole cell.
    if (f.lfHeight < 0)
        font.setPixelSize(-f.lfHeight);
    else if (f.lfHeight > 0)
        font.setPixelSize(std::max(1, f.lfHeight * 4 / 5));
    font.setBold(f.lfWeight >= FW_BOLD);
    font.setItalic(f.lfItalic != 0);
    font.setUnderline(f.lfUnderline != 0);
    font.setStrikeOut(f.lfStrikeOut != 0);
    return font;
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // A copy: an observer may remove itself, or another, while it is told.
    for (TBitmapObserver* observer : std::vector<TBitmapObserver*>(observers_))
        observer->BitmapGoing(*this);
    if (palette_)
        DeleteObject(palette_);
}

void TBitmap::AddObserver(TBitmapObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TBitmap::RemoveObserver(TBitmapObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TBitmap::SetWidth(int width)
{
    if (width != width_)
        Resize(width, height_);
}

void TBitmap::SetHeight(int height)
{
    if (height != height_)
        Resize(width_, height);
}

void TBitmap::SetSize(int width, int height)
{
    if (width != width_ || height != height_)
        Resize(width, height);
}

void TBitmap::Resize(int width, int height)
{
    if (width < 0 || height < 0)
        throw Exception("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    const int stride = (width + 3) & ~3;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Made before anything changes, so that a failure leaves the bitmap as it was.
    auto pixels = bytes ? std::make_unique<std::uint8_t[]>(bytes) : nullptr;
    for (TBitmapObserver* observer : std::vector<TBitmapObserver*>(observers_))
        observer->PixelsGoing(*this);
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    stride_ = stride;
}

void TBitmap::SetPixelFormat(TPixelFormat)
{
    // Palette-indexed bytes are the only storage this bitmap has.
}

void TBitmap::SetPalette(HPALETTE palette)
{
    if (palette == palette_)
        return;
    if (palette_)
        DeleteObject(palette_);
    palette_ = palette;
}

std::uint8_t* TBitmap::ScanLine(int row)
{
    if (row < 0 || row >= height_)
        throw Exception("Scan line index out of range");
    return pixels_.get() + static_cast<std::size_t>(height_ - 1 - row) * stride_;
}

TCanvas::TCanvas(TCanvasSurface& surface) : surface_(surface) {}

TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void TCanvas::LineTo(int x, int y)
{
    QImage& image = surface_.Surface();
    const std::uint32_t argb = ColorToArgb(pen_.Color());
    // On a surface with more pixels than the form has, each of the line's pixels is a
    // block of the surface's.
    const qreal ratio = image.devicePixelRatio();
    std::unique_ptr<QPainter> scaled;
    if (ratio != 1.0)
        scaled = std::make_unique<QPainter>(&image);
    const int width = static_cast<int>(image.width() / ratio);
    const int height = static_cast<int>(image.height() / ratio);
    int px = penX_;
    int py = penY_;
    const int dx = std::abs(x - px);
    const int dy = -std::abs(y - py);
    const int sx = px < x ? 1 : -1;
    const int sy = py < y ? 1 : -1;
    int error = dx + dy;
    while (px != x || py != y) {
        if (px >= 0 && py >= 0 && px < width && py < height) {
            if (scaled)
                scaled->fillRect(QRectF(px, py, 1, 1), QColor::fromRgb(argb));
            else
                reinterpret_cast<std::uint32_t*>(image.scanLine(py))[px] = argb;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            px += sx;
        }
        if (twice <= dx) {
            error += dx;
            py += sy;
        }
    }
    penX_ = x;
    penY_ = y;
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    QImage& image = surface_.Surface();
    const QString string = QString::fromStdString(text);
    const QFont font = font_.ToQFont();
    const QFontMetrics metrics(font);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.translate(x, y);
        // Escapement is counter-clockwise; the surface's y axis points down.
        painter.rotate(-font_.Escapement() / 10.0);
        if (brush_.Style() != bsClear)
            painter.fillRect(0, 0, metrics.horizontalAdvance(string), metrics.height(),
                             QColor::fromRgb(ColorToArgb(brush_.Color())));
        painter.setPen(QColor::fromRgb(ColorToArgb(font_.Color())));
        painter.drawText(0, metrics.ascent(), string);
    }
    penX_ = x + metrics.horizontalAdvance(string);
    penY_ = y;
    Changed();
}

int TCanvas::TextWidth(const std::string& text) const
{
    return QFontMetrics(font_.ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

void TCanvas::FillRect(const TRect& rect)
{
    if (brush_.Style() == bsClear)
        return;
    {
        // In form pixels, whatever the surface's pixel ratio.
        QPainter painter(&surface_.Surface());
        painter.fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)),
                         QColor::fromRgb(ColorToArgb(brush_.Color())));
    }
    Changed();
}

// The colours a bitmap's indices show: its palette's entries, black past their count, or
// a grey ramp for a bitmap without a palette.
const std::shared_ptr<const ColourTable>& TCanvas::ColoursOf(const TBitmap& bitmap)
{
    const HPALETTE palette = bitmap.Palette();
    const bool live = GdiIsAlive(palette);
    if (colours_ && live && palette == coloursPalette_)
        return colours_;
    auto colours = std::make_shared<ColourTable>();
    std::array<PALETTEENTRY, 256> entries;
    if (const unsigned count = GetPaletteEntries(palette, 0, 256, entries.data())) {
        for (unsigned i = 0; i < count; ++i)
            colours->Set(static_cast<int>(i), entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    } else {
        for (int i = 0; i < 256; ++i)
            colours->Set(i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i));
    }
    colours_ = std::move(colours);
    coloursPalette_ = live ? palette : nullptr;
    return colours_;
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap)
{
    const ColourTable& colours = *ColoursOf(*bitmap);
    QImage& surface = surface_.Surface();
    // A surface with more pixels than the form gets the bitmap enlarged, each pixel a block.
    QImage unscaled;
    if (surface.devicePixelRatio() != 1.0)
        unscaled = QImage(surface.size() / surface.devicePixelRatio(), QImage::Format_RGB32);
    QImage& image = unscaled.isNull() ? surface : unscaled;
    const int firstColumn = std::max(0, -x);
    const int endColumn = std::min(bitmap->Width(), image.width() - x);
    const int firstRow = std::max(0, -y);
    const int endRow = std::min(bitmap->Height(), image.height() - y);
    for (int row = firstRow; row < endRow && firstColumn < endColumn; ++row) {
        const std::uint8_t* source =
            bitmap->Bottom() + static_cast<std::size_t>(bitmap->Height() - 1 - row) * bitmap->Stride();
        auto* target = reinterpret_cast<std::uint32_t*>(image.scanLine(y + row)) + x;
        ConvertRow(colours, source + firstColumn, target + firstColumn, endColumn - firstColumn);
    }
    if (!unscaled.isNull() && firstColumn < endColumn && firstRow < endRow) {
        const QRect drawn(x + firstColumn, y + firstRow, endColumn - firstColumn, endRow - firstRow);
        QPainter(&surface).drawImage(drawn, unscaled, drawn);
    }
    Changed();
}

void TCanvas::Changed()
{
    // Qt's drawing may have left the upper halves of the vector registers in use
    // (VectorState.h); the caller's code after the drawing should not pay for them.
    ClearUpperVectorState();
    surface_.SurfaceChanged();
    if (OnChange)
        OnChange(this);
}
