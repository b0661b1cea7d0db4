// The snapshot program's command line as a shell user meets it: the report kept out of a
// picture sent to standard output, notes on options that change nothing, "--", --help
// anywhere, values the window can show, the picture's format by its name, the frame count's
// limit, the progress line and Ctrl+C, and nothing of the window's own settings touched.

#include "Sweep.h"
#include "TargetCrossing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Finished {
    int exitCode;
    QString errors;
    QByteArray output;
};

// Qt's notes about a missing runtime folder would add lines to what the program says.
QProcessEnvironment Environment(const QString& runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    return environment;
}

Finished RunIn(const char* program, const QStringList& arguments, const QProcessEnvironment& environment,
          const QString& folder = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError()), process.readAllStandardOutput()};
}

class SnapshotCommandLine : public ::testing::Test {
protected:
    Finished Snapshot(const QStringList& arguments) { return RunIn(SNAPSHOT_PROGRAM, arguments, Environment(runtime_.path()), folder_.path()); }
    QString PathOf(const char* name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
    QTemporaryDir runtime_;
};

QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsPng(const QByteArray& bytes)
{
    // One whole PNG stream and nothing after it.
    const QByteArray end("IEND\xae\x42\x60\x82", 8);
    QImage image;
    return bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.endsWith(end) && image.loadFromData(bytes, "png") &&
           image.size() == QSize(585, 480);
}

// The picture sent to standard output is the whole of it; the report goes to standard error.
TEST_F(SnapshotCommandLine, WithThePictureOnStandardOutputTheReportGoesToStandardError)
{
    for (const char* out : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        const Finished run = Snapshot({"--report", "3", out});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(IsPng(run.output)) << run.output.size() << " bytes";
        EXPECT_TRUE(run.errors.startsWith("channel: ideal\n")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("\nrms deviation: ")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("\neye +1.5: ")) << run.errors.toStdString();
    }
    // Named otherwise, the picture goes to its file and the report to standard output.
    const Finished run = Snapshot({"--report", "3", PathOf("eye.png")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith("channel: ideal\n"));
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
}

// An option the other settings leave without effect is noted, once, and the run goes on.
TEST_F(SnapshotCommandLine, OptionsThatChangeNothingAreNotedAndTheRunGoesOn)
{
    struct Case {
        QStringList options;
        const char* note; // empty when none is due
    };
    const Case cases[] = {
        {{"--density", "3"}, "--density changes nothing for the Ideal EPR4 channel"},
        {{"--channel", "lorentzian", "--density", "3"}, ""},
        {{"--persistence", "3"}, "--persistence changes nothing in the phosphor display"},
        {{"--display", "density", "--persistence", "3"}, ""},
        {{"--seed", "7"}, "--seed changes nothing without --stream"},
        {{"--stream", "--seed", "7"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = PathOf("eye.png");
        QFile::remove(out);
        const Finished run = Snapshot(QStringList(c.options) << "2" << out);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(QImage(out).size() == QSize(585, 480)) << "the run went on";
        if (*c.note) {
            EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.startsWith(QString("eyediagram-snapshot: ") + c.note)) << run.errors.toStdString();
        } else {
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        }
    }
}

// --help wherever it stands; "--" ends the options, so what follows is FRAMES and OUT even
// when it looks like an option.
TEST_F(SnapshotCommandLine, HelpAnywhereAndDoubleDashEndsTheOptions)
{
    for (const QStringList& arguments : {QStringList{"1", "eye.png", "--help"}, QStringList{"--snr", "30", "--help", "1"},
                                         QStringList{"--frobnicate", "--help"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Finished run = Snapshot(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.startsWith("usage: eyediagram-snapshot ")) << run.output.toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(PathOf("eye.png")));

    const Finished run = Snapshot({"--channel", "lorentzian", "--", "2", "--help"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.isEmpty());
    EXPECT_EQ(QImage(PathOf("--help")).text("Description").toStdString(),
              "Lorentzian PW50/T 2.5, no noise, no jitter; phosphor display")
        << "the options before -- were taken, and what follows is OUT";
    const Finished extra = Snapshot({"--", "2", "--report", PathOf("x.png")});
    EXPECT_EQ(extra.exitCode, 2) << "three operands";
}

TEST_F(SnapshotCommandLine, InfinitePersistenceIsTakenAsInf)
{
    for (const char* infinite : {"inf", "infinite"}) {
        const Finished run = Snapshot({"--display", "density", "--persistence", infinite, "2", PathOf("eye.png")});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(QImage(PathOf("eye.png")).text("Description").toStdString(),
                  "Ideal EPR4, no noise, no jitter; density display, persistence infinite, log scale over 3 decades");
    }
}

// The window's boxes show one decimal: a value with more is refused, naming the step.
TEST_F(SnapshotCommandLine, ValuesFinerThanTheWindowsStepAreRefusedNamingIt)
{
    for (const QStringList& options : {QStringList{"--snr", "25.55"}, QStringList{"--jitter", "5.55"},
                                       QStringList{"--snr", "10.01"}, QStringList{"--density", "2.55"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const Finished run = Snapshot(QStringList(options) << "1" << PathOf("eye.png"));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("in steps of 0.1")) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(PathOf("eye.png")));
    const Finished run = Snapshot({"--snr", "25.5", "--jitter", "12.5", "1", PathOf("eye.png")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(PathOf("eye.png")).text("Description").toStdString(),
              "Ideal EPR4, SNR 25.5 dB, jitter 12.5 %; phosphor display");
}

// The name's suffix picks the format Qt writes; a suffix that is no image format gets .png
// added, as Save Picture adds it, and a note says so.
TEST_F(SnapshotCommandLine, ThePictureIsWrittenInTheFormatItsNameSays)
{
    struct Case {
        const char* named;
        const char* written;
        QByteArray starts;
        bool note;
    };
    const Case cases[] = {
        {"eye.jpg", "eye.jpg", "\xff\xd8\xff", false}, {"eye.BMP", "eye.BMP", "BM", false},
        {"eye.png", "eye.png", "\x89PNG", false},      {"eye", "eye", "\x89PNG", false},
        {"eye.xyz", "eye.xyz.png", "\x89PNG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Finished run = Snapshot({"2", PathOf(c.named)});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(ContentOf(PathOf(c.written)).startsWith(c.starts));
        EXPECT_EQ(QImage(PathOf(c.written)).size(), QSize(585, 480));
        EXPECT_EQ(run.errors.contains("names no image format"), c.note) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(PathOf("eye.xyz")));
}

TEST_F(SnapshotCommandLine, FramesAboveTheLimitAreRefusedNamingIt)
{
    for (const char* frames : {"2147483648", "99999999999999999999999", "0"}) {
        SCOPED_TRACE(frames);
        const Finished run = Snapshot({frames, PathOf("eye.png")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors.toStdString(), "eyediagram-snapshot: FRAMES must be a whole number from 1 to 2147483647, not " +
                                                std::string(frames) + "\n");
    }
}

// Started on a terminal, a long run shows its progress on standard error; Ctrl+C (SIGINT)
// or SIGTERM ends it without writing, with the shell's code for that signal, through the
// program's own exit so that its private folder goes, and the file that was there stays
// as it was.
TEST_F(SnapshotCommandLine, ALongRunShowsItsProgressAndCtrlCEndsItWithoutWriting)
{
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const QString out = PathOf("eye.png");
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier picture");
    }
    // Made before the fork: the child may only exec.
    const QByteArray outName = out.toLocal8Bit();
    const char* const arguments[] = {SNAPSHOT_PROGRAM, "2000000000", outName.constData(), nullptr};
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).substr(0, 16) != "XDG_RUNTIME_DIR=")
            variables.emplace_back(*variable);
    variables.push_back("XDG_RUNTIME_DIR=" + runtime_.path().toStdString());
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execve(SNAPSHOT_PROGRAM, const_cast<char* const*>(arguments), environment.data());
        _exit(127);
    }
    // The line comes once the run has taken a second; it is waited for, not timed.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find(" left") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    kill(child, signal);
    for (char buffer[512];;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(terminal);

    EXPECT_NE(said.find(" of 2000000000 frames, "), std::string::npos) << said;
    EXPECT_NE(said.find(" frames/s, "), std::string::npos) << said;
    EXPECT_NE(said.find(" left"), std::string::npos) << said;
    EXPECT_NE(said.find("eyediagram-snapshot: interrupted after "), std::string::npos) << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << "status " << status;
    EXPECT_EQ(ContentOf(out), QByteArray("an earlier picture"));
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"eye.png"});
    EXPECT_TRUE(QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  }
}

// A signal that comes once the picture is being written is not lost: the picture is
// written whole, and the run still ends as interrupted, saying so. Standard output is a
// pipe too small for the picture, so the signal is sent while the program waits to write
// the rest.
TEST_F(SnapshotCommandLine, ASignalDuringTheSaveEndsTheRunAsInterruptedSayingWhatWasWritten)
{
    int output[2];
    int errors[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(errors), 0);
    ASSERT_GT(fcntl(output[1], F_SETPIPE_SZ, 4096), 0);
    const std::string runtime = "XDG_RUNTIME_DIR=" + runtime_.path().toStdString();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        putenv(const_cast<char*>(runtime.c_str()));
        execl(SNAPSHOT_PROGRAM, SNAPSHOT_PROGRAM, "--report", "3", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    QByteArray picture;
    char buffer[4096];
    // The first bytes say the save has begun; the rest are held back by the full pipe.
    const ssize_t first = read(output[0], buffer, 8);
    ASSERT_GT(first, 0);
    picture.append(buffer, first);
    kill(child, SIGTERM);
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        picture.append(buffer, got);
    std::string said;
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_GT(picture.size(), 3 * 4096) << "the picture outgrew the pipe";
    EXPECT_TRUE(IsPng(picture)) << picture.size() << " bytes";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status << "\n" << said;
    EXPECT_NE(said.find("eyediagram-snapshot: interrupted while writing; the picture on standard output was written"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("rms deviation"), std::string::npos) << "no report after the signal\n" << said;
}

// Standard output named by a path is written as the shell opened it: appended to, as >>
// asked, never replaced.
TEST_F(SnapshotCommandLine, StandardOutputNamedByAPathIsAppendedToAsTheShellOpenedIt)
{
    struct Case {
        QStringList arguments;
        QByteArray starts; // what follows "keep\n"
    };
    const Case cases[] = {
        {{"--sweep", "snr=20:20:1", "--bits", "1000", "--out", "/dev/stdout"}, "channel,density,snr_db,"},
        {{"2", "/dev/stdout"}, "\x89PNG"},
        {{"--bathtub", "/dev/fd/1", "2", "eye.png"}, "phase,errors,instants,rate\n"},
        {{"--bathtub", "log", "2", "eye.png"}, "phase,errors,instants,rate\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = RunIn("/bin/sh", QStringList{"-c", "printf 'keep\\n' > log && \"$0\" \"$@\" >> log",
                                                          SNAPSHOT_PROGRAM} + c.arguments,
                                   Environment(runtime_.path()), folder_.path());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(ContentOf(PathOf("log")).startsWith("keep\n" + c.starts)) << ContentOf(PathOf("log")).left(40).toStdString();
    }
}

// Outputs that would land in one file, a sweep given twice and a range off the settings'
// tenths are refused before any work, saying why.
TEST_F(SnapshotCommandLine, OutputsIntoOneFileAndOptionsGivenTwiceAreRefused)
{
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"--bathtub", "eye.png", "50", "eye.png"}, "OUT.png and --bathtub name the same file"},
        {{"--bathtub", "./sub/../eye.png", "50", "eye.png"}, "OUT.png and --bathtub name the same file"},
        {{"--bathtub", "/dev/stdout", "20", "-"}, "OUT.png and --bathtub both go to standard output"},
        {{"--sweep", "snr=10:12:1", "--sweep", "jitter=0:1:1"}, "--sweep is given twice"},
        {{"--bathtub", "a.csv", "--bathtub", "b.csv", "2", "eye.png"}, "--bathtub is given twice"},
        {{"--sweep", "snr=10:10.05:0.01"}, "--sweep snr goes in steps of 0.1"},
        {{"--sweep", "snr=10:30:1e-9"}, "--sweep snr goes in steps of 0.1"},
        {{"--report=yes", "2", "eye.png"}, "--report takes no value"},
        {{"--sweep", "snr=10:12:1", "--shard", "0/3"}, "--shard must be I/N with I from 1 to N"},
        {{"--sweep", "snr=10:12:1", "--shard", "4/3"}, "--shard must be I/N with I from 1 to N"},
        {{"--sweep", "snr=10:12:1", "--replicas", "3:2"}, "--replicas: replicas must be R or A:B"},
        {{"--sweep", "snr=10:12:1", "--replica", "1:2"}, "--replica must be one whole number"},
        {{"--sweep", "snr=10:12:1", "--merge", "a.csv"}, "--merge pools the tables of a sweep made before"},
        {{"--merge", "--format", "jsonl"}, "--merge needs the FILES"},
        {{"--sweep", "snr=10:12:1", "--replica", "1", "--bits", "20000000000000"},
         "--bits of a replica other than 0 goes up to 10000000000000"},
    };
    ASSERT_TRUE(QDir(folder_.path()).mkdir("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = Snapshot(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.startsWith(QString("eyediagram-snapshot: ") + c.says)) << run.errors.toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

// The options are read in any order; one the run's mode leaves without effect is noted,
// and one that sets a sweep's base is not.
TEST_F(SnapshotCommandLine, ASweepsOptionsComeInAnyOrderAndThoseWithoutEffectAreNoted)
{
    struct Case {
        QStringList options;
        QStringList notes;
    };
    const Case cases[] = {
        {{"--bits", "500", "--format", "json", "--jobs", "1", "--sweep", "snr=20:21:1"}, {}},
        {{"--sweep", "snr=20:21:1", "--bits", "500", "--snr", "30", "--report", "--display", "density"},
         {"--snr changes nothing in a sweep of snr", "--display changes nothing in a sweep", "--report changes nothing in a sweep"}},
        {{"--sweep", "jitter=0:1:1", "--bits", "500", "--snr", "30", "--seed", "4", "--channel", "lorentzian",
          "--density", "2"},
         {}},
        {{"--bits", "500", "--sweep", "density=2:2.5:0.5", "--density", "3"}, {"--density changes nothing in a sweep of density"}},
        {{"--sweep", "snr=20:21:1", "--bits", "500", "--errors-on", "viterbi"}, {"--errors-on changes nothing without --errors"}},
        {{"--errors-on", "both", "--sweep", "snr=20:21:1", "--bits", "500", "--errors", "3"}, {}},
        {{"--sweep", "snr=20:21:1", "--bits", "500", "--target", "1e-3", "--shard", "1/1"},
         {"--target changes nothing with --shard"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const Finished run = Snapshot(c.options);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output.count('\n'), c.options.contains("json") ? 4 : 3) << run.output.toStdString();
        const QStringList said = run.errors.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(said.size(), c.notes.size()) << run.errors.toStdString();
        for (qsizetype i = 0; i < said.size(); ++i)
            EXPECT_TRUE(said[i].startsWith("eyediagram-snapshot: " + c.notes[i])) << said[i].toStdString();
    }
    // A sweep's option without --sweep changes nothing, and the picture is made.
    const Finished picture = Snapshot({"--bits", "5", "2", "eye.png"});
    EXPECT_EQ(picture.exitCode, 0) << picture.errors.toStdString();
    EXPECT_EQ(picture.errors.toStdString(), "eyediagram-snapshot: --bits changes nothing without --sweep; it is the sweep's\n");
    const Finished unknown = Snapshot({"--sweep", "snr=20:21:1", "--errors-on", "detector"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.errors.contains("--errors-on must be slicer, viterbi, both or np, not detector"))
        << unknown.errors.toStdString();
}

// Root without a runtime folder (a login that no desktop session made): neither program
// says anything about it.
TEST(RuntimeFolderTest, AMissingRuntimeFolderBringsNoWarning)
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    const Finished snapshot = RunIn(SNAPSHOT_PROGRAM, {"2", folder.filePath("eye.png")}, environment);
    EXPECT_EQ(snapshot.exitCode, 0);
    EXPECT_TRUE(snapshot.errors.isEmpty()) << snapshot.errors.toStdString();

    // The window, on a display that is not there: its one line, nothing before it.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", ":99");
    const Finished window = RunIn(WINDOW_PROGRAM, {}, environment);
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_EQ(window.errors.count('\n'), 1) << window.errors.toStdString();
    EXPECT_FALSE(window.errors.contains("XDG_RUNTIME_DIR")) << window.errors.toStdString();
}

// The snapshot starts as designed whatever the window's settings say, and leaves them as
// they were: nothing read, nothing written.
TEST(SnapshotSettingsTest, TheSnapshotNeitherReadsNorWritesTheWindowsSettings)
{
    QTemporaryDir configuration;
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(configuration.path()).mkdir("eyediagram"));
    const QString settings = configuration.filePath("eyediagram/eyediagram.conf");
    const QByteArray written = "[Channel]\nKind=lorentzian\nSNR=20\n[Display]\nKind=density\n";
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(written);
    }
    QProcessEnvironment environment = Environment(folder.path());
    environment.insert("XDG_CONFIG_HOME", configuration.path());
    const Finished run = RunIn(SNAPSHOT_PROGRAM, {"2", folder.filePath("eye.png")}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(folder.filePath("eye.png")).text("Description").toStdString(),
              "Ideal EPR4, no noise, no jitter; phosphor display");
    EXPECT_EQ(ContentOf(settings), written);
    EXPECT_EQ(QDir(configuration.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"eyediagram"});
    EXPECT_EQ(QDir(configuration.filePath("eyediagram")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"eyediagram.conf"});
}

// The window's help names what a new user looks for: the Channel window and the Display
// menu, and is found anywhere among the arguments.
TEST(WindowHelpTest, HelpNamesTheChannelWindowAndTheDisplayMenu)
{
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(name);
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"eye.png", "--help"}}) {
        const Finished help = RunIn(WINDOW_PROGRAM, arguments, noDisplay);
        EXPECT_EQ(help.exitCode, 0) << help.errors.toStdString();
        for (const char* named : {"Channel... (Ctrl+K)", "Channel window", "Display ", "Load Palette... (Ctrl+O)",
                                  "Save Picture... (Ctrl+S)", "Restore Defaults", "eyediagram/eyediagram.conf"})
            EXPECT_TRUE(help.output.contains(named)) << named << "\n" << help.output.toStdString();
    }
}

} // namespace

// --target reads off where each detector reaches the rate, between the table's points,
// beside the table and never in its stream: on standard error when the table goes to
// standard output, on standard output when it goes to a file.
TEST_F(SnapshotCommandLine, TargetReadsOffTheCrossingsBesideTheTable)
{
    const QStringList sweep{"--sweep", "snr=12:22:2", "--bits", "1000000", "--errors", "400"};
    const Finished plain = Snapshot(sweep);
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    const Finished toOutput = Snapshot(sweep + QStringList{"--target", "1e-2"});
    ASSERT_EQ(toOutput.exitCode, 0) << toOutput.errors.toStdString();
    EXPECT_EQ(toOutput.output, plain.output) << "the table alone on standard output";
    const Finished toFile = Snapshot(sweep + QStringList{"--target", "0.01", "--out", "curve.csv"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.errors.toStdString();
    EXPECT_EQ(ContentOf(PathOf("curve.csv")), plain.output);
    EXPECT_EQ(toFile.errors, "");
    EXPECT_EQ(QString::fromUtf8(toFile.output), toOutput.errors);

    // The slicer's crossing read off the table's own rates at 20 and 22 dB, which bracket
    // 1e-2, in log rate.
    const QList<QByteArray> rows = plain.output.split('\n');
    const int rate = static_cast<int>(rows[0].split(',').indexOf("slicer_rate"));
    const double at20 = rows[5].split(',')[rate].toDouble(), at22 = rows[6].split(',')[rate].toDouble();
    ASSERT_GT(at20, 1e-2);
    ASSERT_LT(at22, 1e-2);
    const double crossing = 20 + 2 * std::log(1e-2 / at20) / std::log(at22 / at20);
    const QStringList lines = toOutput.errors.split('\n', Qt::SkipEmptyParts);
    // A line for each detector, then the gain of each over the slicer.
    const std::span<const TSweepDetector> detectors = SweepDetectors();
    ASSERT_EQ(lines.size(), 2 * qsizetype(detectors.size()) - 1) << toOutput.errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString("slicer reaches 1e-02 at snr %1 dB (95 % ").arg(crossing, 0, 'f', 2)))
        << lines[0].toStdString();
    for (std::size_t d = 1; d < detectors.size(); ++d) {
        const QString caption = detectors[d].Caption;
        EXPECT_TRUE(lines[qsizetype(d)].startsWith(caption + " reaches 1e-02 at snr 1")) << lines[qsizetype(d)].toStdString();
        const QString gain = lines[qsizetype(detectors.size() + d - 1)];
        EXPECT_TRUE(gain.startsWith(caption + " gains ")) << gain.toStdString();
    }

    for (const char* wrong : {"0", "1", "-1e-4", "rate"}) {
        const Finished refused = Snapshot({"--sweep", "snr=20:21:1", "--target", wrong});
        EXPECT_EQ(refused.exitCode, 2) << wrong;
        EXPECT_TRUE(refused.errors.startsWith("eyediagram-snapshot: --target must be an error rate above 0 and below 1"))
            << refused.errors.toStdString();
    }
}

// Shards run one after the other, as a scheduler's array tasks, merge into the table of
// one run of their replicas in any form; a shard missing is said and nothing is written,
// unless the points found are asked for.
TEST_F(SnapshotCommandLine, ShardsOfASweepMergeIntoTheTableOfOneRun)
{
    const QStringList sweep = {"--sweep", "snr=12:13:1", "--bits", "3000", "--replicas", "1:3", "--seed", "4"};
    const Finished whole = Snapshot(QStringList(sweep) << "--format" << "jsonl");
    ASSERT_EQ(whole.exitCode, 0) << whole.errors.toStdString();
    EXPECT_EQ(whole.output.count('\n'), 2);
    for (int shard = 1; shard <= 4; ++shard) {
        const Finished part = Snapshot(QStringList(sweep) << "--shard" << QString("%1/4").arg(shard) << "--format"
                                                          << (shard % 2 ? "csv" : "json") << "--out"
                                                          << QString("part-%1").arg(shard));
        ASSERT_EQ(part.exitCode, 0) << part.errors.toStdString();
    }
    const QStringList parts = {"part-3", "part-1", "part-4", "part-2"};
    const Finished merged = Snapshot(QStringList{"--merge", "--format", "jsonl"} + parts);
    EXPECT_EQ(merged.exitCode, 0) << merged.errors.toStdString();
    EXPECT_EQ(merged.output, whole.output);
    EXPECT_EQ(merged.errors, "");

    const Finished missing = Snapshot({"--merge", "part-1", "part-2", "part-3", "--out", "merged.csv"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.errors.toStdString(), "eyediagram-snapshot: snr 13: replica 1 missing\n"
                                            "eyediagram-snapshot: replicas are missing; --partial writes the points "
                                            "found\n");
    EXPECT_FALSE(QFile::exists(PathOf("merged.csv")));
    const Finished partial = Snapshot({"--merge", "--partial", "part-1", "part-2", "part-3"});
    EXPECT_EQ(partial.exitCode, 0);
    EXPECT_EQ(partial.output.count('\n'), 3) << "a heading and both points";
}

// SIGTERM once the first point is reported done ends the sweep by the signal, having
// written the finished row and the one under way, marked incomplete with the bits it
// reached; both merge as rows of their replica.
TEST_F(SnapshotCommandLine, ASignalDuringASweepWritesTheRowsItMeasured)
{
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const std::string out = PathOf("rows.csv").toStdString();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        execl(SNAPSHOT_PROGRAM, SNAPSHOT_PROGRAM, "--sweep", "snr=10:30:20", "--errors", "50", "--bits", "1000000000",
              "--jobs", "1", "--log", "--out", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; said.find("1 of 2 tasks done\n") == std::string::npos &&
                      (got = read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    kill(child, SIGTERM);
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status << "\n" << said;
    EXPECT_NE(said.find("interrupted; the rows measured are written"), std::string::npos) << said;
    const TSweepMerge rows = MergeSweepTables({{"rows.csv", ContentOf(PathOf("rows.csv")).toStdString()}});
    ASSERT_EQ(rows.Failure, "");
    EXPECT_TRUE(rows.Missing.empty());
    ASSERT_EQ(rows.Points.size(), 2u);
    EXPECT_TRUE(rows.Points[0].Complete);
    EXPECT_EQ(rows.Points[0].Statistics.Errors(), 50);
    EXPECT_FALSE(rows.Points[1].Complete);
    EXPECT_EQ(rows.Points[1].Settings.SnrDb, 30.0);
    EXPECT_GT(rows.Points[1].Statistics.Instants(), 0);
    EXPECT_LT(rows.Points[1].Statistics.Instants(), 1000000000);
}
