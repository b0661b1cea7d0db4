#include "MainWindowFixture.h"

#include "EyeReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <string>
#include <vector>

namespace {

struct SnapshotRun {
    int exitCode;
    QString errors;
    QString output;
    QByteArray outputBytes;
};

// Qt's own notes about the environment would add lines to what the program says.
QProcessEnvironment QuietEnvironment()
{
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    return environment;
}

SnapshotRun RunProgramWith(const char* program, const QStringList& arguments, const QProcessEnvironment& environment,
                const std::function<void()>& inChild = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    process.waitForFinished(60000);
    const QByteArray output = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError()), QString::fromLocal8Bit(output), output};
}

SnapshotRun Snapshot(const QStringList& arguments, const QProcessEnvironment& environment = QuietEnvironment())
{
    return RunProgramWith(SNAPSHOT_PROGRAM, arguments, environment);
}

bool IsOnePng(const QString& path, QSize size)
{
    const QImage image(path);
    return !image.isNull() && image.size() == size;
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
    EXPECT_EQ(first.pixel(PictureLeft, PictureTop) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(first.pixel(PictureLeft + PictureRightColumn, PictureTop + PictureTopRow) & 0xFFFFFF, BorderGreen);
    EXPECT_EQ(first.pixel(PictureLeft + 125, PictureTop + PictureTopRow - 320) & 0xFFFFFF, MarkerGreen);
    EXPECT_EQ(first.pixel(40, 100) & 0xFFFFFF, Black) << "the scale's axis";

    QImage shownAtThree;
    OnEachFrame([&](int frame) {
        if (frame == 1) {
            EXPECT_EQ(first.copy(PictureLeft, PictureTop, PictureWidth, PictureHeight).convertToFormat(QImage::Format_RGB32),
                      Form1->xmg->DisplayBitmap()->convertToFormat(QImage::Format_RGB32));
        }
        if (frame == 3) {
            shownAtThree = Form1->xmg->DisplayBitmap()->convertToFormat(QImage::Format_RGB32);
            Application->QueueCall([] { Press(Form1->Button2); });
        }
    });
    Press(Form1->Button1);
    EXPECT_EQ(QImage(three).copy(PictureLeft, PictureTop, PictureWidth, PictureHeight).convertToFormat(QImage::Format_RGB32), shownAtThree);
    EXPECT_NE(QImage(three), first);
}

TEST(SnapshotArgumentsTest, BadArgumentsGetOneLineAndExitCodeTwo)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    const std::vector<QStringList> cases = {
        {}, {"1"}, {"abc", out}, {"0", out}, {"-3", out}, {"2.5", out}, {"7x", out},
        {"1", dir.filePath("no/such/folder/eye.png")}, {"1", dir.path()}, {"1", out, "extra"}, {"1", ""},
    };
    for (const QStringList& arguments : cases) {
        const SnapshotRun run = Snapshot(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith("eyediagram-snapshot: ")) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}

// A write that fails part way (here a file-size limit, as a full disk would) leaves the
// picture that was there, and no temporary file.
TEST(SnapshotWriteTest, AFailedWriteKeepsThePreviousPictureAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    ASSERT_EQ(Snapshot({"1", out}).exitCode, 0);
    QFile previous(out);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QByteArray before = previous.readAll();
    ASSERT_GT(before.size(), 8192);

    const SnapshotRun run = RunProgramWith(SNAPSHOT_PROGRAM, {"3", out}, QuietEnvironment(), [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.startsWith("eyediagram-snapshot: cannot write " + out)) << run.errors.toStdString();

    QFile after(out);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"eye.png"});
}

TEST(SnapshotWriteTest, WritingThroughASymbolicLinkKeepsTheLinkAndWritesItsTarget)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("latest.png");
    const QString target = dir.filePath("frames/eye.png");
    ASSERT_TRUE(QDir(dir.path()).mkdir("frames"));
    ASSERT_TRUE(QFile::link("frames/eye.png", link)); // dangling until written

    const SnapshotRun run = Snapshot({"2", link});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_TRUE(IsOnePng(target, QSize(585, 480)));
    EXPECT_EQ(QDir(dir.filePath("frames")).entryList(QDir::Files | QDir::Hidden), QStringList{"eye.png"});
}

