/*
 * Tests that the main window, started as the program starts it, matches its design: the window's
 * size, flags, buttons, font and centring; a picture that starts black in the designed palette;
 * Stop before any Run; the Alt+S accelerator; an exception from a click handler shown in a box
 * while the program carries on. Each TEST_F gets a freshly started window from the fixture, while
 * ProgramTest runs the whole program through RunProgram instead.
 */
#include "MainWindowFixture.h"
#include "PaletteEntries.h"

#include "Program.h"

#include <QPushButton>
#include <QScreen>
#include <QTimer>

TEST_F(MainWindowTest, WindowIsLaidOutAsDescribed)
{
    QWidget* window = Form1->Widget();
    EXPECT_EQ(window->windowTitle().toStdString(), "Eye Diagram for EPR4");
    EXPECT_EQ(window->size(), QSize(585, 480));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the border is fixed";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowSystemMenuHint);

    EXPECT_EQ(Form1->Button1->Caption(), "&Run");
    EXPECT_EQ(Form1->Button2->Caption(), "&Stop");
    EXPECT_EQ(Form1->Button1->Widget()->geometry(), QRect(136, 432, 75, 25));
    EXPECT_EQ(Form1->Button2->Widget()->geometry(), QRect(384, 432, 75, 25));
    // Tab order goes from Run to Stop.
    EXPECT_EQ(Form1->Button1->Widget()->nextInFocusChain(), Form1->Button2->Widget());
    EXPECT_EQ(Form1->xmg->Widget()->geometry(), QRect(PictureLeft, PictureTop, PictureWidth, PictureHeight));

    EXPECT_EQ(Form1->Color(), clBtnFace);
    EXPECT_EQ(Form1->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Form1->Font()->Height(), -11);
    EXPECT_EQ(Form1->Font()->Color(), clWindowText);
    EXPECT_EQ(Form1->Font()->Style(), 0u);
    const QRect desktop = window->screen()->availableGeometry();
    // Allows up to 4 pixels of horizontal plus vertical offset from the desktop's centre.
    EXPECT_LE((window->geometry().center() - desktop.center()).manhattanLength(), 4) << "centred on the desktop";
}

// Black inside but for the crosses, within its frame (StartUpTests.cpp shows them to the
// pixel), in the designed palette.
TEST_F(MainWindowTest, PictureStartsBlackInTheDefaultPalette)
{
    const QImage* shown = Form1->xmg->DisplayBitmap();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->size(), QSize(PictureWidth, PictureHeight));
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x) {
            // The mask drops alpha, so only the red, green and blue bytes are compared.
            const QRgb pixel = shown->pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(pixel == Black || pixel == MarkerGreen || pixel == BorderGreen) << x << "," << y;
        }

    for (int i : {0, 1}) {
        TBitmap* bitmap = Form1->xmg->Bmp[i];
        EXPECT_EQ(bitmap->Width(), PictureBitmapWidth);
        EXPECT_EQ(bitmap->Height(), PictureHeight);
        // The step from one row's start to the next equals the bitmap's width.
        EXPECT_EQ(Form1->xmg->Rows[i][1] - Form1->xmg->Rows[i][0], PictureBitmapWidth);
        const HPALETTE palette = bitmap->Palette();
        ASSERT_NE(palette, nullptr);
        const PaletteEntries held = EntriesOf(palette);
        ASSERT_EQ(held.count, 256u);
        for (int k = 0; k < 256; ++k) {
            const PALETTEENTRY& e = held.entries[k];
            const auto rgb = std::uint32_t(e.peRed) << 16 | std::uint32_t(e.peGreen) << 8 | e.peBlue;
            std::uint32_t expected = Black;
            // The ramp rises by 8 in green and blue only: entry RampFirst+31 gives 248 × 0x000101
            // = 0x00F8F8, the trace's cyan.
            if (k >= RampFirst && k <= RampLast)
                expected = std::uint32_t(8 * (k - RampFirst)) * 0x000101;
            else if (k == MarkerIndex)
                expected = MarkerGreen;
            else if (k == BorderIndex)
                expected = BorderGreen;
            EXPECT_EQ(rgb, expected) << "bitmap " << i << " entry " << k;
        }
    }
    EXPECT_EQ(Form1->xmg->PalFileName, "") << "no palette loaded to propose";
}

TEST_F(MainWindowTest, StopBeforeAnyRunSetsTheFlagAndFocusesRun)
{
    // Copies are taken now so that, after the press, they show that nothing was drawn.
    const QImage before = Form1->xmg->DisplayBitmap()->copy();
    ASSERT_NE(Form1->SurfaceImage(), nullptr) << "the scale and time axis are drawn at start-up";
    const QImage formBefore = Form1->SurfaceImage()->copy();
    // Focus starts on Stop, so Run holding focus afterwards is the press's doing.
    Form1->Button2->SetFocus();
    Press(Form1->Button2);
    // Lets the events the click queued run before the checks.
    Application->ProcessMessages();
    EXPECT_TRUE(StopFlag);
    EXPECT_TRUE(Form1->Button1->Focused());
    EXPECT_EQ(*Form1->xmg->DisplayBitmap(), before);
    EXPECT_EQ(*Form1->SurfaceImage(), formBefore) << "nothing drawn on the form";
}

TEST_F(MainWindowTest, AcceleratorClicksStop)
{
    QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_S, Qt::AltModifier);
    // The key goes through the window's event queue, so the flag is polled while events are
    // processed.
    QTRY_VERIFY(StopFlag);
    EXPECT_TRUE(Form1->Button1->Focused());
}

TEST_F(MainWindowTest, ExceptionFromAHandlerIsShownAndTheProgramCarriesOn)
{
    // Run's handler is replaced by one that throws, so the application must catch the exception
    // and show it.
    Form1->Button1->OnClick = [](TObject*) { throw std::runtime_error("no waveform today"); };
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    EXPECT_EQ(Application->LastExceptionMessage(), "no waveform today");
    bool boxShown = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == "no waveform today") {
            boxShown = true;
            EXPECT_EQ(box->windowTitle().toStdString(), "Eye Diagram for EPR4") << "titled as the window it is about";
        }
    EXPECT_TRUE(boxShown);

    // Stop still answers after the exception.
    QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    EXPECT_TRUE(StopFlag);
}

TEST(ProgramTest, ClosingTheWindowSetsTheFlagAndEndsWithExitCodeZero)
{
    StopFlag = false;
    // The zero-delay timer fires only once RunProgram's message loop is running, so the window is
    // closed from inside it.
    QTimer::singleShot(0, [] { Form1->Close(); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(StopFlag);
    // The application object is gone once RunProgram returns.
    EXPECT_EQ(Application, nullptr);
}
