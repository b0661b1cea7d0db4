#include "Image.h"

#include "PaletteConversion.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The indices of a bitmap that covers the whole picture, and the colours they had when it
// was drawn, waiting to be shown. Rows keep the bitmap's order and spacing, bottom row
// first, so that taking them is one copy.
struct IndexedFrame {
    QSize size;
    int stride = 0;
    std::vector<std::uint8_t> indices;
    ColourTable colours;

    // Copies what the picture covers of a bitmap at (x, y) that covers all of it.
    void Take(int x, int y, const TBitmap& bitmap, const ColourTable& table)
    {
        stride = bitmap.Stride();
        const int bottomRow = bitmap.Height() - 1 - (size.height() - 1 - y);
        const std::uint8_t* start = bitmap.Bottom() + static_cast<std::size_t>(bottomRow) * stride - x;
        const std::size_t bytes = static_cast<std::size_t>(size.height() - 1) * stride + size.width();
        indices.assign(start, start + bytes);
        colours = table;
    }

    const std::uint8_t* Row(int row) const
    {
        return indices.data() + static_cast<std::size_t>(size.height() - 1 - row) * stride;
    }

    // Converts part (picture coordinates, inside the frame) into target, whose pixel at
    // origin is the picture's top-left one.
    void ConvertInto(QImage& target, QPoint origin, const QRect& part) const
    {
        // bits() once: scanLine() would check for sharing on every row.
        std::uint8_t* const targetBits = target.bits();
        const qsizetype targetStride = target.bytesPerLine();
        for (int row = part.top(); row <= part.bottom(); ++row) {
            const std::uint8_t* source = Row(row) + part.left();
            auto* pixels = reinterpret_cast<std::uint32_t*>(targetBits + (origin.y() + row) * targetStride) +
                           origin.x() + part.left();
            ConvertRow(colours, source, pixels, part.width());
        }
    }
};

