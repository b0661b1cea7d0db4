// The density display in the running window, switched from the picture's menu.

#include "MainWindowFixture.h"

#include "DensityDisplay.h"
#include "EyeFrame.h"
#include "PaletteEntries.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

namespace {

class DensityWindowTest : public MainWindowTest {
protected:
    // Chooses an entry of the picture menu's Display submenu, as a user would.
    static void ChooseDisplay(const QString& caption) { ASSERT_TRUE(ChooseFromPictureMenu(caption, "Display")); }

    // Chooses an entry of the picture menu itself.
    static void ChooseFromMenu(const QString& caption) { ASSERT_TRUE(ChooseFromPictureMenu(caption)) << caption.toStdString(); }
};

// Running, the density display takes over at once and the frames go on; its picture holds
// the traces on the ramp with the border and crosses over them; back to the phosphor, the
// picture starts from black.
TEST_F(DensityWindowTest, SwitchingDisplayWhileRunningCarriesOnWithoutAGap)
{
    int frames = 0;
    int densityFrames = 0;
    QImage densityShown;
    Form1->OnFrameDrawn = [&](TObject*) {
        ++frames;
        densityFrames += Form1->DisplayKind() == TDisplay::Density;
        if (frames == 3)
            Application->QueueCall([] { ChooseDisplay("Density"); });
        if (frames == 400)
            Application->QueueCall([&] {
                Form1->CurrentDisplay().Present();
                densityShown = Form1->xmg->DisplayBitmap()->copy();
                ChooseDisplay("Phosphor");
            });
        if (frames == 401)
            Application->QueueCall([] { Press(Form1->Button2); });
    };
    Press(Form1->Button1);
    EXPECT_EQ(frames, 401);
    EXPECT_EQ(densityFrames, 397) << "from the frame after the switch to the one before the switch back";

    // The density picture: traces on the ramp in more than a few steps, border and crosses.
    std::set<QRgb> shades;
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            shades.insert(densityShown.pixel(x, PictureTopRow - r) & 0xFFFFFF);
    EXPECT_GT(shades.size(), 10u) << "counts graded on the ramp";
    EXPECT_EQ(densityShown.pixel(0, 0) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(densityShown.pixel(125, PictureTopRow - 320) & 0xFFFFFF, MarkerGreen);

    // The one phosphor frame after the switch back: its traces alone, on black.
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x) {
            const QRgb shown = Shown(x, r);
            ASSERT_TRUE(shown == TraceCyan || shown == Black || shown == MarkerGreen) << x << "," << r;
        }
}

// The density shows through the bitmap's palette, so a loaded palette recolours it.
TEST_F(DensityWindowTest, ALoadedPaletteColoursTheDensityDisplay)
{
    Form1->SetDisplay(TDisplay::Density);
    RunOneFrame();
    const PaletteEntries colours = EntriesOf(Form1->xmg->Bmp[0]->Palette());
    std::set<int> ramp;
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x) {
            const int index = Form1->xmg->Rows[0][r][x];
            const PALETTEENTRY& e = colours.entries[index];
            ASSERT_EQ(Shown(x, r), QRgb(e.peRed) << 16 | QRgb(e.peGreen) << 8 | e.peBlue) << x << "," << r;
            if (index >= RampFirst)
                ramp.insert(index);
        }
    EXPECT_TRUE(ramp.count(RampLast)) << "the most crossed pixel is at the top of the ramp";
}

// Frames come faster than a screen refreshes; the picture is painted at most once a
// refresh, the frames all drawn all the same. Counted by the program's own events, not by
// how many refreshes a stretch of wall-clock time holds: a loaded machine may draw fewer
// frames than there are refreshes, and then each frame is painted. So: no two paints come
// closer than a refresh (load only moves them further apart), and no more paints than
// frames, plus two that are not a frame's: Run redraws the scales on the window around
// the picture, which repaints it too, and the loop's end shows the last frame whole.
TEST_F(DensityWindowTest, ThePictureReachesTheScreenAtMostOncePerRefreshInEitherDisplay)
{
    using Clock = std::chrono::steady_clock;
    for (const TDisplay display : {TDisplay::Phosphor, TDisplay::Density}) {
        SCOPED_TRACE(display == TDisplay::Density ? "density" : "phosphor");
        Form1->SetDisplay(display);
        // What the switch asked to paint is painted before the count starts.
        QApplication::processEvents();
        std::vector<Clock::time_point> paints;
        struct Counter : QObject {
            std::vector<Clock::time_point>& paints;
            explicit Counter(std::vector<Clock::time_point>& p) : paints(p) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    paints.push_back(Clock::now());
                return false;
            }
        } counter(paints);
        QElapsedTimer running;
        int frames = 0;
        // The run's length only decides how many paints there are to look at.
        Form1->OnFrameDrawn = [&](TObject*) {
            if (++frames == 1)
                running.start();
            else if (running.elapsed() >= 300)
                StopFlag = true;
        };
        Form1->xmg->Widget()->installEventFilter(&counter);
        Press(Form1->Button1);
        QApplication::processEvents();
        Form1->xmg->Widget()->removeEventFilter(&counter);
        EXPECT_LE(static_cast<int>(paints.size()), frames + 2) << frames << " frames";
        // The pacing timer counts whole milliseconds from a clock read a moment apart.
        const auto refresh = std::chrono::duration<double>(Form1->xmg->RefreshInterval()) - std::chrono::milliseconds(1);
        for (std::size_t i = 1; i < paints.size(); ++i)
            EXPECT_GE(paints[i] - paints[i - 1], refresh) << "paint " << i << " of " << paints.size();
    }
}

