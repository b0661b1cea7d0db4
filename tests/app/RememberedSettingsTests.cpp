// What the window remembers from one run to the next: every choice made survives a
// restart; a settings file that is missing changes nothing of the designed start, and one
// with values that are wrong, of the wrong kind or naming what is gone is read for what
// is right in it, never refused; Restore Defaults and Ideal Channel bring back the designed
// state, remembered as such.

#include "MainWindowFixture.h"
#include "PaletteEntries.h"

#include "ChannelWindow.h"
#include "Dialogs.h"
#include "NumberText.h"
#include "PictureMenu.h"
#include "Program.h"
#include "RememberedSettings.h"
#include "FileContent.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The menu item captioned so, in the menu or a submenu of it.
TMenuItem* ItemIn(TComponent* owner, const std::string& caption)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* item = dynamic_cast<TMenuItem*>(component); item && item->Caption() == caption)
            return item;
        if (TMenuItem* found = ItemIn(component, caption))
            return found;
    }
    return nullptr;
}

void Choose(const std::string& caption)
{
    TMenuItem* item = ItemIn(Form1->Menu(), caption);
    ASSERT_NE(item, nullptr) << caption;
    item->Click();
}

// Ctrl with key in the main window, made active first.
void PressCtrl(Qt::Key key)
{
    QApplication::setActiveWindow(Form1->Widget());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    QTest::keyClick(Form1->Widget()->windowHandle(), key, Qt::ControlModifier);
}

// Answers the next open dialog with path, or cancels it when path is empty, and keeps what
// it proposed.
std::string AnswerOpen(const std::string& path)
{
    OpenAnswer answer(path);
    PressCtrl(Qt::Key_O);
    return answer.proposed;
}

// Answers the next save dialog likewise, and says which folder it opened in.
std::string AnswerSave(const std::string& path)
{
    SaveAnswer answer(path);
    PressCtrl(Qt::Key_S);
    return answer.asked.empty() ? std::string() : answer.asked.back().folder;
}

std::uint32_t Rgb(const PALETTEENTRY& e)
{
    return std::uint32_t(e.peRed) << 16 | std::uint32_t(e.peGreen) << 8 | e.peBlue;
}

// The colours the picture's bitmaps hold.
std::vector<std::uint32_t> PictureColours()
{
    std::vector<std::uint32_t> colours;
    for (const PALETTEENTRY& e : EntriesOf(Form1->xmg->Bmp[0]->Palette()).entries)
        colours.push_back(Rgb(e));
    return colours;
}

std::vector<std::uint32_t> DesignedColours()
{
    const TPaletteBytes designed = DesignedPalette();
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(std::uint32_t(designed[4 * i]) << 16 | std::uint32_t(designed[4 * i + 1]) << 8 | designed[4 * i + 2]);
    return colours;
}

class RememberingTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        Keep();
        StartWindow();
    }
    void TearDown() override
    {
        EndWindow();
        KeepSettings(nullptr);
    }

    void Keep() { KeepSettings(std::make_unique<TRememberedSettings>(SettingsFile().toStdString())); }
    QString SettingsFile() const { return folder_.filePath("eyediagram.conf"); }

    // The window closed as the user closes it (its closing handler keeps where the windows
    // stand), then the program started again.
    void Restart()
    {
        TCloseAction action = caHide;
        Form1->FormClose(Form1, action);
        EndWindow();
        KeepSettings(nullptr);
        Keep();
        StartWindow();
    }

    // A file written by hand, and the program started on it.
    void StartOn(const QByteArray& text)
    {
        EndWindow();
        KeepSettings(nullptr);
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        Keep();
        StartWindow();
    }

    // A palette file: the ramp in red, the border blue.
    std::string WritePalette(const char* name) const
    {
        std::string bytes(1024, '\0');
        for (int i = 0; i < RampSteps; ++i)
            bytes[4 * (RampFirst + i)] = static_cast<char>(255 * i / (RampSteps - 1));
        bytes[4 * MarkerIndex + 1] = static_cast<char>(128);
        bytes[4 * BorderIndex + 2] = static_cast<char>(255);
        const std::string path = folder_.filePath(name).toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    QTemporaryDir folder_;
};

