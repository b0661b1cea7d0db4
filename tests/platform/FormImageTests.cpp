// Saving a window's picture: what each kind of name it is given ends up holding, and that
// nothing but a regular file is ever replaced.

#include "FormImage.h"
#include "Forms.h"
#include "FileContent.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A PNG with more bytes after its end chunk: one written over a longer file in place.
bool HasStaleTail(const QByteArray& content)
{
    const QByteArray end("IEND\xae\x42\x60\x82", 8);
    const qsizetype at = content.indexOf(end);
    return content.startsWith("\x89PNG\r\n\x1a\n") && at >= 0 && at + end.size() < content.size();
}

class FormImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_.SetClientWidth(64);
        form_.SetClientHeight(48);
    }

    std::string PathOf(const char* name) const { return folder_.filePath(name).toStdString(); }

    // A character device like the system's own, made here so that no test touches those.
    std::string Device(const char* name, unsigned minor)
    {
        const std::string path = PathOf(name);
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            return {};
        return path;
    }

    static bool IsCharacterDevice(const std::string& path)
    {
        struct stat status {};
        return lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
    }
    static bool IsLink(const std::string& path)
    {
        struct stat status {};
        return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }

    TForm form_{nullptr};
    QTemporaryDir folder_;
};

TEST_F(FormImageTest, DevicesAreWrittenAsTheyStandAndNeverReplaced)
{
    const std::string null = Device("null", 3);
    const std::string full = Device("full", 7);
    if (null.empty() || full.empty())
        GTEST_SKIP() << "making a device takes root: " << std::strerror(errno);
    const std::string link = PathOf("latest.png");
    ASSERT_EQ(symlink("null", link.c_str()), 0);

    const TFormImage image(&form_);
    std::string error;
    EXPECT_TRUE(image.SaveToFile(null, error)) << error;
    EXPECT_TRUE(image.SaveToFile(link, error)) << error;
    EXPECT_FALSE(image.SaveToFile(full, error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    for (const std::string& device : {null, full})
        EXPECT_TRUE(IsCharacterDevice(device)) << device;
    EXPECT_TRUE(IsLink(link));
    for (const std::string& device : {null, full, link})
        EXPECT_TRUE(CanSaveFile(device, error)) << device << ": " << error;
}

TEST_F(FormImageTest, NamesNoPictureCanBeWrittenToAreRefusedAndLeftAsTheyWere)
{
    ASSERT_TRUE(QDir(folder_.path()).mkdir("folder"));
    ASSERT_EQ(symlink("b", PathOf("a").c_str()), 0);
    ASSERT_EQ(symlink("a", PathOf("b").c_str()), 0);
    ASSERT_EQ(mkfifo(PathOf("unread").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"", "no file name given"},
        {PathOf("folder"), std::strerror(EISDIR)},
        {PathOf("a"), std::strerror(ELOOP)},
        {PathOf("unread"), "nothing is reading from it"},
    };
    const TFormImage image(&form_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(image.SaveToFile(c.path, error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    for (const char* refused : {"", "folder", "a"})
        EXPECT_FALSE(CanSaveFile(*refused ? PathOf(refused) : std::string(), error)) << refused;
    EXPECT_TRUE(IsLink(PathOf("a")));
    EXPECT_TRUE(IsLink(PathOf("b")));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(PathOf("folder"))).isDir());
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 3)
        << "a, b and the pipe, and nothing new";
}

// A pipe named by its path (as /dev/stdout names a pipe) carries the PNG; one whose reader
// has gone fails with the reason and leaves the program running.
TEST_F(FormImageTest, APipeCarriesThePictureAndABrokenOneIsAnError)
{
    const TFormImage image(&form_);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string writeEnd = "/proc/self/fd/" + std::to_string(ends[1]);
    QByteArray received;
    std::thread reader([&] {
        char chunk[4096];
        ssize_t got;
        while ((got = read(ends[0], chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<qsizetype>(got));
    });
    std::string error;
    const bool saved = image.SaveToFile(writeEnd, error);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    ASSERT_TRUE(saved) << error;
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(received, "png"));
    EXPECT_EQ(picture.size(), QSize(64, 48));

    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_FALSE(image.SaveToFile("/proc/self/fd/" + std::to_string(ends[1]), error));
    EXPECT_EQ(error, std::strerror(EPIPE));
    close(ends[1]);
}

// A name without a folder is in the current folder, and "sub/../" walks as it reads.
TEST_F(FormImageTest, RelativeNamesStartInTheCurrentFolder)
{
    ASSERT_TRUE(QDir(folder_.path()).mkdir("sub"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    const TFormImage image(&form_);
    std::string error;
    const bool may = CanSaveFile("here.png", error);
    const bool wrote = image.SaveToFile("here.png", error) && image.SaveToFile("sub/../there.png", error);
    QDir::setCurrent(saved);
    EXPECT_TRUE(may);
    EXPECT_TRUE(wrote) << error;
    EXPECT_EQ(QImage(folder_.filePath("here.png")).size(), QSize(64, 48));
    EXPECT_EQ(QImage(folder_.filePath("there.png")).size(), QSize(64, 48));
}

// Asking whether a name can be saved to makes, writes and changes nothing there: it is asked
// before the first frame is drawn, and the answer may still be no.
TEST_F(FormImageTest, AskingWhetherANameCanBeSavedToTouchesNothing)
{
    ASSERT_TRUE(WriteContent(PathOf("old.png"), "an earlier picture"));
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("old.png", PathOf("link.png").c_str()), 0);
    std::vector<std::string> names{"new.png", "old.png", "link.png", "pipe"};
    if (!Device("null", 3).empty())
        names.push_back("null");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder_.path().toLocal8Bit().constData(),
                                IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO),
              0);

    for (const std::string& name : names) {
        std::string error;
        EXPECT_TRUE(CanSaveFile(PathOf(name.c_str()), error)) << name << ": " << error;
    }
    char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    const int why = errno;
    close(watch);
    EXPECT_EQ(got, -1) << "the folder saw something happen";
    EXPECT_EQ(why, EAGAIN);
    EXPECT_EQ(ContentOf(PathOf("old.png")), QByteArray("an earlier picture"));
}

// In a folder anyone may write to and only an entry's owner may clear, as /tmp, a symbolic
// link another user made is not followed, on the way or at the end: planted there, it would
// turn a save by root into the overwriting of any file. The user's own links are followed,
// and the folder owner's, as the kernel's rule for such folders has it.
TEST_F(FormImageTest, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user's takes root to make";
    ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0);
    for (const char* shared : {"shared", "theirs"}) {
        ASSERT_EQ(mkdir(PathOf(shared).c_str(), 0700), 0);
        ASSERT_EQ(chmod(PathOf(shared).c_str(), 01777), 0);
    }
    ASSERT_EQ(chown(PathOf("theirs").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(mkdir(PathOf("private").c_str(), 0700), 0);
    const std::string secret = PathOf("private/secret");
    ASSERT_TRUE(WriteContent(secret, "root's alone"));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

    struct Case {
        const char* link;
        const char* target;
        uid_t owner;
        const char* saved;   // the name the picture is saved to
        const char* written; // where it lands; null when the save is refused
    };
    const Case cases[] = {
        {"shared/eye.png", "../private/secret", Nobody, "shared/eye.png", nullptr},
        {"shared/new.png", "../private/new.png", Nobody, "shared/new.png", nullptr},
        {"shared/shots", "../private", Nobody, "shared/shots/eye.png", nullptr},
        // Root's own link, leading to the planted one.
        {"shared/mine.png", "eye.png", 0, "shared/mine.png", nullptr},
        {"shared/own.png", "../private/own.png", 0, "shared/own.png", "private/own.png"},
        {"theirs/eye.png", "../private/theirs.png", Nobody, "theirs/eye.png", "private/theirs.png"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(symlink(c.target, PathOf(c.link).c_str()), 0) << c.link;
        ASSERT_EQ(lchown(PathOf(c.link).c_str(), c.owner, c.owner), 0) << c.link;
    }
    const TFormImage image(&form_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        std::string error;
        const bool followed = c.written != nullptr;
        EXPECT_EQ(CanSaveFile(PathOf(c.saved), error), followed) << error;
        if (!followed) {
            EXPECT_EQ(error, "a symbolic link another user made in a shared folder is not followed");
        }
        error.clear();
        EXPECT_EQ(image.SaveToFile(PathOf(c.saved), error), followed) << error;
        if (followed) {
            EXPECT_EQ(QImage(QString::fromStdString(PathOf(c.written))).size(), QSize(64, 48));
        } else {
            EXPECT_EQ(error, "a symbolic link another user made in a shared folder is not followed");
        }
        EXPECT_TRUE(IsLink(PathOf(c.link)));
    }
    struct stat status {};
    ASSERT_EQ(stat(secret.c_str(), &status), 0);
    EXPECT_EQ(ContentOf(secret), QByteArray("root's alone"));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(PathOf("private").c_str()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"own.png", "secret", "theirs.png"}));
}

// A file the picture replaces keeps its owner, group and permissions: root saving over a
// user's read-only file leaves it theirs and read-only. Set-user and set-group bits have no
// business on a picture and are not kept.
TEST_F(FormImageTest, AReplacedFileKeepsItsOwnerGroupAndPermissions)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of another user's takes root to make";
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        mode_t kept;
    };
    const Case cases[] = {
        {"read-only.png", 0444, Nobody, Nobody, 0444},
        {"group.png", 0640, 0, Nobody, 0640},
        {"set-ids.png", 06755, Nobody, Nobody, 0755},
    };
    const TFormImage image(&form_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        ASSERT_TRUE(WriteContent(path, "an earlier picture"));
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string error;
        ASSERT_TRUE(image.SaveToFile(path, error)) << error;
        struct stat status {};
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, c.owner);
        EXPECT_EQ(status.st_gid, c.group);
        EXPECT_EQ(status.st_mode & 07777, c.kept);
        EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(64, 48));
    }
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file is left";
}