// A change of settings starts the density afresh, whatever its persistence: with none at
// all, what is lit after the change is the new waveform's paths alone, where the old
// eye would otherwise stay for good. Time is the frames', 1/10,000 s each, as in the
// snapshot program.
TEST_F(DensityWindowTest, AChangeOfSettingsClearsTheDensityEvenWithoutFading)
{
    TChannelSettings lorentzian;
    lorentzian.Kind = TChannelKind::Lorentzian;
    lorentzian.Density = MaxDensity;
    Form1->SetFrameTime(1e-4);
    Form1->SetPersistence(std::nullopt);
    Form1->SetDisplay(TDisplay::Density);
    int frames = 0;
    Form1->OnFrameDrawn = [&](TObject*) {
        ++frames;
        if (frames == 2000)
            Application->QueueCall([&] { Form1->ApplyChannelSettings({lorentzian}); });
        if (frames == 4000)
            StopFlag = true;
    };
    Press(Form1->Button1);

    // Every window of the waveform drawn since the change, in a picture of its own.
    std::vector<std::uint8_t> pixels(std::size_t{PictureBitmapWidth} * PictureHeight);
    std::vector<PixelRow> rows(PictureHeight);
    for (int y = 0; y < PictureHeight; ++y)
        rows[static_cast<std::size_t>(y)] = pixels.data() + std::size_t{PictureBitmapWidth} * y;
    for (int window = 0; window < WindowCount; ++window)
        DrawTrace(rows.data(), Wave + FirstWindowStart + SamplesPerBit * window);
    int lit = 0;
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            if (Form1->xmg->Rows[0][r][x] >= RampFirst) {
                ++lit;
                ASSERT_EQ(rows[static_cast<std::size_t>(r)][x], TraceIndex) << x << "," << r << ": not a path of the new waveform";
            }
    EXPECT_GT(lit, 5000);
}

// "Clear" in the picture menu empties the density, running or stopped.
TEST_F(DensityWindowTest, ClearEmptiesThePicture)
{
    Form1->SetDisplay(TDisplay::Density);
    RunOneFrame();
    ChooseFromMenu("Clear");
    ExpectBorderShown();
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            ASSERT_TRUE(Shown(x, r) == Black || Shown(x, r) == MarkerGreen) << x << "," << r;
}

// Chosen while stopped, the density display shows at once: nothing counted yet, so black
// under the border and the crosses.
TEST_F(DensityWindowTest, ChosenWhileStoppedTheDensityDisplayShowsAtOnce)
{
    RunOneFrame();
    Form1->SetDisplay(TDisplay::Density);
    ExpectBorderShown();
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            ASSERT_TRUE(Shown(x, r) == Black || Shown(x, r) == MarkerGreen) << x << "," << r;
}

} // namespace

namespace {

// The ramp steps of the lit pixels inside the border, crosses left out.
std::vector<int> LitSteps()
{
    std::vector<int> steps;
    for (int r = 1; r < PictureTopRow; ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            if (const int index = Form1->xmg->Rows[0][r][x]; index > RampFirst && index <= RampLast)
                steps.push_back(index - RampFirst);
    return steps;
}

// The density display reads alike young and settled: the ideal channel at 30 dB, after a
// thousand frames (a tenth of a half-life) and after many half-lives, has its lit pixels'
// median step in the ramp's upper middle, not crowded at the top, and still a few hundred
// pixels at the top step.
TEST_F(DensityWindowTest, ThePictureReadsAlikeYoungAndSettled)
{
    for (const double jitter : {0.0, 3.0})
        for (const int frames : {1000, 80000}) {
            SCOPED_TRACE(testing::Message() << "jitter " << jitter << " %, " << frames << " frames");
            EndWindow();
            StartWindow();
            TSignalSettings ideal;
            ideal.Channel.SnrDb = 30;
            ideal.Channel.JitterPercent = jitter;
            Form1->ApplyChannelSettings(ideal);
            Form1->SetFrameTime(1e-4);
            Form1->SetDisplay(TDisplay::Density);
            int drawn = 0;
            Form1->OnFrameDrawn = [&](TObject*) {
                if (++drawn == frames)
                    StopFlag = true;
            };
            Press(Form1->Button1);
            std::vector<int> steps = LitSteps();
            ASSERT_GT(steps.size(), 5000u);
            std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
            const int median = steps[steps.size() / 2];
            EXPECT_GE(median, 14);
            EXPECT_LE(median, 23);
            EXPECT_GE(std::count(steps.begin(), steps.end(), RampSteps - 1), 200);
        }
}

} // namespace
