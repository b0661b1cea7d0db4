// Saving a window's picture: what each kind of name it is given ends up holding, and that
// nothing but a regular file is ever replaced.

#include "FormImage.h"
#include "Forms.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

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

} // namespace
