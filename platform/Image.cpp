#include "Image.h"

#include "PaletteConversion.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A bitmap drawn over the whole picture, waiting to be shown: the bitmap itself, where
// it lies, and the colours its palette had when it was drawn.
struct FrameReference {
    const TBitmap* bitmap = nullptr;
    QPoint at;  // the bitmap's top-left corner, in picture coordinates: never right of or below (0, 0)
    QSize size; // the picture's, all of which the bitmap covers
    std::shared_ptr<const ColourTable> colours;

    // Converts the frame into target, which has the picture's size.
    void ConvertInto(QImage& target) const
    {
        // bits() once: scanLine() would check for sharing on every row.
        std::uint8_t* const targetBits = target.bits();
        const qsizetype targetStride = target.bytesPerLine();
        const std::ptrdiff_t stride = bitmap->Stride();
        for (int row = 0; row < size.height(); ++row) {
            // Picture row `row` is the bitmap's scan line row - at.y(); scan lines are
            // stored bottom-up.
            const std::ptrdiff_t fromBottom = bitmap->Height() - 1 - (row - at.y());
            const std::uint8_t* source = bitmap->Bottom() + fromBottom * stride - at.x();
            ConvertRow(*colours, source, reinterpret_cast<std::uint32_t*>(targetBits + row * targetStride),
                       size.width());
        }
    }
};

} // namespace

namespace image_detail {

// Shows the picture: the display bitmap, or the frame waiting to be shown over it.
//
// A screen shows a new picture once a refresh, while frames may come many times faster,
// and every repaint that reaches a window costs the display server a round trip. So the
// picture asks for a repaint at most once per refresh of its screen: at once when the
// last one is a refresh old, otherwise when it will be. Whichever frame is latest then is
// what shows: it is converted into the display bitmap, and the display bitmap is painted.
class PictureWidget final : public QWidget, private TBitmapObserver {
public:
    using Clock = std::chrono::steady_clock;

    PictureWidget()
    {
        setFocusPolicy(Qt::NoFocus);
        pacing_.setSingleShot(true);
        pacing_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pacing_, &QTimer::timeout, this, [this] { update(); });
    }

    ~PictureWidget() override { Watch(nullptr); }

    void SetClock(TImage::TPacingClock clock) { clock_ = clock ? std::move(clock) : TImage::TPacingClock(&Clock::now); }

    // The time between two refreshes of the screen the picture is on. Asked after every
    // frame of the density display, so it is worked out once a repaint: a window moved to
    // another screen is repainted there.
    std::chrono::nanoseconds RefreshInterval() const
    {
        if (!refreshInterval_) {
            const QScreen* on = screen();
            const double seconds = TImage::RefreshIntervalFor(on ? on->refreshRate() : 0);
            refreshInterval_ = std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
        }
        return *refreshInterval_;
    }

    void RequestPresentation()
    {
        if (pacing_.isActive())
            return; // a repaint is on its way, and it will show the latest frame
        const std::chrono::nanoseconds interval = RefreshInterval();
        // At most an interval: a clock that went back (only a fake one can) must not hold
        // the picture for the length of the jump.
        const auto since = std::clamp<std::chrono::nanoseconds>(clock_() - lastPresented_, 0ns, interval);
        if (since >= interval) {
            update();
            return;
        }
        pacing_.start(std::chrono::ceil<std::chrono::milliseconds>(interval - since));
    }

    bool HasPicture() const { return display_ || frame_.bitmap; }

    // The display bitmap, with any waiting frame converted into it.
    QImage& ShownImage()
    {
        if (!display_) {
            display_ = std::make_unique<QImage>(frame_.bitmap ? frame_.size : ControlSize(), QImage::Format_RGB32);
            if (!frame_.bitmap)
                display_->fill(Qt::white);
            UpdateOpacity();
        }
        if (frame_.bitmap) {
            frame_.ConvertInto(*display_);
            frame_.bitmap = nullptr;
        }
        return *display_;
    }

