// The picture's menu: saving what the window shows and loading a palette, from the
// keyboard and the mouse, running or stopped.

#include "MainWindowFixture.h"

#include "Dialogs.h"
#include "PaletteEntries.h"
#include "PictureMenu.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PictureMenuTest : public MainWindowTest {
protected:
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Form1->Widget()->windowHandle(), key, modifiers);
    }

    // Runs `frames` frames and stops.
    static void RunFrames(int frames)
    {
        OnEachFrame([frames](int frame) {
            if (frame == frames)
                Application->QueueCall([] { Press(Form1->Button2); });
        });
        Press(Form1->Button1);
        Form1->xmg->Canvas()->OnChange = nullptr;
    }

    // A palette file like the program's own: the ramp in one colour.
    std::string WritePalette(const char* name, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
    {
        std::vector<char> bytes(1024, 0);
        for (int i = 0; i < RampSteps; ++i) {
            bytes[4 * (RampFirst + i)] = static_cast<char>(red * i / (RampSteps - 1));
            bytes[4 * (RampFirst + i) + 1] = static_cast<char>(green * i / (RampSteps - 1));
            bytes[4 * (RampFirst + i) + 2] = static_cast<char>(blue * i / (RampSteps - 1));
        }
        bytes[4 * MarkerIndex + 1] = static_cast<char>(128);
        bytes[4 * BorderIndex] = static_cast<char>(255); // a border of another colour than today's
        const std::string path = folder.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    QTemporaryDir folder;
};

// Ctrl+S writes what the snapshot program writes after the same number of frames.
TEST_F(PictureMenuTest, CtrlSSavesTheWindowAsTheSnapshotProgramWould)
{
    RunFrames(3);
    const QString saved = folder.filePath("mine.png");
    SaveAnswer answer(saved.toStdString());
    Key(Qt::Key_S, Qt::ControlModifier);

    ASSERT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(answer.asked[0].title, "Save Picture");
    EXPECT_EQ(answer.asked[0].filter, "PNG images (*.png)|*.png");
    EXPECT_EQ(answer.asked[0].folder, QDir::currentPath().toStdString());
    EXPECT_EQ(answer.asked[0].proposed, QDir::current().filePath("eye-diagram.png").toStdString());
    EXPECT_TRUE(Application->LastExceptionMessage().empty()) << Application->LastExceptionMessage();

    const QString snapshot = folder.filePath("snapshot.png");
    QProcess process;
    process.start(SNAPSHOT_PROGRAM, {"3", snapshot});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0);
    const QImage mine(saved);
    ASSERT_EQ(mine.size(), QSize(585, 480));
    EXPECT_EQ(Rgb(mine), Rgb(QImage(snapshot)));
    EXPECT_EQ(mine.text("Description"), "Ideal EPR4, no noise, no jitter; phosphor display");
    EXPECT_EQ(mine.text("Description"), QImage(snapshot).text("Description"));

    // The next save proposes the folder last used.
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answer.asked.size(), 2u);
    EXPECT_EQ(answer.asked[1].folder, folder.path().toStdString());
}

// The right button on the picture and the Menu key open the same menu; choosing its
// first item saves while the run goes on, and the file holds the frame shown when asked.
TEST_F(PictureMenuTest, TheMenuOpensFromTheMouseAndTheKeyboardAndSavesWhileRunning)
{
    const QString saved = folder.filePath("running.png");
    SaveAnswer answer(saved.toStdString());
    QImage shownWhenAsked;
    QStringList captions;
    int frames = 0;
    OnEachFrame([&](int frame) {
        frames = frame;
        if (frame == 2)
            Application->QueueCall([&] {
                const QPoint inPicture = Form1->xmg->Widget()->mapTo(Form1->Widget(), QPoint(100, 100));
                QTest::mouseClick(Form1->Widget()->windowHandle(), Qt::RightButton, {}, inPicture);
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr) << "the right button opened no menu";
                for (QAction* action : menu->actions())
                    captions << action->text() + "|" + action->shortcut().toString();
                menu->close();
            });
        if (frame == 4)
            Application->QueueCall([&] {
                QMenu* menu = OpenPictureMenu();
                ASSERT_NE(menu, nullptr) << "the Menu key opened no menu";
                shownWhenAsked = Form1->Widget()->grab().toImage();
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            });
        if (frame == 6)
            Application->QueueCall([] { Press(Form1->Button2); });
    });
    Press(Form1->Button1);

    EXPECT_EQ(captions,
              (QStringList{"Save Picture...|Ctrl+S", "Load Palette...|Ctrl+O", "Channel...|Ctrl+K", "Display|",
                           "Clear|Ctrl+L", "Restore Defaults|"}));
    EXPECT_EQ(frames, 6) << "the run went on after the menu";
    ASSERT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(Rgb(QImage(saved)), Rgb(shownWhenAsked));
}