TEST_F(RememberingTest, EveryChoiceSurvivesARestart)
{
    const std::string palette = WritePalette("red.pal");
    const QString pictures = folder_.filePath("pictures");
    ASSERT_TRUE(QDir().mkdir(pictures));
    TChannelSettings channel;
    channel.Kind = TChannelKind::Lorentzian;
    channel.Density = 3.1;
    channel.SnrDb = 27.5;
    channel.JitterPercent = 4.5;

    AnswerOpen(palette);
    Choose("Density");
    Choose("3 s");
    Form1->ApplyChannelSettings({channel, TSourceKind::Stream});
    AnswerSave((pictures + "/eye.png").toStdString());
    ASSERT_TRUE(Application->LastExceptionMessage().empty()) << Application->LastExceptionMessage();
    const QRect screen = Form1->Widget()->screen()->availableGeometry();
    const QPoint mainPlace = screen.topLeft() + QPoint(30, 40);
    const QPoint channelPlace = screen.topLeft() + QPoint(20, 60);
    Form1->Widget()->move(mainPlace);
    Form1->ShowChannelWindow();
    Form1->ChannelWindow()->move(channelPlace);

    Restart();
    EXPECT_EQ(Form1->ChannelSettings(), channel);
    EXPECT_EQ(Form1->Source(), TSourceKind::Stream);
    EXPECT_EQ(Form1->DisplayKind(), TDisplay::Density);
    EXPECT_EQ(Form1->CurrentDisplay().Describe(), "density display, persistence 3 s, log scale over 3 decades");
    EXPECT_TRUE(ItemIn(Form1->Menu(), "Density")->Checked());
    EXPECT_TRUE(ItemIn(Form1->Menu(), "3 s")->Checked());
    EXPECT_EQ(PictureColours()[RampLast], 0xFF0000u) << "the palette loaded";
    EXPECT_EQ(Shown(0, 0), 0x0000FFu) << "the frame in its colour from the start";
    EXPECT_EQ(Form1->Widget()->pos(), mainPlace);
    EXPECT_EQ(AnswerOpen(""), palette) << "Load Palette proposes the palette last loaded";
    EXPECT_EQ(AnswerSave(""), pictures.toStdString()) << "Save Picture opens where the last picture went";
    Form1->ShowChannelWindow();
    EXPECT_EQ(Form1->ChannelWindow()->pos(), channelPlace);
    EXPECT_EQ(Form1->ChannelWindow()->findChild<QDoubleSpinBox*>("snr")->value(), 27.5) << "the window shows the channel";
}

// Where the windows stood comes back to the pixel however often the program restarts: a
// place kept as the frame's and given back as the client area's moved a window up by a
// title bar each time.
TEST_F(RememberingTest, TheWindowsComeBackWhereTheyStoodRestartAfterRestart)
{
    const QRect screen = Form1->Widget()->screen()->availableGeometry();
    Form1->Widget()->move(screen.topLeft() + QPoint(30, 40));
    Form1->ShowChannelWindow();
    Form1->ChannelWindow()->move(screen.topLeft() + QPoint(20, 60));
    const QRect main = Form1->Widget()->geometry();
    const QRect mainFrame = Form1->Widget()->frameGeometry();
    const QRect channel = Form1->ChannelWindow()->geometry();
    const QRect channelFrame = Form1->ChannelWindow()->frameGeometry();
    for (int restart = 1; restart <= 5; ++restart) {
        SCOPED_TRACE(restart);
        Restart();
        Form1->ShowChannelWindow();
        ASSERT_EQ(Form1->Widget()->geometry(), main);
        ASSERT_EQ(Form1->Widget()->frameGeometry(), mainFrame);
        ASSERT_EQ(Form1->ChannelWindow()->geometry().topLeft(), channel.topLeft());
        ASSERT_EQ(Form1->ChannelWindow()->frameGeometry().topLeft(), channelFrame.topLeft());
    }
}