    // Keeps a bitmap at (x, y) as the next frame when it covers the whole picture.
    bool Keep(int x, int y, TBitmap& bitmap, const std::shared_ptr<const ColourTable>& colours)
    {
        const QSize size = display_ ? display_->size() : ControlSize();
        if (x > 0 || y > 0 || x + bitmap.Width() < size.width() || y + bitmap.Height() < size.height())
            return false;
        Watch(&bitmap);
        frame_.bitmap = &bitmap;
        frame_.at = QPoint(x, y);
        frame_.size = size;
        if (frame_.colours != colours)
            frame_.colours = colours;
        UpdateOpacity();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        lastPresented_ = clock_();
        refreshInterval_.reset();
        if (!HasPicture())
            return; // nothing drawn yet: the form shows through
        QPainter painter(this);
        painter.drawImage(0, 0, ShownImage());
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
        const QSize picture = frame_.bitmap ? frame_.size : display_ ? display_->size() : QSize();
        setAttribute(Qt::WA_OpaquePaintEvent,
                     HasPicture() && picture.width() >= width() && picture.height() >= height());
    }

    // The bitmap whose pixels a waiting frame may be read from; its pixels are converted
    // before they go.
    void Watch(TBitmap* bitmap)
    {
        if (bitmap == watched_)
            return;
        if (watched_)
            watched_->RemoveObserver(this);
        watched_ = bitmap;
        if (watched_)
            watched_->AddObserver(this);
    }

    void PixelsGoing(const TBitmap& bitmap) override
    {
        if (frame_.bitmap == &bitmap)
            ShownImage();
    }

    void BitmapGoing(const TBitmap& bitmap) override
    {
        PixelsGoing(bitmap);
        if (watched_ == &bitmap)
            watched_ = nullptr; // the bitmap forgets its observers itself
    }

    std::unique_ptr<QImage> display_;
    FrameReference frame_;
    TBitmap* watched_ = nullptr;
    QTimer pacing_;
    TImage::TPacingClock clock_ = &Clock::now;
    Clock::time_point lastPresented_{};
    mutable std::optional<std::chrono::nanoseconds> refreshInterval_;
};

} // namespace image_detail

namespace {

// The picture's canvas: a bitmap drawn over the whole picture is kept for the next
// repaint instead of being converted here.
class PictureCanvas final : public TCanvas {
public:
    PictureCanvas(TCanvasSurface& surface, image_detail::PictureWidget& picture) : TCanvas(surface), picture_(picture) {}

    void Draw(int x, int y, TBitmap* bitmap) override
    {
        if (!picture_.Keep(x, y, *bitmap, ColoursOf(*bitmap))) {
            TCanvas::Draw(x, y, bitmap);
            return;
        }
        Changed();
    }

private:
    image_detail::PictureWidget& picture_;
};

} // namespace

// ---------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new image_detail::PictureWidget) {}

TImage::~TImage() = default;

image_detail::PictureWidget& TImage::Picture() const
{
    return *static_cast<image_detail::PictureWidget*>(Widget());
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
    return Picture().HasPicture() ? &Picture().ShownImage() : nullptr;
}

QImage& TImage::Surface()
{
    return Picture().ShownImage();
}

void TImage::SurfaceChanged()
{
    Picture().RequestPresentation();
}

double TImage::RefreshInterval() const
{
    return std::chrono::duration<double>(Picture().RefreshInterval()).count();
}

double TImage::RefreshIntervalFor(double hertz)
{
    constexpr double Slowest = 24, Fastest = 240, Assumed = 60;
    // Written so that NaN fails too.
    return 1.0 / (hertz >= Slowest && hertz <= Fastest ? hertz : Assumed);
}

void TImage::SetPacingClock(TPacingClock clock)
{
    Picture().SetClock(std::move(clock));
}
