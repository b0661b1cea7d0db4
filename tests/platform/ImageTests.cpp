// The picture control on a window: what the window shows once a bitmap is drawn on the
// picture's canvas, what repaints for it, and that the display bitmap, a grab and the
// window all agree.

#include "Forms.h"
#include "Gdi.h"
#include "Graphics.h"
#include "Image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <vector>
#include <random>
#include <string>

namespace {

constexpr QRgb FormColour = 0xFFF0F0F0u;
const QRect PicturePlace(30, 12, 48, 20);

// An 8-bit bitmap of random indices in a random palette, which it remembers so that the
// colours it should show can be worked out.
class TestBitmap {
public:
    TestBitmap(int width, int height, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        record_.palVersion = 0x0300;
        record_.palNumEntries = 256;
        for (PALETTEENTRY& entry : record_.palPalEntry)
            entry = {BYTE(byte(random)), BYTE(byte(random)), BYTE(byte(random)), 0};
        bitmap_.SetWidth(width);
        bitmap_.SetHeight(height);
        bitmap_.SetPalette(CreatePalette(&record_));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap_.ScanLine(y)[x] = static_cast<std::uint8_t>(byte(random));
    }

    TBitmap* Bitmap() { return &bitmap_; }

    // What a picture showing under shows after this bitmap is drawn on it at at.
    QImage DrawnOver(QImage under, QPoint at)
    {
        for (int y = 0; y < under.height(); ++y)
            for (int x = 0; x < under.width(); ++x) {
                const int bx = x - at.x();
                const int by = y - at.y();
                if (bx < 0 || by < 0 || bx >= bitmap_.Width() || by >= bitmap_.Height())
                    continue;
                const PALETTEENTRY& e = record_.palPalEntry[bitmap_.ScanLine(by)[bx]];
                under.setPixel(x, y, qRgb(e.peRed, e.peGreen, e.peBlue));
            }
        return under;
    }

private:
    LOGPALETTE record_{};
    TBitmap bitmap_;
};

QImage Blank(QRgb colour = 0xFFFFFFFFu)
{
    QImage image(PicturePlace.size(), QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Counts the paint events a widget receives and gathers what they cover.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion painted;
    // When each paint came, by the clock the picture paces its repaints by.
    std::vector<std::chrono::steady_clock::time_point> times;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
            times.push_back(std::chrono::steady_clock::now());
        }
        return false;
    }
};

// Another control laid over part of the picture.
class RedCover : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

class PictureOnWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_.SetClientWidth(120);
        form_.SetClientHeight(60);
        picture_ = new TImage(&form_);
        picture_->SetLeft(PicturePlace.left());
        picture_->SetTop(PicturePlace.top());
        picture_->SetWidth(PicturePlace.width());
        picture_->SetHeight(PicturePlace.height());
        form_.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.Widget()));
        QApplication::processEvents();
        picturePaints_ = std::make_unique<PaintCounter>(picture_->Widget());
    }

    // Showing or hiding a control posts its repaint from inside the first round.
    static void Settle()
    {
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    }

    // Draws and waits until the picture has painted since: what is drawn reaches the
    // window within a refresh of the screen.
    void DrawAndWait(const std::function<void()>& draw)
    {
        const int before = picturePaints_->paints;
        draw();
        ASSERT_TRUE(QTest::qWaitFor([&] { return picturePaints_->paints > before; }));
    }

    // What has reached the window, read back from the platform: the area given, in the
    // window's coordinates.
    QImage WindowShows(const QRect& area = PicturePlace) const
    {
        QWidget* window = form_.Widget();
        return window->screen()
            ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    TForm form_{nullptr};
    TImage* picture_ = nullptr;
    std::unique_ptr<PaintCounter> picturePaints_;
};

TEST_F(PictureOnWindow, ADrawnFrameReachesTheWindowAtThePicturesPlace)
{
    TestBitmap frame(56, 20, 1);
    DrawAndWait([&] { picture_->Canvas()->Draw(0, 0, frame.Bitmap()); });

    const QImage expected = frame.DrawnOver(Blank(), {0, 0});
    EXPECT_EQ(WindowShows(), expected);
    const QImage around = WindowShows(PicturePlace.adjusted(-1, -1, 1, 1));
    EXPECT_EQ(around.pixel(0, 0), FormColour);
    EXPECT_EQ(around.pixel(around.width() - 1, around.height() - 1), FormColour);
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);
}

TEST_F(PictureOnWindow, AFrameDrawnFromAnOffsetShowsTheBitmapsPartThatCoversThePicture)
{
    TestBitmap frame(60, 26, 2);
    DrawAndWait([&] { picture_->Canvas()->Draw(-5, -3, frame.Bitmap()); });
    const QImage expected = frame.DrawnOver(Blank(), {-5, -3});
    EXPECT_EQ(WindowShows(), expected);
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);
}

