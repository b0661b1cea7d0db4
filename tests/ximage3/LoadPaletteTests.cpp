// Loading the palette array from a file the user picks in the open dialog.

#include "XImage3.h"
#include "PaletteEntries.h"

#include "Dialogs.h"
#include "FileDialogShown.h"
#include "PipeRescue.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers every open dialog with the given function while alive.
class DialogAnswer {
public:
    // Installs the answer for the object's lifetime and clears it with nullptr on the way out, so
    // a later test never reaches a function that still refers to a finished test's locals. Copying
    // is deleted so that only one object clears it.
    explicit DialogAnswer(TOpenDialogAnswer answer) { SetOpenDialogAnswer(std::move(answer)); }
    ~DialogAnswer() { SetOpenDialogAnswer(nullptr); }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;
};

// Confirms the given name in every dialog and notes what each dialog proposed.
struct Chooser {
    std::string choice;
    std::vector<std::string> proposed;

    // The returned function captures this, so the Chooser must outlive the DialogAnswer that holds
    // it. Each test declares the Chooser first, so it is destroyed last. Returning true confirms
    // the dialog.
    TOpenDialogAnswer Answer()
    {
        return [this](TOpenDialog& dialog) {
            proposed.push_back(dialog.FileName);
            dialog.FileName = choice;
            return true;
        };
    }
};

// Copies the whole palette array, 1024 bytes, so that two states can be compared with ==.
std::vector<std::uint8_t> Bytes(const TXImage3& image)
{
    return {std::begin(image.Palette), std::end(image.Palette)};
}

// Fills all 1024 bytes with a pattern that wraps modulo 256. With start 9, byte 100 is 9 + 300 =
// 309, stored as 53. No two neighbours are equal, so any byte the load overwrote shows up in a
// comparison.
void Fill(TXImage3& image, std::uint8_t start)
{
    for (int i = 0; i < 1024; ++i)
        image.Palette[i] = static_cast<std::uint8_t>(start + i * 3);
}

class LoadPaletteTest : public ::testing::Test {
protected:
    // Without the temporary folder, every path PathOf builds would point nowhere.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    std::string PathOf(const char* name) const { return directory.filePath(name).toStdString(); }

    std::string WriteFile(const char* name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::string path = PathOf(name);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    QTemporaryDir directory;
    // A fresh component with no owner for each test, so PalFileName starts empty and the palette
    // starts as the constructor left it.
    TXImage3 image{nullptr};
};

TEST_F(LoadPaletteTest, DialogIsSetUpAndProposesTheLastChoice)
{
    std::vector<std::string> seen;
    const DialogAnswer answer([&](TOpenDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Open Palette File");
        EXPECT_EQ(dialog.Filter, "Palette files (*.pal)|*.PAL");
        EXPECT_TRUE(dialog.InitialDir.empty());
        EXPECT_EQ(dialog.Owner(), &image);
        seen.push_back(dialog.FileName);
        dialog.FileName = PathOf("chosen.pal");
        return true;
    });

    // The first call proposes the default name, and confirming it stores the chosen path as
    // PalFileName.
    image.LoadPalette();
    EXPECT_EQ(image.PalFileName, PathOf("chosen.pal"));
    // The second call must propose that stored path, which is why seen holds "color1.pal" and then
    // the path.
    image.LoadPalette();
    EXPECT_EQ(seen, (std::vector<std::string>{"color1.pal", PathOf("chosen.pal")}));
    // The dialog does not outlive the call.
    EXPECT_EQ(image.ComponentCount(), 0);

    // A name set directly is proposed as it stands, with no folder added.
    image.PalFileName = "oscfade1.pal";
    image.LoadPalette();
    EXPECT_EQ(seen.back(), "oscfade1.pal");
}

TEST_F(LoadPaletteTest, CancelChangesNeitherNameNorPalette)
{
    // The file is a complete, readable palette, so only the cancel can explain why the colours
    // stay.
    const std::string path = WriteFile("full.pal", std::vector<std::uint8_t>(1024, 0x42));
    image.PalFileName = "oscfade1.pal";
    Fill(image, 9);
    const std::vector<std::uint8_t> before = Bytes(image);
    const DialogAnswer answer([&](TOpenDialog& dialog) {
        dialog.FileName = path;
        return false;
    });

    // A cancelled dialog makes LoadPalette return false. The other tests rely on a confirmed
    // dialog returning true.
    EXPECT_FALSE(image.LoadPalette());
    EXPECT_EQ(image.PalFileName, "oscfade1.pal");
    EXPECT_EQ(Bytes(image), before);
}

struct ContentCase {
    const char* name;
    std::vector<std::uint8_t> content;
};

// Bytes that wrap modulo 256: byte 8 is 56 + 200 = 256, stored as 0. These rarely match what
// Fill(image, 1) leaves at the same place, so a short or long read shows.
std::vector<std::uint8_t> Counting(int size)
{
    std::vector<std::uint8_t> bytes(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 200);
    return bytes;
}

class LoadPaletteContent : public LoadPaletteTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LoadPaletteContent, ReadsTheFirstBytesUpTo1024AsTheyAreStored)
{
    const ContentCase c = GetParam();
    Chooser chooser{WriteFile("test.pal", c.content), {}};
    const DialogAnswer answer(chooser.Answer());
    // The expected array starts as the filled palette and takes the file's first min(size, 1024)
    // bytes. "Longer" copies 1024 of its 1500. "Empty" copies nothing. "Shorter" keeps the filled
    // byte 1023: 1 + 1023 * 3 = 3070, which is 254.
    Fill(image, 1);
    std::vector<std::uint8_t> expected = Bytes(image);
    std::copy_n(c.content.begin(), std::min<std::size_t>(c.content.size(), 1024), expected.begin());

