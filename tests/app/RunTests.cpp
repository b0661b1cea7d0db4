#include "MainWindowFixture.h"
#include "SampleRow.h"

#include "MainForm_dfm.h"
#include "Program.h"
#include "Raster.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Window starts of the first frame after start-up.
constexpr int FirstFrameStarts[] = {2800, 3500, 3490, 2760, 5850, 4030, 5460, 6380,
                                    4030, 2530, 4800, 4960, 810,  5150, 3700};

struct Stroke {
    int x, rowFrom, rowTo; // vertical: column x, rows rowFrom..rowTo inclusive
};

} // namespace

TEST_F(MainWindowTest, FirstFrameTracesTheFifteenExpectedWindows)
{
    RunOneFrame();

    // Traces alone, drawn from the expected starts into a block of the picture's shape.
    std::vector<std::uint8_t> block(PictureBitmapWidth * PictureHeight, 0);
    std::array<PixelRow, PictureHeight> rows;
    for (int r = 0; r < PictureHeight; ++r)
        rows[r] = block.data() + PictureBitmapWidth * r;
    for (int start : FirstFrameStarts)
        for (int k = 0; k < 20; ++k)
            DrawLine(rows.data(), 25 * k, SampleRow(Wave[start + k]), k < 19 ? 25 * k + 25 : PictureRightColumn,
                     SampleRow(Wave[start + k + 1]), TraceIndex);

    int tracePixels = 0;
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x) {
            const QRgb shown = Shown(x, r);
            if (shown == MarkerGreen)
                continue; // markers are drawn over the traces
            ASSERT_EQ(shown, rows[r][x] == TraceIndex ? TraceCyan : Black) << x << "," << r;
            tracePixels += rows[r][x] == TraceIndex;
        }
    EXPECT_GT(tracePixels, 1000);
}

TEST_F(MainWindowTest, FrameHasBorderAndMarkersWhereTheHalfOpenRuleLeavesThem)
{
    RunOneFrame();

    ExpectBorderShown();

    std::set<std::pair<int, int>> marker;
    for (int column : {125, 375}) {
        // Strokes drawn downwards cover their start row and stop short of the end row;
        // the lowest cross is drawn upwards, so it covers 65 to 94.
        for (const Stroke s : {Stroke{column, 306, 335}, Stroke{column, 226, 255}, Stroke{column, 146, 175},
                               Stroke{column, 65, 94}})
            for (int r = s.rowFrom; r <= s.rowTo; ++r)
                marker.insert({s.x, r});
        for (int row : {320, 240, 160, 80})
            for (int x = column - 15; x < column + 15; ++x)
                marker.insert({x, row});
    }
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x) {
            const bool isMarker = marker.count({x, r}) != 0;
            ASSERT_EQ(Shown(x, r) == MarkerGreen, isMarker) << x << "," << r;
        }

    // Every shown pixel is one of the frame's four colours.
    for (int r = 0; r < PictureHeight; ++r)
        for (int x = 0; x < PictureWidth; ++x) {
            const QRgb c = Shown(x, r);
            ASSERT_TRUE(c == Black || c == TraceCyan || c == MarkerGreen || c == BorderGreen) << std::hex << c;
        }
}

TEST_F(MainWindowTest, TracePixelsFadeDownTheRampAndThenToBlack)
{
    RunOneFrame();
    TXImage3* picture = Form1->xmg;
    std::vector<std::pair<int, int>> traced;
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            if (Shown(x, r) == TraceCyan)
                traced.push_back({x, r});
    ASSERT_FALSE(traced.empty());

    // Between frames the bitmap holds the frame as shown, its traces at the top of the
    // ramp; each frame fades it before drawing its own.
    for (auto [x, r] : traced)
        ASSERT_EQ(picture->Rows[0][r][x], RampLast);
    for (int i = 0; i < RampSteps - 1; ++i)
        FadeBmp(picture->Rows[0], PictureHeight, PictureBitmapWidth);
    for (auto [x, r] : traced)
        ASSERT_EQ(picture->Rows[0][r][x], RampFirst) << "after 31 fades";
    FadeBmp(picture->Rows[0], PictureHeight, PictureBitmapWidth);
    for (auto [x, r] : traced)
        ASSERT_EQ(picture->Rows[0][r][x], 0) << "after 32 fades";
}

