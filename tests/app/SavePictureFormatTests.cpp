// Save Picture writes the window in the format the chosen name's suffix says, as the
// snapshot program does; the dialog lets such a name keep its suffix.

#include "MainWindowFixture.h"

#include "Dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST_F(MainWindowTest, SavePictureWritesTheFormatItsNameSays)
{
    RunOneFrame();
    QTemporaryDir folder;
    const std::pair<const char*, QByteArray> cases[] = {
        {"eye.jpg", "\xff\xd8\xff"}, {"eye.bmp", "BM"}, {"eye.png", "\x89PNG"}};
    for (const auto& [name, starts] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::string> kept;
        {
            SaveAnswer answer(folder.filePath(name).toStdString());
            QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
            ASSERT_EQ(answer.asked.size(), 1u);
            kept = answer.asked[0].otherExts;
        }
        for (const char* suffix : {"jpg", "jpeg", "bmp"})
            EXPECT_NE(std::find(kept.begin(), kept.end(), suffix), kept.end()) << "the dialog keeps ." << suffix;
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(starts));
        EXPECT_EQ(QImage(folder.filePath(name)).size(), QSize(585, 480));
        EXPECT_TRUE(Application->LastExceptionMessage().empty()) << Application->LastExceptionMessage();
    }
}

} // namespace