// Standard output is a pipe here: the picture goes down it, as any tool's output would.
TEST(SnapshotWriteTest, APipeNamedAsTheOutputCarriesThePicture)
{
    const SnapshotRun run = Snapshot({"2", "/dev/stdout"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(run.outputBytes, "png"));
    EXPECT_EQ(picture.size(), QSize(585, 480));
}

TEST(SnapshotArgumentsTest, HelpAndVersionPrintAndSucceed)
{
    const SnapshotRun help = Snapshot({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains("FRAMES OUT.png")) << help.output.toStdString();
    EXPECT_TRUE(help.errors.isEmpty());
    const SnapshotRun version = Snapshot({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(QRegularExpression("^eyediagram-snapshot \\d+\\.\\d+\\.\\d+\n$").match(version.output).hasMatch())
        << version.output.toStdString();
}

// A display that is named but cannot be opened: one line that names it and says what to
// do, exit code 1, and no abort.
TEST(DisplayTest, AnUnreachableDisplayIsNamedInOneLineAndEndsWithExitCodeOne)
{
    struct Case {
        const char* program;
        std::vector<std::pair<const char*, const char*>> variables;
        const char* named;
        const char* advice;
    };
    const char* window = WINDOW_PROGRAM;
    const char* snapshot = SNAPSHOT_PROGRAM;
    // The window names itself as it was started, here by its path in the build.
    const std::string underXvfb = std::string("xvfb-run -a ") + WINDOW_PROGRAM;
    const std::vector<Case> cases = {
        // Qt's own reason comes along.
        {window, {{"DISPLAY", ":99"}}, "X display \":99\" (DISPLAY): could not connect to display :99", underXvfb.c_str()},
        {window, {{"QT_QPA_PLATFORM", "no-such-platform"}}, "\"no-such-platform\"", underXvfb.c_str()},
        {window, {{"WAYLAND_DISPLAY", "no-compositor-here"}}, "\"no-compositor-here\"", underXvfb.c_str()},
        {window, {}, "no display to open a window on", underXvfb.c_str()},
        {snapshot, {{"QT_QPA_PLATFORM", "no-such-platform"}}, "\"no-such-platform\"", "QT_QPA_PLATFORM"},
        // A platform that starts but finds no screen to show a window on.
        {window, {{"QT_QPA_PLATFORM", "linuxfb:fb=nofb"}}, "\"linuxfb:fb=nofb\" (QT_QPA_PLATFORM): it has no screen",
         underXvfb.c_str()},
        {snapshot, {{"QT_QPA_PLATFORM", "linuxfb:fb=nofb"}}, "\"linuxfb:fb=nofb\" (QT_QPA_PLATFORM): it has no screen",
         "QT_QPA_PLATFORM"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QProcessEnvironment environment = QuietEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        for (const auto& [name, value] : c.variables)
            environment.insert(name, value);
        const QStringList arguments = c.program == snapshot ? QStringList{"1", dir.filePath("eye.png")} : QStringList{};
        const SnapshotRun run = RunProgramWith(c.program, arguments, environment);
        SCOPED_TRACE(c.named);
        EXPECT_EQ(run.exitCode, 1) << "an abort shows as -1";
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.named)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.advice)) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("eye.png")));
}

// What a program prints must reach its reader. Output that cannot be written, to a full
// device or down a pipe whose reader has gone (as in `--report ... | true`), ends with exit
// code 2 and one line that says so: never a success, never a death by SIGPIPE.
TEST(OutputTest, OutputThatCannotBeWrittenEndsWithExitCodeTwo)
{
    const std::function<void()> toFullDevice = [] {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        dup2(full, STDOUT_FILENO);
    };
    const std::function<void()> toGoneReader = [] {
        std::signal(SIGPIPE, SIG_DFL); // as a shell leaves it
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
        }
    };
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    struct Case {
        const char* program;
        const char* name;
        QStringList arguments;
        std::function<void()> output;
        const char* reason;
    };
    const Case cases[] = {
        {SNAPSHOT_PROGRAM, "eyediagram-snapshot", {"--report", "2", out}, toFullDevice, "No space left on device"},
        {SNAPSHOT_PROGRAM, "eyediagram-snapshot", {"--report", "2", out}, toGoneReader, "Broken pipe"},
        {SNAPSHOT_PROGRAM, "eyediagram-snapshot", {"--help"}, toFullDevice, "No space left on device"},
        {WINDOW_PROGRAM, "eyediagram", {"--help"}, toFullDevice, "No space left on device"},
        {WINDOW_PROGRAM, "eyediagram", {"--version"}, toGoneReader, "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments.join(' ').toStdString() + ": " + c.reason);
        const SnapshotRun run = RunProgramWith(c.program, c.arguments, QuietEnvironment(), c.output);
        EXPECT_EQ(run.exitCode, 2) << "a death by a signal shows as -1";
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_EQ(run.errors.toStdString(),
                  std::string(c.name) + ": cannot write to standard output: " + c.reason + "\n");
    }
    // The picture itself was written each time; only the report was lost.
    EXPECT_TRUE(IsOnePng(out, QSize(585, 480)));
}

// The window program answers --help and --version without a display and refuses what it
// does not know in one line, before it looks for a display.
TEST(WindowArgumentsTest, HelpAndVersionPrintAndAnythingElseIsRefused)
{
    QProcessEnvironment noDisplay = QuietEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(name);
    const SnapshotRun help = RunProgramWith(WINDOW_PROGRAM, {"--help"}, noDisplay);
    EXPECT_EQ(help.exitCode, 0) << help.errors.toStdString();
    EXPECT_TRUE(help.output.startsWith("usage: eyediagram [--help | --version]\n")) << help.output.toStdString();
    EXPECT_TRUE(help.errors.isEmpty()) << help.errors.toStdString();
    const SnapshotRun version = RunProgramWith(WINDOW_PROGRAM, {"--version"}, noDisplay);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(QRegularExpression("^eyediagram \\d+\\.\\d+\\.\\d+\n$").match(version.output).hasMatch())
        << version.output.toStdString();

    for (const QStringList& arguments : {QStringList{"--frobnicate"}, QStringList{"eye.png"}, QStringList{"--", "--help"}}) {
        const SnapshotRun run = RunProgramWith(WINDOW_PROGRAM, arguments, noDisplay);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith("eyediagram: unknown argument")) << run.errors.toStdString();
    }
}

