// The Channel window: opened with Ctrl+K beside the main window, worked from the keyboard,
// its settings taking effect at once, running or stopped, and its figures measured on the
// waveform the frames are drawn from.

#include "MainWindowFixture.h"

#include "ChannelWindow.h"
#include "Dialogs.h"
#include "EyeFrame.h"
#include "EyeMeasurement.h"
#include "EyeReport.h"
#include "SweepWindow.h"
#include "TraceSource.h"
#include "WindowPlace.h"

#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QLineSeries>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

namespace {

class ChannelWindowTest : public MainWindowTest {
protected:
    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(to, key, modifiers);
    }

    static TChannelWindow* OpenWithCtrlK()
    {
        QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        TChannelWindow* window = Form1->ChannelWindow();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }

    template <class T>
    static T* Find(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The sweep window, opened from the Channel window's button, with its range and bits.
    static TSweepWindow* OpenSweep(double from, double to, double step, int bits)
    {
        TChannelWindow* window = OpenWithCtrlK();
        if (!window)
            return nullptr;
        QTest::mouseClick(Find<QPushButton>(window, "sweep"), Qt::LeftButton);
        TSweepWindow* sweep = Form1->ChannelSweep();
        if (!sweep || !sweep->isVisible())
            return nullptr;
        const QList<QDoubleSpinBox*> boxes = sweep->findChildren<QDoubleSpinBox*>();
        EXPECT_EQ(boxes.size(), 3);
        boxes[0]->setValue(from);
        boxes[1]->setValue(to);
        boxes[2]->setValue(step);
        sweep->findChild<QSpinBox*>("bits")->setValue(bits);
        return sweep;
    }

    static void Click(QWidget* window, const char* button)
    {
        QTest::mouseClick(Find<QPushButton>(window, button), Qt::LeftButton);
    }

    // The texts the window shows of the waveform's figures, in its order.
    static std::vector<std::string> ShownFigures(TChannelWindow* window)
    {
        std::vector<std::string> shown;
        for (const TFigure& figure : Figures())
            if (figure.OfWaveform)
                shown.push_back(window->Figure(figure.Key)->text().toStdString());
        return shown;
    }

    static std::vector<std::string> ModelFigures()
    {
        std::vector<std::string> texts;
        for (const auto& [name, text] : EyeFigureTexts(EyeFiguresOf(WaveView())))
            texts.push_back(text);
        return texts;
    }

    // Runs frames frames and stops, doing at each what atFrame says (from 1); the bit
    // instants the figures had counted after each frame.
    static std::vector<std::int64_t> RunFrames(int frames, std::function<void(int frame)> atFrame = nullptr)
    {
        std::vector<std::int64_t> counted;
        OnEachFrame([&](int frame) {
            counted.push_back(Form1->FigureStatistics().Instants());
            if (atFrame)
                atFrame(frame);
            if (frame == frames)
                Application->QueueCall([] { Press(Form1->Button2); });
        });
        Press(Form1->Button1);
        Form1->xmg->Canvas()->OnChange = nullptr;
        return counted;
    }

    // Every pixel of the border and of the crosses as the frame draws them.
    static void ExpectBorderAndMarkersIntact()
    {
        ExpectBorderShown();
        for (int column : {125, 375})
            for (int row : {320, 240, 160, 80}) {
                for (int x = column - 15; x < column + 15; ++x)
                    ASSERT_EQ(Shown(x, row), MarkerGreen) << x << "," << row;
                for (int r = row - 14; r < row + 14; ++r)
                    ASSERT_EQ(Shown(column, r), MarkerGreen) << column << "," << r;
            }
    }
};

TEST_F(ChannelWindowTest, CtrlKOpensItBesideTheWindowWithoutStoppingTheRunAndEscapeHidesIt)
{
    int frames = 0;
    TChannelWindow* window = nullptr;
    OnEachFrame([&](int frame) {
        frames = frame;
        if (frame == 2)
            Application->QueueCall([&] { window = OpenWithCtrlK(); });
        if (frame == 6)
            Application->QueueCall([] { Press(Form1->Button2); });
    });
    Press(Form1->Button1);
    EXPECT_EQ(frames, 6) << "the run went on while the window was open";
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Channel");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    // Beside the main window, on its screen (WindowPlaceTests.cpp has the sides).
    const QRect screen = Form1->Widget()->screen()->availableGeometry();
    EXPECT_TRUE(CanBeReached(window->pos(), window->frameGeometry().size(), {screen})) << "on the screen";

    Key(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    QApplication::setActiveWindow(Form1->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    EXPECT_EQ(OpenWithCtrlK(), window) << "the same window again";
    EXPECT_TRUE(window->isVisible());
}

// From the keyboard alone: the tab order walks the settings and the button, the arrows
// change a setting, and the change is the channel's at once.
TEST_F(ChannelWindowTest, EverySettingIsReachedAndChangedFromTheKeyboard)
{
    RunOneFrame();
    TChannelWindow* window = OpenWithCtrlK();
    ASSERT_NE(window, nullptr);
    auto* channel = Find<QComboBox>(window, "channel");
    auto* density = Find<QDoubleSpinBox>(window, "density");
    auto* button = Find<QPushButton>(window, "ideal");
    auto* snr = Find<QDoubleSpinBox>(window, "snr");
    auto* jitter = Find<QDoubleSpinBox>(window, "jitter");
    auto* source = Find<QComboBox>(window, "source");
    EXPECT_EQ(snr->text(), "Off");
    EXPECT_EQ(jitter->text(), "Off");
    EXPECT_FALSE(density->isEnabled()) << "the density is the Lorentzian's";
    EXPECT_EQ(button->text().remove('&'), "Ideal Channel");

    channel->setFocus();
    Key(channel, Qt::Key_Down);
    EXPECT_EQ(Form1->ChannelSettings().Kind, TChannelKind::Lorentzian);
    EXPECT_TRUE(density->isEnabled());
    Key(channel, Qt::Key_Tab);
    ASSERT_TRUE(density->hasFocus());
    Key(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_DOUBLE_EQ(Form1->ChannelSettings().Density, 2.6);
    Key(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(snr->hasFocus());
    Key(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_TRUE(Form1->ChannelSettings().SnrDb.has_value());
    EXPECT_EQ(*Form1->ChannelSettings().SnrDb, MinSnrDb) << "one step up from Off is the lowest SNR";
    Key(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(jitter->hasFocus());
    Key(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Form1->ChannelSettings().JitterPercent, MinJitterPercent);
    EXPECT_EQ(DescribeChannel(Form1->ChannelSettings()), "Lorentzian PW50/T 2.6, SNR 10 dB, jitter 1 %");
    EXPECT_EQ(ShownFigures(window), ModelFigures());
    EXPECT_NE(ShownFigures(window).back(), "0 of 701") << "10 dB closes the eye for some samples";

    Key(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(source->hasFocus());
    Key(source, Qt::Key_Down);
    EXPECT_EQ(Form1->Source(), TSourceKind::Stream);
    Key(source, Qt::Key_Up);
    EXPECT_EQ(Form1->Source(), TSourceKind::Run);
    Key(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
    Key(button, Qt::Key_Space);
    EXPECT_EQ(Form1->ChannelSettings(), TChannelSettings{});
    EXPECT_EQ(snr->text(), "Off");
    EXPECT_EQ(channel->currentIndex(), 0);
    EXPECT_EQ(ShownFigures(window), (std::vector<std::string>{"0.0000", "1.000", "1.000", "1.000", "1.000", "0 of 701"}));
}

// Settings pushed to their extremes while running: the loop carries on from each new
// waveform, nothing is written outside the picture, and the border and crosses stay.
TEST_F(ChannelWindowTest, SettingsPushedToTheirExtremesWhileRunningLeaveThePictureIntact)
{
    TChannelSettings lorentzianLow;
    lorentzianLow.Kind = TChannelKind::Lorentzian;
    lorentzianLow.Density = MinDensity;
    TChannelSettings lorentzianWorst = lorentzianLow;
    lorentzianWorst.Density = MaxDensity;
    lorentzianWorst.SnrDb = MinSnrDb;
    lorentzianWorst.JitterPercent = MaxJitterPercent;
    TChannelSettings idealWorst;
    idealWorst.SnrDb = MinSnrDb;
    idealWorst.JitterPercent = MaxJitterPercent;
    const TChannelSettings steps[] = {idealWorst, lorentzianLow, lorentzianWorst, TChannelSettings{}, idealWorst};

    std::vector<float> waves;
    int frames = 0;
    OnEachFrame([&](int frame) {
        frames = frame;
        if (frame == 1)
            Application->QueueCall([] { OpenWithCtrlK(); });
        const int step = frame / 4 - 1;
        if (frame % 4 == 0 && step >= 0 && step <= int(std::size(steps)))
            Application->QueueCall([&, step] {
                if (step < int(std::size(steps))) {
                    Form1->ChannelWindow()->ShowSettings({steps[step]});
                    Form1->ApplyChannelSettings({steps[step]});
                    waves.push_back(Wave[1005]);
                } else {
                    Press(Form1->Button2);
                }
            });
    });
    Press(Form1->Button1);
    EXPECT_EQ(frames, 4 * int(std::size(steps)) + 4);
    for (std::size_t i = 1; i < waves.size(); ++i)
        EXPECT_NE(waves[i], waves[i - 1]) << "every change made a new waveform";
    EXPECT_EQ(waves.size(), std::size(steps));
    EXPECT_EQ(Form1->ChannelSettings(), idealWorst);
    EXPECT_EQ(ShownFigures(Form1->ChannelWindow()), ModelFigures());
    ExpectBorderAndMarkersIntact();
}

// The source chosen in the window decides what the frames draw and what the figures are
// measured over: a Run's figures are the waveform's 701 instants whatever the frames, a
// stream's every instant it has drawn, a trace an instant; and the stream's picture is
// the one the snapshot program draws of the same stream.
TEST_F(ChannelWindowTest, TheFiguresAndThePictureFollowTheSource)
{
    TChannelWindow* window = OpenWithCtrlK();
    ASSERT_NE(window, nullptr);
    auto* source = Find<QComboBox>(window, "source");
    auto* snr = Find<QDoubleSpinBox>(window, "snr");
    QLabel* instants = window->Figure("bit instants");
    ASSERT_NE(instants, nullptr);
    snr->setValue(20);

    source->setCurrentIndex(1);
    ASSERT_EQ(Form1->Source(), TSourceKind::Stream);
    EXPECT_EQ(RunFrames(3), (std::vector<std::int64_t>{TracesPerFrame, 2 * TracesPerFrame, 3 * TracesPerFrame}));
    Form1->ChannelWindow()->ShowFigures(Form1->FigureStatistics(), Form1->ViterbiCount(), Form1->NpCount(),
                                       TChannel(Form1->ChannelSettings()), "");
    EXPECT_EQ(instants->text(), QString::number(3 * TracesPerFrame));
    const QImage streamed = Form1->Widget()->grab().toImage().copy(PictureLeft, PictureTop, PictureWidth, PictureHeight);

    QTemporaryDir dir;
    const QString snapshot = dir.filePath("stream.png");
    QProcess program;
    program.start(SNAPSHOT_PROGRAM, {"--stream", "--snr", "20", "3", snapshot});
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage expected = QImage(snapshot).copy(PictureLeft, PictureTop, PictureWidth, PictureHeight);
    EXPECT_EQ(streamed.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));

    source->setCurrentIndex(0);
    ASSERT_EQ(Form1->Source(), TSourceKind::Run);
    EXPECT_EQ(RunFrames(2), (std::vector<std::int64_t>{MeasuredInstants, MeasuredInstants}));
    EXPECT_EQ(Form1->ViterbiCount().Bits, MeasuredInstants);
    EXPECT_EQ(ShownFigures(window), ModelFigures());
    EXPECT_EQ(instants->text(), QString::number(MeasuredInstants));
}

// On a stream, Reset Figures starts the figures again from nothing, at once and shown so;
// they then count the instants drawn since, and the traces go on.
TEST_F(ChannelWindowTest, ResetFiguresStartsTheStreamsFiguresAgain)
{
    TChannelSettings settings;
    settings.SnrDb = 12;
    Form1->ApplyChannelSettings({settings, TSourceKind::Stream});
    TChannelWindow* window = OpenWithCtrlK();
    ASSERT_NE(window, nullptr);
    auto* reset = Find<QPushButton>(window, "reset");
    ASSERT_TRUE(reset->isEnabled());
    std::int64_t countedAtReset = -1, decidedAtReset = -1;
    std::vector<std::string> shownAtReset;
    const std::vector<std::int64_t> counted = RunFrames(6, [&](int frame) {
        if (frame == 4)
            Application->QueueCall([&] {
                QTest::mouseClick(reset, Qt::LeftButton);
                countedAtReset = Form1->FigureStatistics().Instants();
                decidedAtReset = Form1->ViterbiCount().Bits;
                for (const char* key : {"bit instants", "viterbi bit errors", "eye +1.5 q"})
                    shownAtReset.push_back(window->Figure(key)->text().toStdString());
            });
    });
    ASSERT_EQ(counted.size(), 6u);
    EXPECT_EQ(counted[3], 4 * TracesPerFrame);
    EXPECT_EQ(countedAtReset, 0);
    EXPECT_EQ(decidedAtReset, 0);
    EXPECT_EQ(shownAtReset, (std::vector<std::string>{"0", "0 of 0", "n/a"}));
    EXPECT_EQ(counted[5], 2 * TracesPerFrame) << "the instants drawn since";
    // The detector goes on through the reset, deciding a bit for every instant.
    EXPECT_EQ(Form1->ViterbiCount().Bits, 2 * TracesPerFrame);
}

} // namespace

// "Sweep..." measures the present channel in the background while the windows stay in
// use, plots the slicer's and the detector's rates, and saves the curve; Cancel ends a
// long sweep at once, keeping nothing half done, and the curve before stays shown.
TEST_F(ChannelWindowTest, SweepSnrRunsInTheBackgroundPlotsAndSavesTheCurve)
{
    TSweepWindow* sweep = OpenSweep(12, 16, 2, 20000);
    ASSERT_NE(sweep, nullptr);
    Click(sweep, "start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sweep->Running(); }, 20000));
    ASSERT_EQ(sweep->Points().size(), 3u);
    EXPECT_EQ(sweep->Points()[1].Settings.SnrDb, 14.0);
    EXPECT_GT(sweep->Points()[1].Statistics.Errors(), sweep->Points()[1].Viterbi.Errors);

    QTemporaryDir dir;
    const QString path = dir.filePath("curve.csv");
    {
        SaveAnswer answer(path.toStdString());
        Click(sweep, "save");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_EQ(saved.toStdString(), SweepCsv(sweep->Points()));
    EXPECT_EQ(saved.count('\n'), 4) << "a heading and three points";

    // A folder that is not there: the box says so, and nothing is written.
    QString said;
    {
        SaveAnswer answer(dir.filePath("gone/curve.csv").toStdString());
        CloseNextMessageBox(said);
        EXPECT_FALSE(sweep->SaveCurve());
    }
    EXPECT_TRUE(said.contains("could not be saved")) << said.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("gone")));

    // A hundred million bits a point: none can complete before Cancel.
    const std::vector<TSweepPoint> before = sweep->Points();
    sweep->findChild<QSpinBox*>("bits")->setValue(100000000);
    Click(sweep, "start");
    ASSERT_TRUE(sweep->Running());
    // The window's own timer shows the sweep part done while it runs: the event loop goes
    // on beside it.
    const QProgressBar* progress = sweep->findChild<QProgressBar*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->value() > 0; }, 10000));
    EXPECT_TRUE(sweep->Running());
    EXPECT_LT(progress->value(), progress->maximum());
    Click(sweep, "cancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sweep->Running(); }, 10000));
    EXPECT_EQ(SweepCsv(sweep->Points()), SweepCsv(before)) << "the last complete curve, and no cut point";
    auto* chart = sweep->findChild<QChartView*>()->chart();
    for (QAbstractSeries* series : chart->series())
        for (const QPointF& point : static_cast<QLineSeries*>(series)->points())
            EXPECT_TRUE(point.x() == 12 || point.x() == 14 || point.x() == 16) << point.x();
    EXPECT_TRUE(Find<QPushButton>(sweep, "save")->isEnabled());

    // The next sweep's complete point takes the place of the curve before.
    sweep->findChild<QSpinBox*>("bits")->setValue(20000);
    sweep->findChildren<QDoubleSpinBox*>()[0]->setValue(14);
    sweep->findChildren<QDoubleSpinBox*>()[1]->setValue(14);
    Click(sweep, "start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sweep->Running(); }, 20000));
    ASSERT_EQ(sweep->Points().size(), 1u);
    EXPECT_EQ(SweepCsv(sweep->Points()), SweepCsv({before[1]})) << "a point is the same in any range";
}

// Start sweeps the channel as it is when pressed, changed in the Channel window after the
// sweep window opened.
TEST_F(ChannelWindowTest, StartSweepsTheChannelShownWhenItIsPressed)
{
    TSweepWindow* sweep = OpenSweep(12, 12, 1, 20000);
    ASSERT_NE(sweep, nullptr);
    TChannelWindow* window = Form1->ChannelWindow();
    auto* channel = Find<QComboBox>(window, "channel");
    channel->setFocus();
    Key(channel, Qt::Key_Down);
    Find<QDoubleSpinBox>(window, "density")->setValue(3.5);
    ASSERT_EQ(Form1->ChannelSettings().Kind, TChannelKind::Lorentzian);
    ASSERT_EQ(Form1->ChannelSettings().Density, 3.5);

    Click(sweep, "start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sweep->Running(); }, 20000));
    ASSERT_EQ(sweep->Points().size(), 1u);
    EXPECT_EQ(sweep->Points()[0].Settings.Kind, TChannelKind::Lorentzian);
    EXPECT_EQ(sweep->Points()[0].Settings.Density, 3.5);
    std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    const TChannelSettings at12 = SettingsAt(Form1->ChannelSettings(), TSweepAxis::Snr, 12);
    EXPECT_EQ(SweepCsv(sweep->Points()),
              SweepCsv({MeasurePoint(at12, {20000, std::nullopt},
                                     SweepPointSeed(TTraceSource::DefaultSeed, TSweepAxis::Snr, 12), cancel, bits)}));
}

// A system that gives no thread: a box says so, and the window is ready for another Start.
TEST_F(ChannelWindowTest, ASweepWithoutThreadsSaysSo)
{
    TSweepWindow* sweep = OpenSweep(12, 16, 2, 20000);
    ASSERT_NE(sweep, nullptr);
    sweep->MakeThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    };
    QString said;
    CloseNextMessageBox(said);
    Click(sweep, "start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 20000));
    EXPECT_TRUE(said.contains("No thread could be made")) << said.toStdString();
    EXPECT_FALSE(sweep->Running());
    EXPECT_TRUE(sweep->Points().empty());
    EXPECT_TRUE(Find<QPushButton>(sweep, "start")->isEnabled());
}