// Another process switches the name between a file and a link to a device, as fast as it
// can, while the picture is saved. Whatever the save meets, the device stays a device and
// no file ends up holding the picture followed by what it held before. Once with root
// switching in a folder of its own, once with another user in a shared folder.
struct SwapCase {
    const char* name;
    uid_t swapper;
    mode_t folderMode;
};

class SwappedNameTest : public FormImageTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedNameTest, NeitherReplacesTheDeviceNorLeavesAStaleTail)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a device and another user's files take root to make";
    const SwapCase c = GetParam();
    ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0);
    const TFormImage image(&form_);
    const QByteArray earlier(65536, 'x');
    constexpr int Saves = 100;
    int replaced = 0;
    int staleTails = 0;
    int saved = 0;
    for (int run = 0; run < Saves; ++run) {
        const std::string folder = PathOf(("run" + std::to_string(run)).c_str());
        const std::string name = folder + "/eye.png";
        const std::string other = folder + "/other";
        const std::string device = folder + "/device";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_TRUE(WriteContent(name, earlier));
        ASSERT_EQ(chown(name.c_str(), c.swapper, c.swapper), 0);
        ASSERT_EQ(symlink("device", other.c_str()), 0);
        ASSERT_EQ(lchown(other.c_str(), c.swapper, c.swapper), 0);

        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t swapper = fork();
        ASSERT_NE(swapper, -1);
        if (swapper == 0) {
            close(started[0]);
            if (c.swapper != 0 && (setgid(c.swapper) != 0 || setuid(c.swapper) != 0))
                _exit(1);
            for (long i = 0; i < 20'000'000; ++i) {
                renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
                if (i == 0)
                    close(started[1]);
            }
            _exit(0);
        }
        close(started[1]);
        char nothing;
        ASSERT_EQ(read(started[0], &nothing, 1), 0);
        close(started[0]);
        std::string error;
        saved += image.SaveToFile(name, error) ? 1 : 0;
        kill(swapper, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(swapper, &status, 0), swapper);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the swapper ended before the save did";

        if (!IsCharacterDevice(device))
            ++replaced;
        for (const std::string& path : {name, other}) {
            struct stat entry {};
            if (lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && HasStaleTail(ContentOf(path)))
                ++staleTails;
        }
        QDir(QString::fromStdString(folder)).removeRecursively();
    }
    EXPECT_EQ(replaced, 0) << "saves that replaced the device, of " << Saves;
    EXPECT_EQ(staleTails, 0) << "saves that left a stale tail, of " << Saves;
    if (c.swapper == 0) {
        EXPECT_EQ(saved, Saves) << "a name that is root's own all along takes every save";
    }
}

INSTANTIATE_TEST_SUITE_P(Swappers, SwappedNameTest,
                         ::testing::Values(SwapCase{"RootInItsOwnFolder", 0, 0755},
                                           SwapCase{"AnotherUserInASharedFolder", Nobody, 01777}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