TEST_F(PictureMenuTest, CancellingTheSaveWritesNothing)
{
    RunFrames(1);
    SaveAnswer answer("");
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answer.asked.size(), 1u);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(Application->LastExceptionMessage().empty());
}

// A write that fails part way is reported and leaves the file that was there.
TEST_F(PictureMenuTest, AFailedSaveIsShownAndKeepsTheExistingFile)
{
    RunFrames(2);
    const QString saved = folder.filePath("kept.png");
    {
        QFile old(saved);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier picture");
    }
    SaveAnswer answer(saved.toStdString());
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Key(Qt::Key_S, Qt::ControlModifier);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(Application->LastExceptionMessage().find("could not be saved to " + saved.toStdString()),
              std::string::npos)
        << Application->LastExceptionMessage();
    EXPECT_EQ(ContentOf(saved), QByteArray("an earlier picture"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.png"});
}

// The next Save opens in the last folder that took a picture, not in one that failed.
TEST_F(PictureMenuTest, AfterAFailedSaveTheDialogOpensInTheLastFolderThatWorked)
{
    RunFrames(1);
    const QString good = folder.filePath("good");
    ASSERT_TRUE(QDir(folder.path()).mkdir("good"));
    {
        SaveAnswer answer((good + "/eye.png").toStdString());
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Application->LastExceptionMessage().empty()) << Application->LastExceptionMessage();
    }
    {
        SaveAnswer answer(folder.filePath("gone/eye.png").toStdString());
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(answer.asked.size(), 1u);
        EXPECT_EQ(answer.asked[0].folder, good.toStdString());
        EXPECT_NE(Application->LastExceptionMessage().find("could not be saved"), std::string::npos);
    }
    CloseMessageBoxes();
    QApplication::setActiveWindow(Form1->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    SaveAnswer answer("");
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(answer.asked[0].folder, good.toStdString());
}

// Ctrl+O loads a palette and the picture shows it at once, even when stopped; cancelling
// changes nothing.
TEST_F(PictureMenuTest, CtrlOLoadsAPaletteAndShowsItAtOnce)
{
    RunFrames(3);
    const QImage before = Form1->xmg->DisplayBitmap()->copy();
    {
        OpenAnswer cancel("");
        Key(Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(cancel.asked, 1);
        EXPECT_EQ(*Form1->xmg->DisplayBitmap(), before);
    }

    // A trace pixel of the last frame shown, and where a marker is.
    QPoint trace;
    for (int r = 1; r < PictureTopRow && trace.isNull(); ++r)
        for (int x = 1; x < PictureRightColumn; ++x)
            if (Shown(x, r) == TraceCyan) {
                trace = QPoint(x, r);
                break;
            }
    ASSERT_FALSE(trace.isNull());

    OpenAnswer load(WritePalette("amber.pal", 255, 176, 0));
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(load.asked, 1);
    // The last frame as it was shown, in the new colours: its newest traces at the top
    // of the new ramp, its border and markers.
    EXPECT_EQ(Shown(trace.x(), trace.y()), qRgb(255, 176, 0) & 0xFFFFFF);
    EXPECT_EQ(Shown(0, 200), 0xFF0000u);
    EXPECT_EQ(Shown(125, 320), MarkerGreen);
    for (int i : {0, 1})
        EXPECT_EQ(EntriesOf(Form1->xmg->Bmp[i]->Palette()).entries[RampLast].peRed, 255);

    // And the next run draws in the new colours.
    RunFrames(1);
    EXPECT_EQ(Shown(0, 0), 0xFF0000u);
}

// The first time, the dialog opens on the palettes that come with the program (the source
// tree's, for a program run from its build folder), proposing no name: there is no palette
// of the window's own to propose. After a choice, it proposes that file.
TEST_F(PictureMenuTest, PaletteDialogOpensOnTheShippedPalettesThenWhereTheLastChoiceWas)
{
    namespace fs = std::filesystem;
    EXPECT_EQ(TPictureMenu::ShippedPalettes(), fs::path(SHIPPED_PALETTES));
    const std::string chosen = WritePalette("amber.pal", 255, 176, 0);
    for (int round = 0; round < 2; ++round) {
        OpenAnswer cancel("");
        Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(cancel.asked, 1);
        EXPECT_EQ(fs::path(cancel.proposed).parent_path(), fs::path(SHIPPED_PALETTES));
        EXPECT_EQ(fs::path(cancel.proposed).filename(), "") << cancel.proposed;
    }
    {
        OpenAnswer load(chosen);
        Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(load.asked, 1);
        EXPECT_EQ(fs::path(load.proposed).parent_path(), fs::path(SHIPPED_PALETTES));
    }
    OpenAnswer again("");
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(again.proposed, chosen);
}

// What is not a whole palette file changes no colour, on the screen or in the palettes,
// and a message names the file and says why.
TEST_F(PictureMenuTest, AnythingButAWholePaletteFileChangesNoColourAndSaysWhy)
{
    RunFrames(3);
    const auto pathOf = [this](const char* name) { return folder.filePath(name).toStdString(); };
    const auto write = [&](const char* name, std::size_t size, char fill) {
        std::ofstream(pathOf(name), std::ios::binary) << std::string(size, fill);
        return pathOf(name);
    };
    std::string sparse = pathOf("huge.pal");
    {
        std::ofstream(sparse, std::ios::binary).put('\0');
        std::filesystem::resize_file(sparse, std::uintmax_t{1} << 30);
    }
    ASSERT_EQ(mkfifo(pathOf("pipe.pal").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string message;
    };
    const std::string ten = write("ten.pal", 10, '\xff');
    const Case cases[] = {
        {ten, " holds 10 bytes; a palette file holds 1,024."},
        {write("random.pal", 2000, '\x5a'), " holds 2,000 bytes; a palette file holds 1,024."},
        {write("empty.pal", 0, 0), " holds 0 bytes; a palette file holds 1,024."},
        {write("one.pal", 1, '\x01'), " holds 1 byte; a palette file holds 1,024."},
        {sparse, " holds 1,073,741,824 bytes; a palette file holds 1,024."},
        {pathOf("missing.pal"), " cannot be opened: No such file or directory"},
        {pathOf("pipe.pal"), " is not a file; a palette file holds 1,024 bytes."},
        // Chosen again, the same file is refused again, with its reason.
        {pathOf("missing.pal"), " cannot be opened: No such file or directory"},
        {ten, " holds 10 bytes; a palette file holds 1,024."},
    };
    const QImage shown = Form1->xmg->DisplayBitmap()->copy();
    const std::vector<std::uint8_t> palette(std::begin(Form1->xmg->Palette), std::end(Form1->xmg->Palette));
    const PaletteEntries colours = EntriesOf(Form1->xmg->Bmp[0]->Palette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenAnswer load(c.path);
        Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(load.asked, 1);
        EXPECT_EQ(Application->LastExceptionMessage(), c.path + c.message);
        EXPECT_EQ(*Form1->xmg->DisplayBitmap(), shown);
        EXPECT_EQ(std::vector<std::uint8_t>(std::begin(Form1->xmg->Palette), std::end(Form1->xmg->Palette)), palette);
        for (int i : {0, 1})
            EXPECT_TRUE(std::equal(std::begin(colours.entries), std::end(colours.entries),
                                   std::begin(EntriesOf(Form1->xmg->Bmp[i]->Palette()).entries),
                                   [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
                                       return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
                                   }));
        // The message is up and holds the window's input until it is read.
        EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{c.path + c.message});
        QApplication::setActiveWindow(Form1->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    }
}

// A palette file is opened once, to be measured and read from the same open file. Anything
// but a file is refused without being opened: a device may act on an open alone, and a pipe
// tells its writer that a reader came.
TEST_F(PictureMenuTest, AChosenPaletteIsOpenedOnceAndOnlyWhenItIsAFile)
{
    RunFrames(1);
    const auto pathOf = [this](const char* name) { return folder.filePath(name).toStdString(); };
    std::ofstream(pathOf("ten.pal"), std::ios::binary) << std::string(10, '\x20');
    ASSERT_EQ(mkfifo(pathOf("pipe.pal").c_str(), 0600), 0);
    ASSERT_EQ(symlink("pipe.pal", pathOf("pipe-link.pal").c_str()), 0);
    struct Case {
        std::string name;
        int opens;
        std::string message;
    };
    std::vector<Case> cases = {
        {"amber.pal", 1, ""},
        {"ten.pal", 1, " holds 10 bytes; a palette file holds 1,024."},
        {"pipe.pal", 0, " is not a file; a palette file holds 1,024 bytes."},
        {"pipe-link.pal", 0, " is not a file; a palette file holds 1,024 bytes."},
    };
    WritePalette("amber.pal", 255, 176, 0);
    if (mknod(pathOf("null.pal").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"null.pal", 0, " is not a file; a palette file holds 1,024 bytes."});
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.path().toLocal8Bit().constData(), IN_OPEN | IN_CLOSE_NOWRITE), 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf(c.name.c_str());
        OpenAnswer load(path);
        Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(load.asked, 1);
        // Closes are watched too, so that two opens in a row are not taken for one. The
        // link is not opened, nor what it leads to.
        int opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const bool named = c.name == event->name || (c.name == "pipe-link.pal" && std::string(event->name) == "pipe.pal");
                if ((event->mask & IN_OPEN) && event->len > 0 && named)
                    ++opens;
                at += sizeof(inotify_event) + event->len;
            }
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(Application->LastExceptionMessage(), c.message.empty() ? std::string() : path + c.message);
        CloseMessageBoxes();
        QApplication::setActiveWindow(Form1->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    }
    close(watch);
}

} // namespace