TEST_F(MainWindowTest, ScaleStandsLeftOfThePicture)
{
    RunOneFrame();
    const QImage* form = Form1->SurfaceImage();
    ASSERT_NE(form, nullptr);
    const auto ink = [form](int x, int y) { return (form->pixel(x, y) & 0xFFFFFF) == 0; };

    for (int y = 60; y < 380; ++y)
        ASSERT_TRUE(ink(40, y)) << "axis at y " << y;
    EXPECT_FALSE(ink(40, 59));
    for (int k = 0; k <= 8; ++k) {
        const int y = 60 + 40 * k;
        for (int x = 32; x <= 40; ++x)
            ASSERT_TRUE(ink(x, y)) << "major tick " << k << " at x " << x;
        EXPECT_FALSE(ink(41, y));
    }
    for (int k = 0; k < 40; ++k) {
        const int y = 60 + 8 * k;
        for (int x = 36; x <= 40; ++x)
            ASSERT_TRUE(ink(x, y)) << "minor tick " << k;
        if (k % 5 != 0) {
            EXPECT_FALSE(ink(35, y)) << "minor tick " << k << " is short";
        }
    }
    EXPECT_FALSE(ink(39, 381));

    // The scale belongs to the form's surface: a repaint of the window keeps it.
    Form1->Widget()->hide();
    Form1->Widget()->show();
    const QImage repainted = Form1->Widget()->grab().toImage();
    for (int y = 60; y < 380; ++y)
        ASSERT_EQ(repainted.pixel(40, y) & 0xFFFFFF, Black) << "axis after repaint at y " << y;

    // Each label's ink starts at its top-left corner and ends left of the major ticks.
    const QRgb face = 0xF0F0F0;
    const std::pair<int, int> labels[] = {{8, 55},   {8, 95},   {8, 135},  {8, 175}, {13, 215},
                                          {10, 255}, {10, 295}, {10, 335}, {10, 375}};
    for (auto [x0, y0] : labels) {
        QRect ink;
        for (int y = y0 - 10; y < y0 + 20; ++y)
            for (int x = 0; x < 32; ++x)
                if ((form->pixel(x, y) & 0xFFFFFF) != face)
                    ink |= QRect(x, y, 1, 1);
        SCOPED_TRACE(testing::Message() << "label at " << x0 << "," << y0);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), x0);
        EXPECT_LE(ink.left(), x0 + 2);
        EXPECT_GE(ink.top(), y0);
        EXPECT_LT(ink.bottom(), y0 + 13);
        EXPECT_LT(ink.right(), 32) << "the label runs into the ticks";
        EXPECT_GT(ink.width(), 10);
    }

    // Text is written without a box, and nothing in the strip is lighter than the form.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 50; ++x) {
            const QRgb c = form->pixel(x, y);
            ASSERT_TRUE(qRed(c) <= 0xF0 && qGreen(c) <= 0xF0 && qBlue(c) <= 0xF0) << x << "," << y;
        }

    // The columns of the ticks hold the axis and the ticks and nothing else.
    const auto onScale = [](int x, int y) {
        const bool axis = x == 40 && y >= 60 && y < 380;
        const bool major = y >= 60 && y <= 380 && (y - 60) % 40 == 0 && x >= 32 && x <= 40;
        const bool minor = y >= 60 && y < 380 && (y - 60) % 8 == 0 && x >= 36 && x <= 40;
        return axis || major || minor;
    };
    for (int y = 0; y < 480; ++y)
        for (int x = 32; x <= 41; ++x)
            ASSERT_EQ(form->pixel(x, y) & 0xFFFFFF, onScale(x, y) ? Black : face) << x << "," << y;
}

TEST_F(MainWindowTest, RunWithAStopAlreadyQueuedDrawsOneFrame)
{
    int frames = 0;
    OnEachFrame([&](int frame) { frames = frame; });
    RunOneFrame();
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(StopFlag);
    EXPECT_TRUE(Form1->Button1->Focused());
}

TEST_F(MainWindowTest, EnterAndSpaceAlternateBetweenRunAndStop)
{
    bool stopFocusedWhileRunning = true;
    int runs = 0;
    // Whichever key started the run, the other one stops it from the Stop button.
    Qt::Key stopKey = Qt::Key_Return;
    OnEachFrame([&](int) {
        stopFocusedWhileRunning &= Form1->Button2->Focused();
        if (!StopFlag)
            Application->QueueCall([&] { QTest::keyClick(Form1->Widget()->windowHandle(), stopKey); });
    });
    Form1->Button1->SetFocus();

    for (Qt::Key startKey : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        stopKey = startKey == Qt::Key_Space ? Qt::Key_Return : Qt::Key_Space;
        ASSERT_TRUE(Form1->Button1->Focused());
        // Sent to the window, so it reaches whichever button has the focus.
        QTest::keyClick(Form1->Widget()->windowHandle(), startKey);
        QTRY_VERIFY(StopFlag);
        ++runs;
        EXPECT_TRUE(Form1->Button1->Focused()) << "after run " << runs;
    }
    EXPECT_TRUE(stopFocusedWhileRunning);
}