TEST_F(PictureOnWindow, AShownFrameKeepsTheIndicesAndColoursItWasDrawnWith)
{
    TestBitmap frame(48, 20, 3);
    DrawAndWait([&] { picture_->Canvas()->Draw(0, 0, frame.Bitmap()); });
    const QImage expected = frame.DrawnOver(Blank(), {0, 0});

    // The bitmap changes after it was drawn: new indices and a new palette.
    TestBitmap later(48, 20, 4);
    for (int y = 0; y < 20; ++y)
        std::copy_n(later.Bitmap()->ScanLine(y), 48, frame.Bitmap()->ScanLine(y));
    LOGPALETTE grey{};
    grey.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        grey.palPalEntry[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    frame.Bitmap()->SetPalette(CreatePalette(&grey));

    picture_->Widget()->update();
    QApplication::processEvents();
    EXPECT_EQ(WindowShows(), expected);
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);
}

TEST_F(PictureOnWindow, CoveredAndUncoveredThePictureRepaintsTheSame)
{
    TestBitmap frame(48, 20, 5);
    DrawAndWait([&] { picture_->Canvas()->Draw(0, 0, frame.Bitmap()); });
    const QImage expected = frame.DrawnOver(Blank(), {0, 0});

    RedCover cover(form_.Widget());
    cover.setGeometry(20, 5, 30, 20);
    cover.show();
    Settle();
    ASSERT_EQ(WindowShows().pixel(0, 0), 0xFFFF0000u) << "the cover is over the picture";

    cover.hide();
    Settle();
    EXPECT_EQ(WindowShows(), expected);
}

TEST_F(PictureOnWindow, OnlyThePictureRepaintsForEachFrame)
{
    EXPECT_FALSE(picture_->Widget()->testAttribute(Qt::WA_OpaquePaintEvent))
        << "before anything is drawn the form shows through";
    TestBitmap first(56, 20, 6);
    DrawAndWait([&] { picture_->Canvas()->Draw(0, 0, first.Bitmap()); });
    EXPECT_TRUE(picture_->Widget()->testAttribute(Qt::WA_OpaquePaintEvent));

    // How often the platform paints is its own affair; what the picture asks for is a
    // repaint of itself for each frame, and never of the form beneath it.
    PaintCounter formPaints(form_.Widget());
    PaintCounter picturePaints(picture_->Widget());
    for (unsigned seed = 20; seed < 25; ++seed) {
        SCOPED_TRACE(seed);
        TestBitmap frame(56, 20, seed);
        const int before = picturePaints.paints;
        picture_->Canvas()->Draw(0, 0, frame.Bitmap());
        ASSERT_TRUE(QTest::qWaitFor([&] { return picturePaints.paints > before; }));
        EXPECT_EQ(WindowShows(), frame.DrawnOver(Blank(), {0, 0}));
    }
    EXPECT_FALSE(formPaints.painted.intersects(PicturePlace)) << formPaints.paints << " paints of the form";
}

TEST_F(PictureOnWindow, OtherDrawingOnTheCanvasGoesOverTheFrame)
{
    TestBitmap frame(48, 20, 7);
    TCanvas* canvas = picture_->Canvas();
    DrawAndWait([&] {
        canvas->Draw(0, 0, frame.Bitmap());
        canvas->MoveTo(2, 5);
        canvas->LineTo(12, 5);
    });

    QImage expected = frame.DrawnOver(Blank(), {0, 0});
    for (int x = 2; x < 12; ++x)
        expected.setPixel(x, 5, 0xFF000000u);
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);
    EXPECT_EQ(WindowShows(), expected);

    // A partial bitmap goes over what is there; a whole one replaces everything.
    TestBitmap patch(8, 4, 8);
    DrawAndWait([&] { canvas->Draw(5, 3, patch.Bitmap()); });
    expected = patch.DrawnOver(expected, {5, 3});
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);
    EXPECT_EQ(WindowShows(), expected);

    TestBitmap next(48, 20, 9);
    DrawAndWait([&] { canvas->Draw(0, 0, next.Bitmap()); });
    EXPECT_EQ(WindowShows(), next.DrawnOver(Blank(), {0, 0}));
}

TEST_F(PictureOnWindow, AGrabTheDisplayBitmapAndTheWindowAgree)
{
    TestBitmap frame(48, 20, 10);
    picture_->Canvas()->Draw(0, 0, frame.Bitmap());
    const QImage grabbed = picture_->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = frame.DrawnOver(Blank(), {0, 0});
    EXPECT_EQ(grabbed, expected);
    // The grab paints too, so what the window shows is waited for by its content.
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowShows() == expected; }));
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);
}