// With no settings file the window starts exactly as the designed one, and starting
// writes nothing.
TEST_F(RememberingTest, WithoutASettingsFileTheWindowStartsAsDesignedAndWritesNothing)
{
    const QImage picture = Form1->xmg->DisplayBitmap()->copy();
    const QImage form = Form1->SurfaceImage()->copy();
    const std::vector<std::uint32_t> colours = PictureColours();
    const QPoint place = Form1->Widget()->pos();
    EXPECT_EQ(colours, DesignedColours());
    EXPECT_EQ(Form1->ChannelSettings(), TChannelSettings{});
    EXPECT_EQ(Form1->DisplayKind(), TDisplay::Phosphor);
    EXPECT_EQ(Form1->xmg->PalFileName, "");
    EXPECT_FALSE(QFile::exists(SettingsFile()));

    // The same as a start that keeps no settings at all.
    EndWindow();
    KeepSettings(nullptr);
    StartWindow();
    EXPECT_EQ(*Form1->xmg->DisplayBitmap(), picture);
    EXPECT_EQ(*Form1->SurfaceImage(), form);
    EXPECT_EQ(PictureColours(), colours);
    EXPECT_EQ(Form1->Widget()->pos(), place);
}

// Each value is read on its own: a wrong one takes the default, the right ones beside it
// are taken, and the window always starts, with no message.
TEST_F(RememberingTest, WrongStoredValuesTakeTheDefaultAndTheWindowStarts)
{
    const std::string tenBytes = folder_.filePath("ten.pal").toStdString();
    {
        QFile file(QString::fromStdString(tenBytes));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
    }
    const std::string good = WritePalette("good.pal");
    TChannelSettings lorentzian;
    lorentzian.Kind = TChannelKind::Lorentzian;
    TChannelSettings noisy;
    noisy.SnrDb = 12.5;
    static constexpr char GarbageBytes[] = "\x00\xff\xfe[[[=\n\x01\x02]]\n=\n";
    const QByteArray garbage(GarbageBytes, sizeof GarbageBytes - 1);
    struct Case {
        QByteArray file;
        TChannelSettings channel;
        TDisplay display;
        std::optional<double> persistence;
        bool designedColours;
    };
    const std::vector<Case> cases = {
        {"[Channel]\nKind=magnetic\nDensity=9\nSNR=5\nJitter=0.5\nSource=sideways\n", {}, TDisplay::Phosphor, 1.0, true},
        {"[Channel]\nKind=lorentzian\nDensity=2.55\nSNR=25.55\nJitter=nan\n", lorentzian, TDisplay::Phosphor, 1.0, true},
        {"[Channel]\nDensity=abc\nSNR=1, 2\nJitter=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", {}, TDisplay::Phosphor, 1.0, true},
        {"[Channel]\nSNR=12.5\nJitter=inf\n", noisy, TDisplay::Phosphor, 1.0, true},
        {"[Display]\nKind=oscilloscope\nPersistence=2\n", {}, TDisplay::Phosphor, 1.0, true},
        {"[Display]\nKind=density\nPersistence=-1\n", {}, TDisplay::Density, 1.0, true},
        {"[Display]\nKind=density\nPersistence=inf\n", {}, TDisplay::Density, std::nullopt, true},
        {"[Palette]\nShown=/no/such/folder/x.pal\nLastLoaded=/no/such/folder/x.pal\n", {}, TDisplay::Phosphor, 1.0, true},
        {"[Palette]\nShown=" + QByteArray::fromStdString(tenBytes) + "\n", {}, TDisplay::Phosphor, 1.0, true},
        {"[Palette]\nShown=" + folder_.path().toLocal8Bit() + "\n", {}, TDisplay::Phosphor, 1.0, true},
        {"[Palette]\nShown=" + QByteArray::fromStdString(good) + "\n", {}, TDisplay::Phosphor, 1.0, false},
        {"[Pictures]\nFolder=/no/such/folder\n[Windows]\nMainLeft=abc\nMainTop=10\nChannelLeft=100000\nChannelTop=5\n", {},
         TDisplay::Phosphor, 1.0, true},
        {"[Windows]\nMainLeft=100000\nMainTop=100000\n", {}, TDisplay::Phosphor, 1.0, true},
        {garbage, {}, TDisplay::Phosphor, 1.0, true},
    };
    const QRect screen = Form1->Widget()->screen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        StartOn(c.file);
        EXPECT_EQ(DescribeChannel(Form1->ChannelSettings()), DescribeChannel(c.channel));
        EXPECT_EQ(Form1->ChannelSettings(), c.channel);
        EXPECT_EQ(Form1->DisplayKind(), c.display);
        const TDisplay shown = Form1->DisplayKind();
        Form1->SetDisplay(TDisplay::Density);
        EXPECT_EQ(Form1->CurrentDisplay().Describe(),
                  "density display, persistence " + (c.persistence ? ShortestText(*c.persistence) + " s" : "infinite") + ", log scale over 3 decades");
        Form1->SetDisplay(shown);
        EXPECT_EQ(PictureColours() == DesignedColours(), c.designedColours);
        EXPECT_EQ(Form1->xmg->PalFileName, "");
        EXPECT_LE((Form1->Widget()->geometry().center() - screen.center()).manhattanLength(), 4) << "centred";
        EXPECT_EQ(AnswerSave(""), QDir::currentPath().toStdString());
        Form1->ShowChannelWindow();
        EXPECT_TRUE(screen.intersects(Form1->ChannelWindow()->frameGeometry())) << "the Channel window on the screen";
        EXPECT_TRUE(Application->LastExceptionMessage().empty()) << Application->LastExceptionMessage();
    }
}

