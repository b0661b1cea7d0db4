// The density display: counts that decay with their half-life, their log scale on the ramp,
// and the display in the running window, switched from the picture's menu.

#include "MainWindowFixture.h"

#include "DensityDisplay.h"
#include "EyeFrame.h"
#include "PaletteEntries.h"
#include "Raster.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdint>
#include <vector>

namespace {

// A picture's indices, bottom row first, as the display renders into bitmap 0.
class PictureRows {
public:
    PictureRows() : pixels_(std::size_t{PictureBitmapWidth} * PictureHeight, 0xEE), rows_(PictureHeight)
    {
        for (int y = 0; y < PictureHeight; ++y)
            rows_[y] = pixels_.data() + std::size_t{PictureBitmapWidth} * y;
    }
    RowTable Rows() { return rows_.data(); }
    int At(int x, int y) const { return rows_[y][x]; }

private:
    std::vector<std::uint8_t> pixels_;
    std::vector<PixelRow> rows_;
};

struct Spot {
    int x, y;
    std::uint32_t hits;
};

// Hits put on single pixels by one-pixel lines, so the counts are known exactly.
void Hit(TDensityDisplay& display, const Spot& spot)
{
    CountLine(display.Rows(), spot.x, spot.y, spot.x + 1, spot.y, spot.hits * TDensityDisplay::HitUnit);
}

TEST(DensityScaleTest, ZeroStaysBlackTheLargestCountIsTheTopOfTheRampAndTheSmallestOneAbove)
{
    const std::uint32_t largests[] = {1, TDensityDisplay::HitUnit, 1000 * TDensityDisplay::HitUnit, 0xF0000000u};
    for (const std::uint32_t largest : largests) {
        SCOPED_TRACE(largest);
        EXPECT_EQ(TDensityDisplay::IndexFor(0, largest), BackgroundIndex);
        EXPECT_EQ(TDensityDisplay::IndexFor(largest, largest), RampLast);
        if (largest > 1) {
            EXPECT_EQ(TDensityDisplay::IndexFor(1, largest), RampFirst + 1);
        }
        // Never down as the count goes up, and every step of the ramp is used on the way.
        int previous = RampFirst + 1;
        std::vector<bool> used(RampSteps);
        for (double c = 1; c <= largest; c = std::max(c + 1, c * 1.01)) {
            const int index = TDensityDisplay::IndexFor(static_cast<std::uint32_t>(c), largest);
            ASSERT_GE(index, previous);
            used[static_cast<std::size_t>(index - RampFirst)] = true;
            previous = index;
        }
        if (largest >= 1000 * TDensityDisplay::HitUnit) {
            EXPECT_EQ(std::count(used.begin() + 1, used.end(), true), RampSteps - 1);
        }
    }
}

// One half-life later every count is half what it was, to within a unit, and shows within
// one step of the ramp of where half its count belongs; three half-lives, an eighth.
TEST(DensityDecayTest, AfterAKnownTimeCountsAndTheirRampStepsAreWhereTheHalfLifePutsThem)
{
    const Spot spots[] = {{10, 10, 100000}, {20, 10, 5000}, {30, 10, 300}, {40, 10, 12}, {50, 10, 1}};
    for (const double halfLife : {0.1, 1.0, 10.0}) {
        SCOPED_TRACE(halfLife);
        TDensityDisplay display;
        display.SetPersistence(halfLife);
        for (const Spot& spot : spots)
            Hit(display, spot);
        PictureRows picture;
        display.Render(picture.Rows(), 100.0);
        for (const Spot& spot : spots)
            EXPECT_EQ(picture.At(spot.x, spot.y), TDensityDisplay::IndexFor(spot.hits * 256, spots[0].hits * 256));

        for (const double since : {1.0, 3.0}) { // half-lives since the first render
            display.Render(picture.Rows(), 100.0 + since * halfLife);
            const double left = std::exp2(-since);
            const double largest = spots[0].hits * 256 * left;
            for (const Spot& spot : spots) {
                const double expected = spot.hits * 256 * left;
                EXPECT_NEAR(display.Count(spot.x, spot.y), expected, 2.0) << spot.hits;
                const int index = picture.At(spot.x, spot.y);
                EXPECT_LE(std::abs(index - TDensityDisplay::IndexFor(static_cast<std::uint32_t>(expected),
                                                                     static_cast<std::uint32_t>(largest))),
                          1)
                    << spot.hits;
            }
        }
        EXPECT_EQ(picture.At(60, 10), BackgroundIndex);
    }
}

// With no fading the counts only grow; past the halving threshold they are halved, and
// the picture stays as it was since its scale is relative to the largest count.
TEST(DensityDecayTest, AnInfinitePersistenceNeverFadesAndHalvingKeepsThePicture)
{
    TDensityDisplay display;
    display.SetPersistence(std::nullopt);
    Hit(display, {5, 5, 7});
    PictureRows before;
    display.Render(before.Rows(), 0.0);
    PictureRows later;
    display.Render(later.Rows(), 1e6);
    EXPECT_EQ(display.Count(5, 5), 7 * TDensityDisplay::HitUnit);
    EXPECT_EQ(later.At(5, 5), before.At(5, 5));

    CountLine(display.Rows(), 6, 5, 7, 5, TDensityDisplay::HalvingThreshold + 2);
    PictureRows big;
    display.Render(big.Rows(), 2e6);
    EXPECT_EQ(display.Count(6, 5), TDensityDisplay::HalvingThreshold / 2 + 1);
    EXPECT_EQ(display.Count(5, 5), 7 * TDensityDisplay::HitUnit / 2);
    EXPECT_EQ(big.At(6, 5), RampLast);
    const int unhalved = TDensityDisplay::IndexFor(7 * TDensityDisplay::HitUnit, TDensityDisplay::HalvingThreshold + 2);
    EXPECT_LE(std::abs(big.At(5, 5) - unhalved), 1) << "halved, a count keeps its place on the ramp";
}

TEST(DensityDecayTest, AHalfLifeIsAPositiveNumberOfSeconds)
{
    TDensityDisplay display;
    for (const double wrong : {0.0, -1.0, std::nan(""), double(INFINITY)})
        EXPECT_THROW(display.SetPersistence(wrong), std::invalid_argument) << wrong;
    EXPECT_EQ(display.Persistence(), 1.0) << "unchanged";
    display.SetPersistence(std::nullopt);
    EXPECT_FALSE(display.Persistence().has_value());
}

TEST(DensityDecayTest, ARenderIsDueOncePerRefreshAndAfterAtMostSoManyFrames)
{
    TDensityDisplay display;
    EXPECT_TRUE(display.FrameDrawn(5.0, 0.5)) << "the first frame is shown at once";
    PictureRows picture;
    display.Render(picture.Rows(), 5.0);
    EXPECT_FALSE(display.FrameDrawn(5.25, 0.5));
    EXPECT_TRUE(display.FrameDrawn(5.5, 0.5));
    display.Render(picture.Rows(), 5.5);
    for (std::uint32_t frame = 1; frame < TDensityDisplay::MaxFramesBetweenRenders; ++frame)
        ASSERT_FALSE(display.FrameDrawn(5.5, 0.5));
    EXPECT_TRUE(display.FrameDrawn(5.5, 0.5)) << "a clock that stands still cannot hold the counts up";
}

// Traces noted by window are counted all at once, and each pixel ends up with one hit for
// every noted trace that covers it: the count drawn trace by trace, each on a picture of
// its own, says which.
TEST(DensityCountTest, NotedTracesAddAHitToEachPixelTheyCoverOncePerTrace)
{
    SetChannelSettings(TChannelSettings{}); // the response, as at start-up
    RandomGen.Seed(1);
    SynthWave();
    const int windows[] = {FirstWindowStart, 2800, 2800, 3490, 7190, 2800};
    TDensityDisplay display;
    std::vector<std::uint32_t> expected(std::size_t{PictureWidth} * PictureHeight);
    for (const int start : windows) {
        display.AddTrace(start);
        PictureRows alone;
        ForEachSegmentOf(
            start,
            [](const TSegment& s, void* rows) {
                DrawLine(static_cast<RowTable>(rows), s.x0, s.y0, s.x1, s.y1, TraceIndex);
            },
            alone.Rows());
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                expected[std::size_t{PictureWidth} * y + x] += alone.At(x, y) == TraceIndex ? 1 : 0;
    }
    EXPECT_EQ(display.Count(100, 100), 0u) << "noted, not yet counted";
    display.CountTraces();
    int covered = 0;
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x) {
            ASSERT_EQ(display.Count(x, y), expected[std::size_t{PictureWidth} * y + x] * TDensityDisplay::HitUnit)
                << x << "," << y;
            covered += expected[std::size_t{PictureWidth} * y + x] != 0;
        }
    EXPECT_GT(covered, 3 * PictureWidth) << "four different traces, crossing here and there";
    display.CountTraces();
    EXPECT_EQ(display.Count(0, 0), expected[0] * TDensityDisplay::HitUnit) << "counted once only";
}

