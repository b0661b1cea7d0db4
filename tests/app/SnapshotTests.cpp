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

SnapshotRun Snapshot(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(SNAPSHOT_PROGRAM, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

// The snapshot goes through the program's own start-up and presses the real buttons, so
// its picture after N frames is what the window shows after N frames from start-up.
TEST_F(MainWindowTest, SnapshotShowsTheWindowAfterThatManyFrames)
{
    QTemporaryDir dir;
    const QString one = dir.filePath("one.png");
    const QString three = dir.filePath("three.png");
    // An empty platform setting still means headless.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "");
    for (const QString& out : {one, three}) {
        const SnapshotRun run = Snapshot({out == one ? "1" : "3", out}, environment);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }

    const QImage first(one);
    ASSERT_EQ(first.size(), QSize(585, 480));
    EXPECT_EQ(first.pixel(50, 20) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(first.pixel(549, 419) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(first.pixel(50 + 125, 419 - 320) & 0xFFFFFF, MarkerGreen);
    EXPECT_EQ(first.pixel(40, 100) & 0xFFFFFF, Black) << "the scale's axis";

    QImage shownAtThree;
    OnEachFrame([&](int frame) {
        if (frame == 1) {
            EXPECT_EQ(first.copy(50, 20, 500, 400).convertToFormat(QImage::Format_RGB32),
                      Form1->xmg->DisplayBitmap()->convertToFormat(QImage::Format_RGB32));
        }
        if (frame == 3) {
            shownAtThree = Form1->xmg->DisplayBitmap()->convertToFormat(QImage::Format_RGB32);
            Application->QueueCall([] { Press(Form1->Button2); });
        }
    });
    Press(Form1->Button1);
    EXPECT_EQ(QImage(three).copy(50, 20, 500, 400).convertToFormat(QImage::Format_RGB32), shownAtThree);
    EXPECT_NE(QImage(three), first);
}

TEST(SnapshotArgumentsTest, BadArgumentsGetOneLineAndExitCodeTwo)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    const std::vector<QStringList> cases = {
        {}, {"1"}, {"abc", out}, {"0", out}, {"-3", out}, {"2.5", out}, {"7x", out},
        {"1", dir.filePath("no/such/folder/eye.png")}, {"1", dir.path()}, {"1", out, "extra"},
    };
    for (const QStringList& arguments : cases) {
        const SnapshotRun run = Snapshot(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith("eyediagram-snapshot: ")) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}