// Stored tenths come back as the very tenths written, not a step's multiple a rounding
// away: the picture's description reads "PW50/T 1.2", never "1.2000000000000002".
TEST_F(RememberingTest, StoredTenthsComeBackExactly)
{
    StartOn("[Channel]\nKind=lorentzian\nDensity=1.2\nSNR=33.3\nJitter=17.9\n");
    EXPECT_EQ(Form1->ChannelSettings().Density, 1.2);
    EXPECT_EQ(Form1->ChannelSettings().SnrDb, 33.3);
    EXPECT_EQ(Form1->ChannelSettings().JitterPercent, 17.9);
    EXPECT_EQ(DescribeChannel(Form1->ChannelSettings()), "Lorentzian PW50/T 1.2, SNR 33.3 dB, jitter 17.9 %");
}

// Restore Defaults brings back the designed channel, display, persistence and colours at
// once, and keeps them; Ideal Channel the designed channel.
TEST_F(RememberingTest, RestoreDefaultsAndIdealChannelBringBackTheDesignedStateAndKeepIt)
{
    const std::string palette = WritePalette("red.pal");
    TChannelSettings channel;
    channel.Kind = TChannelKind::Lorentzian;
    channel.SnrDb = 20;
    Form1->ApplyChannelSettings({channel});
    Form1->ShowChannelWindow();
    Form1->ChannelWindow()->findChild<QPushButton*>("ideal")->click();
    EXPECT_EQ(Form1->ChannelSettings(), TChannelSettings{});
    Restart();
    EXPECT_EQ(Form1->ChannelSettings(), TChannelSettings{}) << "Ideal Channel is remembered";

    AnswerOpen(palette);
    Choose("Density");
    Choose("Infinite");
    Form1->ApplyChannelSettings({channel});
    Form1->ShowChannelWindow();
    ASSERT_NE(PictureColours(), DesignedColours());

    Choose("Restore Defaults");
    const auto expectDesigned = [] {
        EXPECT_EQ(Form1->ChannelSettings(), TChannelSettings{});
        EXPECT_EQ(Form1->DisplayKind(), TDisplay::Phosphor);
        EXPECT_TRUE(ItemIn(Form1->Menu(), "Phosphor")->Checked());
        EXPECT_TRUE(ItemIn(Form1->Menu(), "1 s")->Checked());
        EXPECT_EQ(PictureColours(), DesignedColours());
        EXPECT_EQ(Shown(0, 0), BorderGreen);
        EXPECT_EQ(Shown(125, 320), MarkerGreen);
    };
    expectDesigned();
    EXPECT_EQ(Form1->ChannelWindow()->findChild<QDoubleSpinBox*>("snr")->text().toStdString(), "Off") << "the window shows it";
    Form1->SetDisplay(TDisplay::Density);
    EXPECT_EQ(Form1->CurrentDisplay().Describe(), "density display, persistence 1 s, log scale over 3 decades");
    Form1->SetDisplay(TDisplay::Phosphor);

    Restart();
    expectDesigned();
    EXPECT_EQ(AnswerOpen(""), palette) << "the palette last loaded is still proposed";
}