class DensityWindowTest : public MainWindowTest {
protected:
    // Chooses an entry of the picture menu's Display submenu, as a user would.
    static void ChooseDisplay(const QString& caption)
    {
        QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_Menu);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QMenu* display = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Display")
                display = action->menu();
        ASSERT_NE(display, nullptr);
        for (QAction* action : display->actions())
            if (action->text() == caption)
                action->trigger();
        menu->close();
    }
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
        densityFrames += Form1->Display() == TDisplay::Density;
        if (frames == 3)
            Application->QueueCall([] { ChooseDisplay("Density"); });
        if (frames == 400)
            Application->QueueCall([&] {
                Form1->PresentDensity();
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
// refresh, the frames all drawn all the same.
TEST_F(DensityWindowTest, ThePictureReachesTheScreenAtMostOncePerRefreshInEitherDisplay)
{
    for (const TDisplay display : {TDisplay::Phosphor, TDisplay::Density}) {
        SCOPED_TRACE(display == TDisplay::Density ? "density" : "phosphor");
        Form1->SetDisplay(display);
        int paints = 0;
        struct Counter : QObject {
            int& paints;
            explicit Counter(int& p) : paints(p) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter(paints);
        Form1->xmg->Widget()->installEventFilter(&counter);
        QElapsedTimer running;
        int frames = 0;
        Form1->OnFrameDrawn = [&](TObject*) {
            if (++frames == 1)
                running.start();
            else if (running.elapsed() >= 300)
                StopFlag = true;
        };
        Press(Form1->Button1);
        Form1->xmg->Widget()->removeEventFilter(&counter);
        const double seconds = running.nsecsElapsed() / 1e9;
        // However fast the frames come (under the sanitizers they may not outrun the
        // screen at all), no more paints than refreshes.
        EXPECT_LE(paints, std::min(frames, static_cast<int>(seconds / Form1->xmg->RefreshInterval()) + 2))
            << frames << " frames in " << seconds << " s";
    }
}

// The persistence is the density's memory: after a waveform has given way to another for
// twenty half-lives of 0.1 s, its paths are gone, while with no fading they stay beside
// the new ones. Time is the frames', 1/10,000 s each, as in the snapshot program.
TEST_F(DensityWindowTest, APastWaveformFadesWithItsHalfLifeAndStaysWithoutOne)
{
    TChannelSettings lorentzian;
    lorentzian.Channel = TChannelKind::Lorentzian;
    lorentzian.Density = MaxDensity;
    const auto litAfterASwitchOfWaveform = [&](std::optional<double> persistence) {
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        SetChannelSettings(TChannelSettings{});
        Form1->SetFrameTime(1e-4);
        Form1->SetPersistence(persistence);
        Form1->SetDisplay(TDisplay::Phosphor);
        Form1->SetDisplay(TDisplay::Density);
        int frames = 0;
        Form1->OnFrameDrawn = [&](TObject*) {
            ++frames;
            if (frames == 2000)
                Application->QueueCall([&] { Form1->ApplyChannelSettings(lorentzian); });
            if (frames == 22000)
                StopFlag = true;
        };
        Press(Form1->Button1);
        std::set<std::pair<int, int>> lit;
        for (int r = 1; r < PictureTopRow; ++r)
            for (int x = 1; x < PictureRightColumn; ++x)
                if (Form1->xmg->Rows[0][r][x] >= RampFirst)
                    lit.insert({x, r});
        return lit;
    };
    const auto fading = litAfterASwitchOfWaveform(0.1);
    const auto keeping = litAfterASwitchOfWaveform(std::nullopt);
    EXPECT_TRUE(std::includes(keeping.begin(), keeping.end(), fading.begin(), fading.end()));
    EXPECT_GT(keeping.size(), fading.size() + 2000) << "the ideal channel's paths beside the Lorentzian's";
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