    image.LoadPalette();
    EXPECT_EQ(image.PalFileName, chooser.choice);
    EXPECT_EQ(Bytes(image), expected);
}

// "ControlBytes" holds carriage returns, line feeds and byte 26. A read that translated line ends,
// or stopped at 26, would change them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadPaletteContent,
    ::testing::Values(ContentCase{"ControlBytes", {13, 10, 26, 0, 26, 10, 13, 255, 13, 13, 10}},
                      ContentCase{"ThreeBytes", {250, 251, 252}}, ContentCase{"Empty", {}},
                      ContentCase{"Exactly1024", Counting(1024)}, ContentCase{"Longer", Counting(1500)},
                      ContentCase{"Shorter", Counting(1023)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadPaletteTest, FullFileThenAssignPaletteColoursTheBitmap)
{
    // Entry k is red k, green 255 - k, blue 0, and a fourth byte of 77 that must not reach the
    // flags.
    std::vector<std::uint8_t> content;
    for (int k = 0; k < 256; ++k)
        content.insert(content.end(), {std::uint8_t(k), std::uint8_t(255 - k), 0, 77});
    Chooser chooser{WriteFile("ramp.pal", content), {}};
    const DialogAnswer answer(chooser.Answer());

    // Before AssignPalette, bitmap 0 still holds the palette the constructor made. Its entry 1
    // would have green 254 if loading alone had coloured it.
    image.LoadPalette();
    // Loading alone colours no bitmap.
    EXPECT_EQ(EntriesOf(image.Bmp[0]->Palette()).entries[1].peGreen, 0);

    // The array keeps the 77s, but the bitmap's palette gets flags 0.
    image.AssignPalette(0);
    const PaletteEntries held = EntriesOf(image.Bmp[0]->Palette());
    ASSERT_EQ(held.count, 256u);
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(image.Palette[4 * k + 3], 77);
        EXPECT_EQ(held.entries[k].peRed, k);
        EXPECT_EQ(held.entries[k].peGreen, 255 - k);
        EXPECT_EQ(held.entries[k].peBlue, 0);
        EXPECT_EQ(held.entries[k].peFlags, 0);
    }
}

// ---------------------------------------------------------------------------------
// Names that give no bytes: the name is still taken, the colours stay.

enum class Unreadable { Missing, Directory, Fifo, NoPermission };

struct UnreadableCase {
    const char* name;
    Unreadable kind;
};

