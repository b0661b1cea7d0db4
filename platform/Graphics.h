#pragma once

// Colours, fonts, pens, brushes, the 8-bit palette-indexed bitmap and the canvas that
// draws onto a window surface.

#include "Classes.h"
#include "Gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QImage;

// 0x00BBGGRR, or a system colour with the top byte 0xFF.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);

// The colour named by an identifier such as clBtnFace; throws for an unknown name.
TColor ColorFromIdent(const std::string& name);
// The colour as 0xAARRGGBB with full alpha, system colours resolved.
std::uint32_t ColorToArgb(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font is its GDI handle plus a colour. The font owns its handle: setting a new one
// deletes the one it held.
class TFont {
public:
    TFont();
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    HFONT Handle() const { return handle_; }
    void SetHandle(HFONT handle);
    std::string Name() const;
    void SetName(const std::string& name);
    int Height() const;
    void SetHeight(int height);
    BYTE Charset() const;
    void SetCharset(BYTE charset);
    TFontStyles Style() const;
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    void Assign(const TFont& source);

    std::function<void()> OnChange;

    QFont ToQFont() const;
    int Escapement() const;

private:
    // A new handle made from the present one's record after change; the old one goes.
    void Edit(const std::function<void(LOGFONTA&)>& change);
    LOGFONTA Record() const;
    void Changed();

    HFONT handle_ = nullptr;
    TColor color_ = clWindowText;
};

class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int Width() const { return width_; }
    void SetWidth(int width) { width_ = width; }

private:
    TColor color_ = clBlack;
    int width_ = 1;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style) { style_ = style; }

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

enum TPixelFormat { pf8bit };

class TBitmap;

// Whoever shows a bitmap's pixels straight from its block, without a copy of its own,
// is told before the block goes, while its pixels can still be read: before a resize
// replaces it, and before the bitmap is destroyed (after which the bitmap has forgotten
// its observers).
class TBitmapObserver {
public:
    virtual void PixelsGoing(const TBitmap& bitmap) = 0;
    virtual void BitmapGoing(const TBitmap& bitmap) = 0;

protected:
    ~TBitmapObserver() = default;
};

// One byte per pixel, an index into the bitmap's palette. Rows are stored bottom-up in
// one block, each padded to a multiple of 4 bytes. A real change of size makes a new
// block cleared to index 0; setting the present size changes nothing.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    void SetWidth(int width);
    int Height() const { return height_; }
    void SetHeight(int height);
    // Both at once: either the bitmap has the new size, or it throws and keeps its pixels
    // and size.
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const { return pf8bit; }
    void SetPixelFormat(TPixelFormat format);
    // The bitmap takes the handle over and deletes the one it held.
    HPALETTE Palette() const { return palette_; }
    void SetPalette(HPALETTE palette);
    // Row 0 is the top row of the picture.
    std::uint8_t* ScanLine(int row);

    int Stride() const { return stride_; }
    const std::uint8_t* Bottom() const { return pixels_.get(); }

    // An observer added twice is told once; one that goes first removes itself.
    void AddObserver(TBitmapObserver* observer);
    void RemoveObserver(TBitmapObserver* observer);

private:
    void Resize(int width, int height);

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::unique_ptr<std::uint8_t[]> pixels_;
    HPALETTE palette_ = nullptr;
    std::vector<TBitmapObserver*> observers_;
};

class ColourTable;

// A rectangle by its edges; Right and Bottom lie just outside it.
struct TRect {
    int Left, Top, Right, Bottom;
};

// What a canvas draws on: a window surface, made when first asked for.
class TCanvasSurface {
public:
    virtual ~TCanvasSurface() = default;
    virtual QImage& Surface() = 0;
    virtual void SurfaceChanged() = 0;
};

class TCanvas : public TObject {
public:
    explicit TCanvas(TCanvasSurface& surface);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* Font() { return &font_; }
    TPen* Pen() { return &pen_; }
    TBrush* Brush() { return &brush_; }

    void MoveTo(int x, int y);
    // Draws from the pen position towards (x, y), leaving the end point out.
    void LineTo(int x, int y);
    // (x, y) is the top-left corner of the text.
    void TextOut(int x, int y, const std::string& text);
    // How far TextOut would move the pen for text in the present font, in form pixels.
    int TextWidth(const std::string& text) const;
    // Fills rect with the brush's colour; a clear brush fills nothing.
    void FillRect(const TRect& rect);
    // Copies the bitmap's pixels at (x, y), each index converted through its palette.
    virtual void Draw(int x, int y, TBitmap* bitmap);

    // Runs after every drawing operation.
    TNotifyEvent OnChange;

protected:
    // Tells the surface and OnChange that something was drawn.
    void Changed();
    // The colours a bitmap's indices show. The table never changes, so whoever keeps it
    // keeps the colours the bitmap had when it was drawn.
    const std::shared_ptr<const ColourTable>& ColoursOf(const TBitmap& bitmap);

private:
    TCanvasSurface& surface_;
    // The colours of the palette last drawn with. A palette never changes and its handle
    // is never given out again, so the same live handle means the same colours: the run
    // loop's frames, all drawn with one palette, build the table once.
    std::shared_ptr<const ColourTable> colours_;
    HPALETTE coloursPalette_ = nullptr;
    TFont font_;
    TPen pen_;
    TBrush brush_;
    int penX_ = 0;
    int penY_ = 0;
};