// On a screen scaled by 2 the picture is enlarged pixel for pixel, as it should be, while
// the scale is drawn at the screen's own resolution: its labels have detail finer than a
// form pixel, and its lines are whole blocks.
TEST(ScaledScreenTest, TheScaleIsDrawnAtTheScreensResolutionAndThePictureEnlargedPixelForPixel)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    QProcessEnvironment environment = QuietEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    const SnapshotRun run = Snapshot({"2", out}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(2 * 585, 2 * 480));

    // Blocks of 2 x 2 screen pixels that a form pixel covers, and whether all four agree.
    const auto blocksIn = [&image](QRect formArea, bool uniform) {
        int count = 0;
        for (int y = formArea.top(); y <= formArea.bottom(); ++y)
            for (int x = formArea.left(); x <= formArea.right(); ++x) {
                const QRgb a = image.pixel(2 * x, 2 * y);
                const bool same = image.pixel(2 * x + 1, 2 * y) == a && image.pixel(2 * x, 2 * y + 1) == a &&
                                  image.pixel(2 * x + 1, 2 * y + 1) == a;
                count += same == uniform;
            }
        return count;
    };
    EXPECT_EQ(blocksIn(QRect(PictureLeft, PictureTop, PictureWidth, PictureHeight), false), 0)
        << "the picture is enlarged pixel for pixel";
    EXPECT_GT(blocksIn(QRect(8, 55, 24, 14), false), 20) << "the label +2.0 is no enlarged form-sized text";
    // The major tick at y 60 runs from x 32 to 40, two screen rows deep.
    for (int x = 2 * 32; x < 2 * 41; ++x)
        for (int y : {120, 121})
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    EXPECT_EQ(blocksIn(QRect(32, 60, 9, 1), true), 9);
}

