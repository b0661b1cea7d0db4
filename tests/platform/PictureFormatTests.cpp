// A saved picture is written in the format its name's suffix says, when Qt writes that
// format, and as PNG otherwise; a name whose suffix is no such format gets ".png" added.

#include "FormImage.h"
#include "Forms.h"
#include "FileContent.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The format a file's first bytes say it is in.
std::string FormatOf(const QByteArray& content)
{
    // Only the leading bytes are compared, so content that starts with none of the three
    // signatures gives "unknown", which no case expects.
    if (content.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (content.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (content.startsWith("BM"))
        return "bmp";
    return "unknown";
}

// Each test uses a form whose client area is set to 64 by 48, and expects every image read back to
// have exactly that size.
class PictureFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_.SetClientWidth(64);
        form_.SetClientHeight(48);
    }

    TForm form_{nullptr};
    // Files saved here are removed with the folder when the fixture is destroyed.
    QTemporaryDir folder_;
};

TEST_F(PictureFormatTest, TheSuffixChoosesTheFormatAndAnUnknownOneMeansPng)
{
    // The suffix is matched regardless of case, and both a missing suffix and an unknown one fall
    // back to PNG.
    const std::pair<const char*, const char*> cases[] = {
        {"eye.png", "png"}, {"eye.jpg", "jpeg"}, {"eye.JPEG", "jpeg"}, {"eye.bmp", "bmp"},
        {"eye.Bmp", "bmp"}, {"eye", "png"},      {"eye.xyz", "png"},
    };
    const TFormImage image(&form_);
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        const QString path = folder_.filePath(name);
        std::string why;
        ASSERT_TRUE(image.SaveToFile(path.toStdString(), why)) << why;
        const QByteArray content = ContentOf(path);
        EXPECT_EQ(FormatOf(content), format);
        QImage read;
        // loadFromData picks the reader from the content, so this checks that the whole file
        // decodes, not just its first bytes.
        ASSERT_TRUE(read.loadFromData(content));
        EXPECT_EQ(read.size(), QSize(64, 48));
    }
}

TEST(PictureFileName, ANameWhoseSuffixIsNoImageFormatGetsPngAdded)
{
    // A dot in a folder name, as in pictures.d/eye, is no suffix, so that name is left alone; only
    // a suffix on the last part that is no image format, such as .2 in run.2, gets .png added.
    const std::pair<const char*, const char*> cases[] = {
        {"eye.png", "eye.png"},           {"eye.JPG", "eye.JPG"},       {"eye.jpeg", "eye.jpeg"},
        {"eye.bmp", "eye.bmp"},           {"eye", "eye"},               {"/dev/stdout", "/dev/stdout"},
        {"eye.xyz", "eye.xyz.png"},       {"run.2", "run.2.png"},       {"pictures.d/eye", "pictures.d/eye"},
        {"pictures.d/eye.txt", "pictures.d/eye.txt.png"},
    };
    for (const auto& [name, written] : cases)
        EXPECT_EQ(PictureFileName(name), written) << name;
    const std::vector<std::string> suffixes = PictureSuffixes();
    for (const char* suffix : {"png", "jpg", "jpeg", "bmp"})
        EXPECT_NE(std::find(suffixes.begin(), suffixes.end(), suffix), suffixes.end()) << suffix;
}

// Standard output, or any open file, takes the picture as PNG as it stands.
TEST_F(PictureFormatTest, AnOpenFileTakesThePictureAsPng)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string why;
    const TFormImage image(&form_);
    ASSERT_TRUE(image.WriteTo(ends[1], why)) << why;
    // The write end is closed before reading, so read returns zero at the end of the picture
    // instead of waiting for more.
    close(ends[1]);
    QByteArray content;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    close(ends[0]);
    EXPECT_EQ(FormatOf(content), "png");
    QImage read;
    ASSERT_TRUE(read.loadFromData(content, "png"));
    EXPECT_EQ(read.size(), QSize(64, 48));

    // Every write to /dev/full fails with ENOSPC, so WriteTo must return false and put the
    // system's message for that error in why.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(image.WriteTo(full, why));
    EXPECT_EQ(why, "No space left on device");
    close(full);
}

} // namespace