class LoadPaletteUnreadable : public LoadPaletteTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(LoadPaletteUnreadable, TakesTheNameAndKeepsTheColours)
{
    const UnreadableCase c = GetParam();
    // Every case uses the same name. Only what stands at that name differs: nothing, a folder, a
    // pipe with no writer, or a file of mode 0 whose 0x99 bytes differ from Fill(5).
    std::string path = PathOf("target.pal");
    switch (c.kind) {
    case Unreadable::Missing:
        break;
    case Unreadable::Directory:
        ASSERT_TRUE(QDir(directory.path()).mkdir("target.pal"));
        break;
    case Unreadable::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Unreadable::NoPermission:
        // The content would be readable but for the mode, so only the permission check can keep
        // the colours.
        WriteFile("target.pal", std::vector<std::uint8_t>(1024, 0x99));
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        // Root reads any file; the load is then made by an unprivileged child, which
        // must be able to reach the file's folder.
        ASSERT_EQ(chmod(directory.path().toLocal8Bit().constData(), 0755), 0);
        break;
    }
    Chooser chooser{path, {}};
    const DialogAnswer answer(chooser.Answer());
    Fill(image, 5);
    const std::vector<std::uint8_t> before = Bytes(image);

    // Should the load block on a pipe, a writer ends the wait, so that the test fails
    // instead of hanging. Only the pipe needs it, and the case that forks must not: a
    // child forked while another thread runs may find a lock held for good when it
    // allocates or opens a file.
    std::optional<PipeRescue> rescue;
    // The rescue thread opens the pipe for writing after 20 seconds, which frees a load that
    // blocked on it.
    if (c.kind == Unreadable::Fifo)
        rescue.emplace(path);
    // Mode 0 does not stop root, so the load runs in a child that first drops to group and user
    // 65534. The group goes first, because a process that has given up root can no longer change
    // its group.
    if (c.kind == Unreadable::NoPermission && geteuid() == 0) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            image.LoadPalette();
            // The child reports one exit code: 0 only if the drop worked, the name was taken and
            // the colours stayed. _exit ends it without destructors, so the child's copy of the
            // temporary folder is not removed under the parent.
            _exit(dropped && image.PalFileName == path && Bytes(image) == before ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged load changed colours";
        // The parent's own image never loaded anything. Setting the name lets the shared checks
        // below hold in this case too.
        image.PalFileName = path;
    } else {
        // The dialog was confirmed, so LoadPalette returns true even though no bytes came.
        EXPECT_TRUE(image.LoadPalette()) << "a file was chosen, though it could not be read";
    }
    // Finish returns true only if the rescue thread got the pipe open, which needs a reader that
    // was still waiting. Without a rescue the expression is false.
    EXPECT_FALSE(rescue && rescue->Finish()) << "the load waited for a writer";
    EXPECT_EQ(image.PalFileName, path);
    EXPECT_EQ(Bytes(image), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadPaletteUnreadable,
                         ::testing::Values(UnreadableCase{"Missing", Unreadable::Missing},
                                           UnreadableCase{"Directory", Unreadable::Directory},
                                           UnreadableCase{"Fifo", Unreadable::Fifo},
                                           UnreadableCase{"NoPermission", Unreadable::NoPermission}),
                         [](const auto& info) { return std::string(info.param.name); });

// What makes the file chosen no whole palette file is said, naming it; a whole one leaves
// nothing to say, even after one that was not.
TEST_F(LoadPaletteTest, SaysWhatMakesTheFileChosenNoWholePalette)
{
    ASSERT_TRUE(QDir(directory.path()).mkdir("folder.pal"));
    // A folder and a pipe bearing palette names, each of which must be reported as "not a file".
    ASSERT_EQ(mkfifo(PathOf("pipe.pal").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    const std::string ten = WriteFile("ten.pal", std::vector<std::uint8_t>(10, 1));
    const std::string whole = WriteFile("whole.pal", std::vector<std::uint8_t>(1024, 2));
    // The order matters. Each whole file follows a failing case, so its empty message proves that
    // a good load clears the error left by the one before.
    const Case cases[] = {
        {ten, ten + " holds 10 bytes; a palette file holds 1,024."},
        {whole, ""},
        {PathOf("missing.pal"), PathOf("missing.pal") + " cannot be opened: No such file or directory"},
        {PathOf("pipe.pal"), PathOf("pipe.pal") + " is not a file; a palette file holds 1,024 bytes."},
        {PathOf("folder.pal"), PathOf("folder.pal") + " is not a file; a palette file holds 1,024 bytes."},
        {whole, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Chooser chooser{c.path, {}};
        const DialogAnswer answer(chooser.Answer());
        // Every case confirms the dialog, so LoadPalette must return true even where it can only
        // report an error.
        ASSERT_TRUE(image.LoadPalette());
        EXPECT_EQ(image.PalFileError, c.error);
    }
}

// ---------------------------------------------------------------------------------
// The real dialog, answered the way a user would.

class RestoreCurrentDirectory {
public:
    // Saves both the working folder and ForceCurrentDirectory, and restores both in the
    // destructor, so the next test sees neither change.
    RestoreCurrentDirectory() : saved_(QDir::currentPath()), force_(ForceCurrentDirectory) {}
    ~RestoreCurrentDirectory()
    {
        QDir::setCurrent(saved_);
        ForceCurrentDirectory = force_;
    }

private:
    QString saved_;
    bool force_;
};

TEST_F(LoadPaletteTest, TheRealDialogStartsInTheCurrentDirectoryAndLoadsTheChosenFile)
{
    // Byte i is 255 - i % 256, so bytes 0 and 256 are both 255. The whole content has the size of
    // a palette file.
    std::vector<std::uint8_t> content(1024);
    for (int i = 0; i < 1024; ++i)
        content[i] = static_cast<std::uint8_t>(255 - i % 256);
    // The upper-case extension is the one the filter's *.PAL pattern names.
    const std::string path = WriteFile("Chosen.PAL", content);

    const RestoreCurrentDirectory restore;
    // With the flag set and the working folder changed, the dialog must start in the temporary
    // folder.
    ForceCurrentDirectory = true;
    ASSERT_TRUE(QDir::setCurrent(directory.path()));

    struct Seen {
        bool found = false;
        QString title;
        QString directory;
        QString proposed;
        QStringList filters;
    } seen;
    bool leftOpen = false;
    // The callback runs when the dialog is shown, inside exec. Answer queues the work so that
    // accept happens in the dialog's own loop.
    const FileDialogShown shown([&](QFileDialog& dialog) {
        FileDialogShown::Answer(dialog, [&] {
            seen.found = true;
            seen.title = dialog.windowTitle();
            // Canonical paths, so that a folder reached through a symbolic link still compares
            // equal.
            seen.directory = QDir(dialog.directory()).canonicalPath();
            seen.proposed = dialog.selectedFiles().value(0);
            seen.filters = dialog.nameFilters();
            dialog.selectFile(QString::fromStdString(path));
            static_cast<QDialog&>(dialog).accept(); // QFileDialog checks the selection first
            // A dialog that would not take the answer ends here rather than waiting for a user.
            leftOpen = dialog.isVisible();
            // Rejecting ends exec, and leftOpen makes the test fail instead of waiting.
            if (leftOpen)
                dialog.reject();
        });
    });

    image.LoadPalette();

    // Exactly one dialog must be shown per call.
    EXPECT_EQ(shown.count, 1);
    EXPECT_FALSE(leftOpen);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Open Palette File");
    EXPECT_EQ(seen.directory, QDir(directory.path()).canonicalPath());
    EXPECT_TRUE(seen.proposed.endsWith("/color1.pal")) << seen.proposed.toStdString();
    ASSERT_EQ(seen.filters.size(), 1);
    EXPECT_TRUE(seen.filters[0].startsWith("Palette files (*.pal)")) << seen.filters[0].toStdString();
    // Both sides are made canonical, because the dialog may return the path in another spelling.
    EXPECT_EQ(QFileInfo(QString::fromStdString(image.PalFileName)).canonicalFilePath(),
              QFileInfo(QString::fromStdString(path)).canonicalFilePath());
    EXPECT_EQ(Bytes(image), content);
}

} // namespace