TEST_F(MainWindowTest, AcceleratorsStartAndStopTheRun)
{
    int frames = 0;
    OnEachFrame([&](int frame) {
        frames = frame;
        if (frame == 1)
            QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_S, Qt::AltModifier);
    });
    QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(frames > 0 && StopFlag);
    EXPECT_TRUE(Form1->Button1->Focused());
}

// A Run pressed while running does all that Run does, and the loop already running goes
// on drawing from the new waveform; one Stop then ends it.
TEST_F(MainWindowTest, RunPressedWhileRunningRestartsTheRunningLoopAndOneStopEndsIt)
{
    int frames = 0;
    int runs = 0;
    std::vector<float> waveBeforeSecondRun;
    bool waveChanged = false;
    bool stopFocusedAfterSecondRun = false;
    OnEachFrame([&](int frame) {
        frames = frame;
        if (frame == 2) {
            waveBeforeSecondRun.assign(std::begin(Wave), std::end(Wave));
            Application->QueueCall([] {
                Form1->Button1->SetFocus();
                Press(Form1->Button1);
            });
        }
        if (frame == 3) {
            waveChanged = !std::equal(std::begin(Wave), std::end(Wave), waveBeforeSecondRun.begin());
            stopFocusedAfterSecondRun = Form1->Button2->Focused();
        }
        if (frame == 4)
            Application->QueueCall([] { Press(Form1->Button2); });
    });
    const TNotifyEvent run = Form1->Button1->OnClick;
    Form1->Button1->OnClick = [&](TObject* sender) {
        ++runs;
        run(sender);
    };
    Press(Form1->Button1);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(waveChanged);
    EXPECT_TRUE(stopFocusedAfterSecondRun);
    EXPECT_EQ(frames, 4) << "one Stop ends the run after the frame it was pressed in";
    EXPECT_TRUE(StopFlag);
}

TEST_F(MainWindowTest, AfterStopThePictureKeepsTheLastFrameShown)
{
    QImage lastShown;
    OnEachFrame([&](int frame) {
        lastShown = Form1->xmg->DisplayBitmap()->copy();
        if (frame == 3)
            Application->QueueCall([] { Press(Form1->Button2); });
    });
    Press(Form1->Button1);
    for (int i = 0; i < 5; ++i)
        Application->ProcessMessages();
    EXPECT_EQ(*Form1->xmg->DisplayBitmap(), lastShown);
    EXPECT_EQ(Form1->xmg->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32),
              lastShown.convertToFormat(QImage::Format_RGB32));
}

// The picture repaints from bitmap 0, which holds the frame shown between frames: every
// repaint while running shows a frame exactly as it was when it was shown, never one
// faded since, nor one half drawn.
TEST_F(MainWindowTest, EveryRepaintWhileRunningShowsAFrameAsItWasShown)
{
    TXImage3* picture = Form1->xmg;
    const std::size_t bytes = std::size_t{PictureBitmapWidth} * PictureHeight;
    // The indices of the frame last shown, and of the one shown when the picture last
    // repainted.
    std::vector<std::uint8_t> shown(bytes), atRepaint;
    OnEachFrame([&](int) { std::copy_n(picture->Rows[0][0], bytes, shown.begin()); });
    struct RepaintWatch : QObject {
        std::function<void()> onRepaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                onRepaint();
            return false;
        }
    } watch;
    watch.onRepaint = [&] { atRepaint = shown; };
    picture->Widget()->installEventFilter(&watch);

    const auto windowShows = [] {
        QWidget* window = Form1->Widget();
        return window->screen()
            ->grabWindow(window->winId(), PictureLeft, PictureTop, PictureWidth, PictureHeight)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto asShown = [picture](const std::vector<std::uint8_t>& indices) {
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
        for (int r = 0; r < PictureHeight; ++r)
            for (int x = 0; x < PictureWidth; ++x) {
                const std::uint8_t* entry = &picture->Palette[4 * indices[std::size_t{PictureBitmapWidth} * r + x]];
                image.setPixel(x, PictureTopRow - r, qRgb(entry[0], entry[1], entry[2]));
            }
        return image;
    };
    int checked = 0;
    int frames = 0;
    Form1->OnFrameDrawn = [&](TObject*) {
        ++frames;
        if (!atRepaint.empty()) {
            EXPECT_EQ(windowShows(), asShown(atRepaint)) << "repaint before frame " << frames;
            atRepaint.clear();
            ++checked;
        }
        if (checked == 3 || frames == 200000)
            StopFlag = true;
    };
    Press(Form1->Button1);
    picture->Widget()->removeEventFilter(&watch);
    EXPECT_EQ(checked, 3) << "repaints in " << frames << " frames";
}

