// Root running with another user's home, as `sudo -E` leaves it: what Qt keeps of its file
// dialogs, and whatever the program keeps, stays out of folders that user controls, where a
// link could send it over any file.

#include "ConfigurationFolder.h"
#include "Dialogs.h"
#include "FileDialogShown.h"
#include "Forms.h"
#include "FileContent.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts back the variables that say where a user's folders are, and Qt's settings folder
// with them.
class SavedUserFolders {
public:
    SavedUserFolders()
    {
        for (const char* name : Names)
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
    }
    ~SavedUserFolders()
    {
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, folder);
    }
    SavedUserFolders(const SavedUserFolders&) = delete;
    SavedUserFolders& operator=(const SavedUserFolders&) = delete;

private:
    static constexpr const char* Names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                            "XDG_STATE_HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(ConfigurationFolder, AFileDialogUnderAnotherUsersHomeWritesNothingThere)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a home of another user's takes root to make";
    QTemporaryDir top;
    ASSERT_EQ(chmod(top.path().toLocal8Bit().constData(), 0755), 0);
    const QString home = top.filePath("home");
    const QString target = top.filePath("root-only");
    const QString planted = home + "/.config/QtProject.conf";
    for (const QString& folder : {home, home + "/.config"}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(chown(folder.toLocal8Bit().constData(), Nobody, Nobody), 0);
    }
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root's alone\n");
    }
    ASSERT_EQ(chmod(target.toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(symlink(target.toLocal8Bit().constData(), planted.toLocal8Bit().constData()), 0);
    ASSERT_EQ(lchown(planted.toLocal8Bit().constData(), Nobody, Nobody), 0);

    const SavedUserFolders restore;
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        unsetenv(name);
    int shownCount = 0;
    {
        // The start-up both programs go through.
        TApplication application;
        Application->Initialize();
        TForm form(nullptr);
        const FileDialogShown shown([](QFileDialog& dialog) { FileDialogShown::Answer(dialog, [&dialog] { dialog.reject(); }); });
        TOpenDialog dialog(&form);
        dialog.Title = "Open Palette File";
        dialog.Filter = "Palette files (*.pal)|*.PAL";
        dialog.InitialDir = top.path().toStdString();
        EXPECT_FALSE(dialog.Execute());
        shownCount = shown.count;
    } // the window takes its dialog along, which then writes what it keeps
    EXPECT_EQ(shownCount, 1);

    EXPECT_EQ(ContentOf(target), QByteArray("root's alone\n"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    // What the dialog keeps went to a folder of root's own that no one else can enter.
    const QString used = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(used.isEmpty());
    EXPECT_FALSE(used.startsWith(home)) << used.toStdString();
    struct stat status {};
    ASSERT_EQ(stat(QFileInfo(used).absolutePath().toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 077, 0u);
    EXPECT_TRUE(QFile::exists(used + "/QtProject.conf"));
}

} // namespace

namespace {

// Without a runtime folder (a root login outside a desktop session), the run gets one of its
// own, made for it alone and removed at its end, and Qt has nothing to warn about; one that
// is set is left as it is.
TEST(RuntimeFolder, AMissingRuntimeFolderIsMadeForTheRunAlone)
{
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    unsetenv("XDG_RUNTIME_DIR");
    UseRuntimeFolderSafely();
    const char* made = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(made, nullptr);
    const std::string folder = made;
    struct stat status {};
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.front(), '/');

    UseRuntimeFolderSafely();
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), folder) << "a folder that is set stays";

    RemovePrivateFolderNow();
    EXPECT_NE(lstat(folder.c_str(), &status), 0) << "removed";
    if (saved)
        setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
