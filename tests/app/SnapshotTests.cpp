#include "MainWindowFixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

struct SnapshotRun {
    int exitCode;
    QString errors;
};

SnapshotRun Snapshot(const QStringList& arguments)
{
    QProcess process;
    process.start(SNAPSHOT_PROGRAM, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

// The snapshot goes through the program's own start-up, so its one-frame picture is the
// first frame the window shows after start-up.
TEST_F(MainWindowTest, OneFrameSnapshotShowsTheFirstFrameInTheWindow)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    const SnapshotRun run = Snapshot({"1", out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QImage snapshot(out);
    ASSERT_EQ(snapshot.size(), QSize(585, 480));
    EXPECT_EQ(snapshot.pixel(50, 20) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(snapshot.pixel(549, 419) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(snapshot.pixel(50 + 125, 419 - 320) & 0xFFFFFF, MarkerGreen);
    EXPECT_EQ(snapshot.pixel(40, 100) & 0xFFFFFF, Black) << "the scale's axis";

    RunOneFrame();
    const QImage picture = snapshot.copy(50, 20, 500, 400).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture, Form1->xmg->DisplayBitmap()->convertToFormat(QImage::Format_RGB32));
}

TEST(SnapshotArgumentsTest, BadArgumentsGetOneLineAndExitCodeTwo)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    const std::vector<QStringList> cases = {
        {}, {"1"}, {"abc", out}, {"0", out}, {"-3", out}, {"2.5", out}, {"7x", out},
        {"1", dir.filePath("no/such/folder/eye.png")}, {"1", out, "extra"},
    };
    for (const QStringList& arguments : cases) {
        const SnapshotRun run = Snapshot(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith("eyediagram-snapshot: ")) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}