// A channel option out of its range, or one that is not known, is refused in one line that
// says what is allowed, before anything is drawn.
TEST(SnapshotArgumentsTest, ChannelOptionsOutOfRangeAreRefusedInOneLineNamingTheRange)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--channel", "magnetic"}, "ideal or lorentzian"},
        {{"--density", "0.9"}, "1.0 to 3.5 in steps of 0.1"},
        {{"--density", "3.6"}, "1.0 to 3.5 in steps of 0.1"},
        {{"--density", "2.55"}, "1.0 to 3.5 in steps of 0.1"},
        {{"--snr", "9"}, "off or 10 to 40"},
        {{"--snr=41"}, "off or 10 to 40"},
        {{"--snr", "loud"}, "off or 10 to 40"},
        {{"--jitter", "0.5"}, "off, 0 or 1 to 20"},
        {{"--jitter", "21"}, "off, 0 or 1 to 20"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto& [options, range] : cases) {
        const SnapshotRun run = Snapshot(QStringList(options) << "1" << out);
        EXPECT_EQ(run.exitCode, 2) << options.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(range)) << run.errors.toStdString();
    }
    const SnapshotRun missing = Snapshot({"1", out, "--density"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.errors.contains("--density needs a value")) << missing.errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// --report prints the figures the channel model measures on the first waveform after
// start-up, the picture says in its Description how it was made, and the same options
// make the same picture every time.
TEST(SnapshotChannelTest, ReportAndDescriptionFollowTheModelAndTheSameOptionsGiveTheSamePicture)
{
    struct Case {
        QStringList options;
        TChannelSettings settings;
    };
    TChannelSettings lorentzian;
    lorentzian.Kind = TChannelKind::Lorentzian;
    TChannelSettings dense = lorentzian;
    dense.Density = 3.5;
    dense.SnrDb = 30;
    TChannelSettings worst;
    worst.SnrDb = 10;
    worst.JitterPercent = 20;
    const std::vector<Case> cases = {
        {{}, TChannelSettings{}},
        {{"--channel", "lorentzian"}, lorentzian},
        {{"--channel=lorentzian", "--density", "3.5", "--snr", "30", "--jitter", "off"}, dense},
        {{"--snr", "10", "--jitter", "20"}, worst},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString first = dir.filePath("first.png");
        const QString second = dir.filePath("second.png");
        const SnapshotRun run = Snapshot(QStringList(c.options) << "--report" << "3" << first);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        ASSERT_EQ(Snapshot(QStringList(c.options) << "3" << second).exitCode, 0);

        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        SynthWave(TChannel(c.settings));
        // What the report was made with, then the waveform's figures as always, then those
        // of the statistical eye.
        QString expected;
        for (const auto& [key, text] : ReportSettings({c.settings, TSourceKind::Run}, 0, 701))
            expected += QString::fromStdString(key + ": " + text) + "\n";
        for (const auto& [name, text] : EyeFigureTexts(EyeFiguresOf(WaveView())))
            expected += QString::fromStdString(name).toLower() + ": " + QString::fromStdString(text) + "\n";
        EXPECT_TRUE(run.output.startsWith(expected + "bit instants: 701\n")) << run.output.toStdString();
        EXPECT_EQ(QImage(first).text("Description").toStdString(), DescribeChannel(c.settings) + "; phosphor display");
        EXPECT_EQ(QImage(first), QImage(second));
    }
}

// Headless, the density display's clock is the frames', so the same options draw the same
// picture every time; its Description names the display.
TEST(SnapshotDisplayTest, TheDensityDisplayGivesTheSamePictureEveryTimeAndSaysSo)
{
    QTemporaryDir dir;
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--display", "density"}, "Ideal EPR4, no noise, no jitter; density display, persistence 1 s, log scale over 3 decades"},
        {{"--display=density", "--persistence", "0.3", "--snr", "20"},
         "Ideal EPR4, SNR 20 dB, no jitter; density display, persistence 0.3 s, log scale over 3 decades"},
        {{"--display", "density", "--persistence", "inf"}, "Ideal EPR4, no noise, no jitter; density display, persistence infinite, log scale over 3 decades"},
        {{"--display", "density", "--decades", "5", "--snr", "20"},
         "Ideal EPR4, SNR 20 dB, no jitter; density display, persistence 1 s, log scale over 5 decades"},
        {{"--display", "density", "--scale", "gamma"}, "Ideal EPR4, no noise, no jitter; density display, persistence 1 s, gamma scale"},
        {{"--display", "density", "--contours", "--snr", "25"},
         "Ideal EPR4, SNR 25 dB, no jitter; density display, persistence 1 s, log scale over 3 decades, error-rate contours"},
    };
    for (const auto& [options, description] : cases) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const QString first = dir.filePath("first.png");
        const QString second = dir.filePath("second.png");
        ASSERT_EQ(Snapshot(QStringList(options) << "500" << first).exitCode, 0);
        ASSERT_EQ(Snapshot(QStringList(options) << "500" << second).exitCode, 0);
        const QImage image(first);
        EXPECT_EQ(image, QImage(second));
        EXPECT_EQ(image.text("Description"), description);
        EXPECT_EQ(image.pixel(PictureLeft, PictureTop) & 0xFFFFFF, 0x00FF00u) << "the border";
    }
    for (const QStringList& wrong : {QStringList{"--display", "oscilloscope"}, QStringList{"--persistence", "0.05"},
                                     QStringList{"--persistence", "11"}, QStringList{"--persistence", "forever"}}) {
        const SnapshotRun run = Snapshot(QStringList(wrong) << "1" << dir.filePath("eye.png"));
        EXPECT_EQ(run.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
    }
}