// The window program keeps its settings in the user's configuration folder, named for it;
// the tests' own folder here.
TEST(ProgramSettingsTest, TheWindowProgramKeepsItsSettingsInTheUsersConfigurationFolder)
{
    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/eyediagram/eyediagram.conf";
    QFile::remove(file);
    StopFlag = false;
    QTimer::singleShot(0, [] {
        EXPECT_NE(KeptSettings(), nullptr);
        Form1->SetDisplay(TDisplay::Density);
        Form1->Close();
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(KeptSettings(), nullptr) << "kept for the run alone";
    const QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(settings.value("Display/Kind").toString().toStdString(), "density") << file.toStdString();
    EXPECT_TRUE(settings.contains("Windows/MainLeft"));
}

// Root with another user's home (as `sudo -E` leaves it): the settings go where the
// configuration folder was made safe, never into that home.
TEST(ProgramSettingsTest, UnderAnotherUsersHomeTheSettingsStayOutOfIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a home of another user's takes root to make";
    QTemporaryDir top;
    ASSERT_EQ(chmod(top.path().toLocal8Bit().constData(), 0755), 0);
    const QString home = top.filePath("home");
    for (const QString& folder : {home, home + "/.config"}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(chown(folder.toLocal8Bit().constData(), Nobody, Nobody), 0);
    }
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfiguration = qgetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    unsetenv("XDG_CONFIG_HOME");

    std::string kept;
    StopFlag = false;
    QTimer::singleShot(0, [&kept] {
        kept = KeptSettings()->FileName();
        Form1->SetDisplay(TDisplay::Density);
        Form1->Close();
    });
    EXPECT_EQ(RunProgram(), 0);

    setenv("HOME", savedHome.constData(), 1);
    setenv("XDG_CONFIG_HOME", savedConfiguration.constData(), 1);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromLocal8Bit(savedConfiguration));

    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept.rfind(home.toStdString(), 0), std::string::npos) << kept;
    EXPECT_TRUE(QDir(home + "/.config").isEmpty());
    const QSettings settings(QString::fromStdString(kept), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Display/Kind").toString().toStdString(), "density") << kept;
}

// The settings file as the program reads and saves it, apart from the window.
class SettingsFileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return folder_.filePath(name).toStdString(); }
    static std::string Warnings() { return ::testing::internal::GetCapturedStderr(); }

    QTemporaryDir folder_;
};