TEST_F(PictureOnWindow, APictureWiderThanItsBitmapLetsTheFormShowBeside)
{
    TestBitmap frame(48, 20, 11);
    picture_->Canvas()->Draw(0, 0, frame.Bitmap());
    picture_->SetWidth(60);
    QApplication::processEvents();
    EXPECT_FALSE(picture_->Widget()->testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage shown = WindowShows(QRect(PicturePlace.topLeft(), QSize(60, 20)));
    EXPECT_EQ(shown.copy(0, 0, 48, 20), frame.DrawnOver(Blank(), {0, 0}));
    EXPECT_EQ(shown.pixel(48, 0), FormColour);
    EXPECT_EQ(shown.pixel(59, 19), FormColour);
}

// Frames drawn far faster than a screen refreshes reach the window at most once a refresh,
// and the one that shows at the end is the last drawn.
TEST_F(PictureOnWindow, FramesFasterThanTheScreenReachItAtMostOncePerRefresh)
{
    const double refresh = picture_->RefreshInterval();
    ASSERT_GT(refresh, 0.0);
    std::vector<std::unique_ptr<TestBitmap>> frames;
    for (unsigned seed = 40; seed < 44; ++seed)
        frames.push_back(std::make_unique<TestBitmap>(48, 20, seed));

    DrawAndWait([&] { picture_->Canvas()->Draw(0, 0, frames[0]->Bitmap()); });
    const int before = picturePaints_->paints;
    QElapsedTimer running;
    running.start();
    int drawn = 0;
    while (running.elapsed() < 300) {
        picture_->Canvas()->Draw(0, 0, frames[static_cast<std::size_t>(drawn++ % 4)]->Bitmap());
        QApplication::processEvents();
    }
    const int painted = picturePaints_->paints - before;
    EXPECT_LE(painted, drawn) << "each paint shows a frame drawn";
    EXPECT_GE(painted, 1);
    // No two paints closer than a refresh, whatever the load (which only spreads them).
    // The pacing timer counts whole milliseconds from a clock read a moment apart.
    const auto least = std::chrono::duration<double>(refresh) - std::chrono::milliseconds(1);
    const auto& times = picturePaints_->times;
    for (std::size_t i = times.size() - static_cast<std::size_t>(painted); i + 1 < times.size(); ++i)
        EXPECT_GE(times[i + 1] - times[i], least) << "paint " << i << " of " << times.size();

    // The last frame drawn reaches the window with the next refresh, and nothing after it.
    TestBitmap& last = *frames[static_cast<std::size_t>((drawn - 1) % 4)];
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowShows() == last.DrawnOver(Blank(), {0, 0}); }));
}

// A bitmap drawn on the picture is converted when the picture repaints, not when it is
// drawn; one that is resized or destroyed before then is shown as it was drawn all the
// same.
struct BitmapFate {
    const char* name;
    std::function<void(std::unique_ptr<TestBitmap>&)> befall;
};

class PictureOfAChangedBitmap : public PictureOnWindow, public ::testing::WithParamInterface<BitmapFate> {};

TEST_P(PictureOfAChangedBitmap, ShowsTheFrameAsDrawn)
{
    auto frame = std::make_unique<TestBitmap>(56, 20, 50);
    const QImage expected = frame->DrawnOver(Blank(), {0, 0});
    picture_->Canvas()->Draw(0, 0, frame->Bitmap());
    GetParam().befall(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowShows() == expected; }));
    EXPECT_EQ(*picture_->DisplayBitmap(), expected);

    // Covered and uncovered, it repaints the same.
    picture_->Widget()->update();
    Settle();
    EXPECT_EQ(WindowShows(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fates, PictureOfAChangedBitmap,
    ::testing::Values(BitmapFate{"Resized", [](std::unique_ptr<TestBitmap>& frame) {
                                     frame->Bitmap()->SetSize(64, 30);
                                 }},
                      BitmapFate{"Destroyed", [](std::unique_ptr<TestBitmap>& frame) { frame.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A clock that goes back (only a fake one can) holds the next frame back by no more than
// a refresh, however far it goes: past 24 days, a count of milliseconds in an int would
// wrap.
class PictureOnAClockThatGoesBack : public PictureOnWindow, public ::testing::WithParamInterface<std::chrono::hours> {
};

TEST_P(PictureOnAClockThatGoesBack, StillShowsTheNextFrame)
{
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(24 * 365));
    picture_->SetPacingClock([&now] { return now; });
    TestBitmap first(48, 20, 60);
    DrawAndWait([&] { picture_->Canvas()->Draw(0, 0, first.Bitmap()); });

    now -= GetParam();
    TestBitmap next(48, 20, 61);
    picture_->Canvas()->Draw(0, 0, next.Bitmap());
    const QImage expected = next.DrawnOver(Blank(), {0, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowShows() == expected; }, 2000));
    picture_->SetPacingClock(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Jumps, PictureOnAClockThatGoesBack,
                         ::testing::Values(std::chrono::hours(1), std::chrono::hours(24 * 30)),
                         [](const auto& info) { return std::to_string(info.param.count()) + "Hours"; });

// Only what a screen can plausibly refresh at is believed.
TEST(PictureRefresh, IsTheScreensRateFrom24To240HzAnd60HzOtherwise)
{
    const struct {
        double said;
        double believed;
    } cases[] = {
        {0, 60},        {-60, 60},  {1, 60},      {23.9, 60},    {24, 24},
        {59.94, 59.94}, {60, 60},   {144, 144},   {240, 240},    {240.5, 60},
        {1000, 60},     {1e300, 60}, {std::numeric_limits<double>::infinity(), 60},
        {std::numeric_limits<double>::quiet_NaN(), 60},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TImage::RefreshIntervalFor(c.said), 1 / c.believed) << c.said << " Hz";
}

} // namespace