// Holding Alt+R down sends Run after Run into the running loop. However many arrive, each
// frame is drawn from the same depth of the stack, and Stop and closing still end it all.
TEST(ProgramTest, AThousandRunPressesWhileRunningKeepTheStackFlat)
{
    constexpr int PressesPerFrame = 10;
    constexpr int PressFrames = 100;
    StopFlag = false;
    int frames = 0;
    int runs = 0;
    std::uintptr_t firstFrameDepth = 0;
    std::uintptr_t deepestFrame = UINTPTR_MAX;
    const auto key = [](Qt::Key letter) {
        Application->QueueCall([letter] { QTest::keyClick(Form1->Widget()->windowHandle(), letter, Qt::AltModifier); });
    };
    QTimer::singleShot(0, [&] {
        const TNotifyEvent run = Form1->Button1->OnClick;
        Form1->Button1->OnClick = [&runs, run](TObject* sender) {
            ++runs;
            run(sender);
        };
        Form1->xmg->Canvas()->OnChange = [&](TObject*) {
            const auto depth = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            if (++frames == 1)
                firstFrameDepth = depth;
            deepestFrame = std::min(deepestFrame, depth);
            if (frames <= PressFrames) {
                for (int i = 0; i < PressesPerFrame; ++i)
                    key(Qt::Key_R);
            } else if (frames == PressFrames + 1) {
                key(Qt::Key_S);
                Application->QueueCall([] { Form1->Close(); });
            } else {
                // Only reached if the presses were not all done with by the Stop: end
                // the test instead of running on.
                StopFlag = true;
            }
        };
        QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_R, Qt::AltModifier);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(runs, 1 + PressFrames * PressesPerFrame);
    EXPECT_EQ(frames, PressFrames + 1);
    EXPECT_NE(firstFrameDepth, 0u);
    EXPECT_EQ(deepestFrame, firstFrameDepth) << "a Run pressed while running started a deeper loop";
    EXPECT_TRUE(StopFlag);
}

TEST(ProgramTest, ClosingWhileRunningEndsTheLoopAfterThatFrameAndExitsZero)
{
    StopFlag = false;
    int frames = 0;
    int framesAtClose = 0;
    QTimer::singleShot(0, [&] {
        Form1->xmg->Canvas()->OnChange = [&](TObject*) {
            if (++frames == 3)
                Application->QueueCall([&] {
                    framesAtClose = frames;
                    Form1->Close();
                });
        };
        QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(framesAtClose, 3);
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(StopFlag);
}

// A window that cannot be built says why in a box that stays until it is read, and the
// program ends with exit code 1, not as if all went well.
TEST(ProgramTest, AFailedStartUpIsShownUntilReadAndEndsWithExitCodeOne)
{
    ASSERT_TRUE(RegisterFormDescription(TForm1::ClassName(), "object Form1: TForm1\n  NoSuchProperty = 1\nend\n"));
    QString shown;
    // The first message handled after the failure: the box is up by then.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                shown = box->text();
                box->close();
            }
    });
    ::testing::internal::CaptureStderr();
    const int exitCode = RunProgram("/opt/tools/eyediagram");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    RegisterFormDescription(TForm1::ClassName(), MainFormDescription);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(shown.contains("NoSuchProperty")) << shown.toStdString();
    EXPECT_EQ(errors.rfind("eyediagram: Property Form1.NoSuchProperty does not exist", 0), 0u) << errors;
    EXPECT_EQ(Application, nullptr);
}

// A trace that reaches the rows just under the top border (a noisy channel's can) fades out
// there as anywhere else.
TEST_F(MainWindowTest, ATracePixelUnderTheTopBorderFadesOutToo)
{
    RunOneFrame();
    TXImage3* picture = Form1->xmg;
    const int x = 416 + 40; // where a run of the picture's width per row would stop short
    for (const int r : {PictureTopRow - 3, PictureTopRow - 1})
        picture->Rows[0][r][x] = TraceIndex;
    int frames = 0;
    OnEachFrame([&](int frame) {
        frames = frame;
        if (frame == RampSteps + 1)
            Application->QueueCall([] { Press(Form1->Button2); });
    });
    Press(Form1->Button1);
    ASSERT_EQ(frames, RampSteps + 1);
    for (const int r : {PictureTopRow - 3, PictureTopRow - 1})
        EXPECT_EQ(picture->Rows[0][r][x], BackgroundIndex) << "row " << r;
}