// A device where the settings file would be, or a link to one (as a link to /dev/null), is
// how a user switches the settings off: it is never replaced, nothing is said, and what is
// chosen holds for the run.
TEST_F(SettingsFileTest, ADeviceOrALinkToOneSwitchesTheSettingsOff)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device takes root";
    const std::string device = PathOf("null");
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(symlink(device.c_str(), PathOf("eyediagram.conf").c_str()), 0);
    for (const std::string& path : {device, PathOf("eyediagram.conf")}) {
        SCOPED_TRACE(path);
        ::testing::internal::CaptureStderr();
        {
            TRememberedSettings settings(path);
            settings.RememberDisplay(TDisplay::Density);
            settings.RememberWindowPlace("Main", QPoint(10, 20));
            EXPECT_EQ(settings.Display(), TDisplay::Density);
        }
        EXPECT_EQ(Warnings(), "");
        struct stat status {};
        ASSERT_EQ(lstat(device.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        ASSERT_EQ(lstat(PathOf("eyediagram.conf").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"eyediagram.conf", "null"}));
}

// Root's configuration folder in a shared folder (as HOME=/tmp/x): whatever another user
// made there after the start, the settings are saved only into a folder root opened as its
// own, never through the link planted there. What root chose holds for the run, and the
// failure is told once.
TEST_F(SettingsFileTest, SettingsAreNotSavedThroughAFolderAnotherUserMadeAfterTheStart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user's takes root to make";
    ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0);
    const std::string secret = PathOf("secret");
    {
        QFile file(QString::fromStdString(secret));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root's alone");
    }
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(PathOf("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(PathOf("shared").c_str(), 01777), 0);

    ::testing::internal::CaptureStderr();
    TRememberedSettings settings(PathOf("shared/config/eyediagram/eyediagram.conf"));
    for (const char* made : {"shared/config", "shared/config/eyediagram"}) {
        ASSERT_EQ(mkdir(PathOf(made).c_str(), 0777), 0);
        ASSERT_EQ(chown(PathOf(made).c_str(), Nobody, Nobody), 0);
    }
    const std::string planted = PathOf("shared/config/eyediagram/eyediagram.conf");
    ASSERT_EQ(symlink(secret.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), Nobody, Nobody), 0);
    settings.RememberDisplay(TDisplay::Density);
    settings.RememberPersistence(std::nullopt);
    const std::string warnings = Warnings();

    EXPECT_EQ(ContentOf(secret), "root's alone");
    struct stat status {};
    ASSERT_EQ(stat(secret.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(settings.Display(), TDisplay::Density);
    EXPECT_EQ(settings.Persistence(), std::nullopt);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find(settings.FileName()), std::string::npos) << warnings;
}

// A settings file far larger than the program ever writes (a megabyte; the program's own is
// a few hundred bytes) is not read, nor rewritten at every change: it is told once and left
// as it is.
TEST_F(SettingsFileTest, AHugeSettingsFileIsIgnoredAndLeftAsItIs)
{
    const std::string path = PathOf("eyediagram.conf");
    QByteArray huge = "[Display]\nKind=density\n[Padding]\n";
    for (int i = 0; huge.size() <= qsizetype{TRememberedSettings::MaxFileBytes}; ++i)
        huge += "Key" + QByteArray::number(i) + "=" + QByteArray(40, 'x') + "\n";
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(huge), huge.size());
    }
    ::testing::internal::CaptureStderr();
    {
        TRememberedSettings settings(path);
        EXPECT_EQ(settings.Display(), Displays().front().Kind) << "not read";
        settings.RememberDisplay(TDisplay::Density);
        settings.RememberWindowPlace("Main", QPoint(10, 20));
        EXPECT_EQ(settings.Display(), TDisplay::Density) << "kept for the run";
    }
    const std::string warnings = Warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find(path), std::string::npos) << warnings;
    EXPECT_TRUE(ContentOf(path) == huge) << "left as it was";
}

// A remembered place is taken only when its numbers are within any desktop's reach; one
// beyond, written by hand, reads as none, before any sum is made with it.
TEST_F(SettingsFileTest, ARememberedPlaceBeyondAnyDesktopReadsAsNone)
{
    const std::string path = PathOf("eyediagram.conf");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Windows]\nMainLeft=2147483647\nMainTop=0\nChannelLeft=-2147483648\nChannelTop=5\n"
                   "SweepLeft=-300\nSweepTop=1048576\n");
    }
    const TRememberedSettings settings(path);
    EXPECT_EQ(settings.WindowPlace("Main"), std::nullopt);
    EXPECT_EQ(settings.WindowPlace("Channel"), std::nullopt);
    EXPECT_EQ(settings.WindowPlace("Sweep"), QPoint(-300, 1048576));
}

// Two runs at once: what each one chose is kept, as each saves over what the other saved.
TEST_F(SettingsFileTest, TwoRunsAtOnceKeepWhatEachChose)
{
    const std::string path = PathOf("eyediagram.conf");
    TRememberedSettings first(path);
    TRememberedSettings second(path);
    first.RememberDisplay(TDisplay::Density);
    second.RememberPersistence(std::nullopt);
    const TRememberedSettings after(path);
    EXPECT_EQ(after.Display(), TDisplay::Density);
    EXPECT_EQ(after.Persistence(), std::nullopt);
}

} // namespace