// Under a decimal-comma locale the picture's Description and the report still write their
// numbers with a point, as the command line takes them.
TEST(SnapshotLocaleTest, DescriptionAndReportKeepTheirPointsUnderADecimalCommaLocale)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("eye.png");
    QProcessEnvironment environment = QuietEnvironment();
    environment.insert("LC_ALL", "de_DE.UTF-8");
    const SnapshotRun run = Snapshot({"--channel", "lorentzian", "--density", "2.5", "--snr", "25.5", "--jitter",
                                      "12.5", "--display", "density", "--persistence", "0.3", "--report", "3", out},
                                     environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(out).text("Description").toStdString(),
              "Lorentzian PW50/T 2.5, SNR 25.5 dB, jitter 12.5 %; density display, persistence 0.3 s, log scale over 3 decades");
    const QRegularExpression decimal(R"(^rms deviation: \d\.\d{4}$)", QRegularExpression::MultilineOption);
    EXPECT_TRUE(decimal.match(run.output).hasMatch()) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QRegularExpression(R"(\d,\d)"))) << run.output.toStdString();
}

// A stream is the same picture and the same figures every time from the same options, and
// another seed another one; every frame shows 15 fresh bit instants, which the report
// counts, and the bathtub table has a line for each sampling phase.
TEST(SnapshotStreamTest, TheSameOptionsAndSeedGiveTheSameStreamAndItsFigures)
{
    QTemporaryDir dir;
    const QStringList options = {"--stream", "--snr", "20", "--jitter", "5", "--report"};
    const auto run = [&](const QStringList& more, const QString& name) {
        const SnapshotRun result =
            Snapshot(QStringList(options) << more << "--bathtub" << dir.filePath(name + ".csv") << "200"
                                           << dir.filePath(name + ".png"));
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        return result.output;
    };
    const QString first = run({}, "first");
    EXPECT_EQ(run({}, "again"), first);
    EXPECT_NE(run({"--seed", "2"}, "other"), first);
    EXPECT_EQ(QImage(dir.filePath("first.png")), QImage(dir.filePath("again.png")));
    EXPECT_NE(QImage(dir.filePath("first.png")), QImage(dir.filePath("other.png")));
    EXPECT_EQ(QImage(dir.filePath("first.png")).text("Description"),
              "Ideal EPR4, SNR 20 dB, jitter 5 %, stream; phosphor display");

    EXPECT_TRUE(first.contains("\nbit instants: 3000\n")) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(R"(\nerror rate: \d\.\d\de-0\d \(95 % \S+ to \S+\)\n)")))
        << first.toStdString();
    for (const char* eye : {"+1.5", "+0.5", "-0.5", "-1.5"})
        for (const char* figure : {" q: ", " height 3 sigma: ", " height at 1e-6: ", " observed: "})
            EXPECT_TRUE(first.contains(QString("\neye ") + eye + figure)) << eye << figure;
    EXPECT_TRUE(first.contains("\neye width at 1e-3: "));
    EXPECT_TRUE(first.contains(QRegularExpression(R"(\nlevel -2: mean -?\d\.\d{3}, sigma \d\.\d{3}, count \d+\n)")));

    QFile csv(dir.filePath("first.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], "phase,errors,instants,rate");
    EXPECT_TRUE(lines[1].startsWith("-0.5,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[6].startsWith("0.0,")) << lines[6].toStdString();
    EXPECT_TRUE(lines[11].startsWith("0.5,")) << lines[11].toStdString();
    EXPECT_TRUE(lines[6].contains(",3000,")) << lines[6].toStdString();
}

// A sweep writes its curve as a table, to standard output or --out, in CSV or JSON, one
// row a point, the same whatever the number of jobs; it takes no FRAMES or picture.
TEST(SnapshotSweepTest, WritesTheCurveAsCsvOrJson)
{
    const QStringList sweep = {"--sweep", "snr=12:16:2", "--bits", "20000"};
    const SnapshotRun csv = Snapshot(QStringList(sweep) << "--jobs" << "1");
    ASSERT_EQ(csv.exitCode, 0) << csv.errors.toStdString();
    const QStringList rows = csv.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);
    const QStringList heading = rows[0].split(',');
    for (const char* column : {"snr_db", "bit_instants", "slicer_errors", "slicer_rate", "slicer_rate_low",
                               "slicer_rate_high", "viterbi_errors", "viterbi_rate", "q_+1.5", "height_3sigma_-1.5",
                               "eye_width_1e-3_ui", "predicted_slicer_rate"})
        EXPECT_TRUE(heading.contains(column)) << column;
    const int snr = static_cast<int>(heading.indexOf("snr_db"));
    EXPECT_EQ(rows[1].split(',')[snr], "12");
    EXPECT_EQ(rows[3].split(',')[snr], "16");
    EXPECT_EQ(Snapshot(QStringList(sweep) << "--jobs" << "2").output, csv.output);

    QTemporaryDir dir;
    const QString out = dir.filePath("curve.json");
    const SnapshotRun json = Snapshot(QStringList(sweep) << "--format" << "json" << "--out" << out);
    ASSERT_EQ(json.exitCode, 0) << json.errors.toStdString();
    EXPECT_TRUE(json.output.isEmpty());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(document.isArray());
    ASSERT_EQ(document.array().size(), 3);
    const QJsonObject first = document.array()[0].toObject();
    EXPECT_EQ(first["snr_db"].toDouble(), 12);
    EXPECT_EQ(first["bit_instants"].toDouble(), 20000);
    EXPECT_GT(first["slicer_rate"].toDouble(), first["viterbi_rate"].toDouble());

    for (const QStringList& wrong : {QStringList{"--sweep", "snr=5:30:1"}, QStringList{"--bits", "10"},
                                     QStringList(sweep) << "1" << "eye.png",
                                     QStringList(sweep) << "--format" << "xml"}) {
        const SnapshotRun run = Snapshot(wrong);
        EXPECT_EQ(run.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
    }
}