bool HoldsOpaqueWords(QImage::Format format)
{
    // Every colour is opaque, so the word is the same with or without premultiplying.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

// Shows the picture: the display bitmap, or the frame waiting to be shown over it.
//
// A screen shows a new picture once a refresh, while frames may come many times faster,
// and every repaint that reaches a window costs the display server a round trip. So the
// picture asks for a repaint at most once per refresh of its screen: at once when the
// last one is a refresh old, otherwise when it will be. Whichever frame is latest then is
// what shows.
class PictureWidget final : public QWidget {
public:
    PictureWidget()
    {
        setFocusPolicy(Qt::NoFocus);
        pacing_.setSingleShot(true);
        pacing_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pacing_, &QTimer::timeout, this, [this] { update(); });
    }

    // The time between two refreshes of the screen the picture is on.
    std::chrono::nanoseconds RefreshInterval() const
    {
        const QScreen* on = screen();
        const qreal rate = on && on->refreshRate() > 1 ? on->refreshRate() : 60.0;
        return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
    }

    void RequestPresentation()
    {
        if (pacing_.isActive())
            return; // a repaint is on its way, and it will show the latest frame
        const auto since = Clock::now() - lastPresented_;
        const auto interval = RefreshInterval();
        if (since >= interval) {
            update();
            return;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(interval - since);
        pacing_.start(static_cast<int>(wait.count()));
    }

    bool HasPicture() const { return display_ || framePending_; }

    // The display bitmap with any waiting frame converted into it.
    QImage& Display()
    {
        if (!display_) {
            display_ = std::make_unique<QImage>(framePending_ ? frame_.size : ControlSize(), QImage::Format_RGB32);
            if (!framePending_)
                display_->fill(Qt::white);
            UpdateOpacity();
        }
        if (framePending_) {
            framePending_ = false;
            frame_.ConvertInto(*display_, QPoint(0, 0), QRect(QPoint(0, 0), frame_.size));
        }
        return *display_;
    }

    // Keeps a bitmap at (x, y) as the next frame when it covers the whole picture.
    bool Keep(int x, int y, const TBitmap& bitmap, const ColourTable& colours)
    {
        const QSize size = display_ ? display_->size() : ControlSize();
        if (x > 0 || y > 0 || x + bitmap.Width() < size.width() || y + bitmap.Height() < size.height())
            return false;
        frame_.size = size;
        frame_.Take(x, y, bitmap, colours);
        framePending_ = true;
        UpdateOpacity();
        return true;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        lastPresented_ = Clock::now();
        if (framePending_ && PaintIntoWindow(event->region()))
            return;
        if (!HasPicture())
            return; // nothing drawn yet: the form shows through
        QPainter painter(this);
        painter.drawImage(0, 0, Display());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        UpdateOpacity();
        QWidget::resizeEvent(event);
    }

private:
    QSize ControlSize() const { return {std::max(width(), 1), std::max(height(), 1)}; }

    // Once the picture covers the widget, nothing behind it needs painting first.
    void UpdateOpacity()
    {
        const QSize picture = framePending_ ? frame_.size : display_ ? display_->size() : QSize();
        setAttribute(Qt::WA_OpaquePaintEvent,
                     HasPicture() && picture.width() >= width() && picture.height() >= height());
    }

    // Converts the waiting frame straight into the window's backing store, where the
    // repaint is going; false, with nothing painted, when it goes anywhere else.
    bool PaintIntoWindow(const QRegion& region)
    {
        QPoint offset;
        QPaintDevice* device = redirected(&offset);
        QBackingStore* store = backingStore();
        if (!device || !store || device != store->paintDevice() || sharedPainter() ||
            device->devType() != QInternal::Image)
            return false;
        auto& target = *static_cast<QImage*>(device);
        if (target.devicePixelRatio() != 1.0 || !HoldsOpaqueWords(target.format()))
            return false;
        // The redirection's offset takes the window's coordinates to the widget's.
        const QPoint origin = -offset;
        const QRect inside = QRect(QPoint(0, 0), frame_.size) & rect() & target.rect().translated(-origin);
        for (const QRect& part : region)
            if (const QRect clipped = part & inside; !clipped.isEmpty())
                frame_.ConvertInto(target, origin, clipped);
        return true;
    }

    using Clock = std::chrono::steady_clock;

    std::unique_ptr<QImage> display_;
    IndexedFrame frame_;
    bool framePending_ = false;
    QTimer pacing_;
    Clock::time_point lastPresented_{};
};

namespace {

// The picture's canvas: a bitmap drawn over the whole picture is kept as indices for the
// next repaint instead of being converted here.
class PictureCanvas final : public TCanvas {
public:
    PictureCanvas(TCanvasSurface& surface, PictureWidget& picture) : TCanvas(surface), picture_(picture) {}

    void Draw(int x, int y, TBitmap* bitmap) override
    {
        if (!picture_.Keep(x, y, *bitmap, ColoursOf(*bitmap))) {
            TCanvas::Draw(x, y, bitmap);
            return;
        }
        Changed();
    }

private:
    PictureWidget& picture_;
};

} // namespace

// ---------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new PictureWidget) {}

TImage::~TImage() = default;

PictureWidget& TImage::Picture() const
{
    return *static_cast<PictureWidget*>(Widget());
}

TCanvas* TImage::Canvas()
{
    if (!canvas_) {
        TCanvasSurface& surface = *this;
        canvas_ = std::make_unique<PictureCanvas>(surface, Picture());
    }
    return canvas_.get();
}

const QImage* TImage::DisplayBitmap() const
{
    return Picture().HasPicture() ? &Picture().Display() : nullptr;
}

QImage& TImage::Surface()
{
    return Picture().Display();
}

void TImage::SurfaceChanged()
{
    Picture().RequestPresentation();
}

double TImage::RefreshInterval() const
{
    return std::chrono::duration<double>(Picture().RefreshInterval()).count();
}
