// Saving a file by name: a save interrupted by a signal leaves no temporary file, a name for
// standard output is written as the shell opened it, pipes and files another user planted in
// a shared folder are not written to, and a file the program keeps for itself goes only into
// a folder of the user's own and never over a device.

#include "ConfigurationFolder.h"
#include "SafeFile.h"
#include "FileContent.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A signal fsync sends to its own process before it syncs: the save is then part way, its
// temporary file made and written but not yet in the name's place. Any thread of the
// process may take it.
std::atomic<int> SignalInSync{0};

} // namespace

// Takes the place of the C library's fsync for this program alone.
extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    if (const int signal = SignalInSync.exchange(0))
        kill(getpid(), signal);
    return real(fd);
}

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return folder_.filePath(name).toStdString(); }
    QStringList Entries(const char* name = ".") const
    {
        return QDir(folder_.filePath(name)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
};

// A signal that would end the program, arriving while a save has its temporary file, ends it
// only once the save is complete, whichever thread takes it: the new file is in place and no
// temporary file is left, over an old file or a new name alike.
TEST_F(SafeFileTest, ASignalDuringASaveEndsTheProgramAfterItLeavingNoTemporaryFile)
{
    ASSERT_TRUE(WriteContent(PathOf("old.csv"), "old\n"));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const char* name : {"old.csv", "new.csv"}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " saving " + name);
            const std::string path = PathOf(name);
            const QByteArray bytes = QByteArray("saved under ") + strsignal(signal) + "\n";
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(signal, SIG_DFL);
                // A core dump is not what is looked at here.
                rlimit none{0, 0};
                setrlimit(RLIMIT_CORE, &none);
                // A thread that holds back nothing, as a program's other threads do.
                std::thread([] {
                    for (;;)
                        pause();
                }).detach();
                SignalInSync = signal;
                std::string error;
                SaveBytesToFile(path, bytes.toStdString(), error);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended by the signal, after the save";
            EXPECT_EQ(ContentOf(path), bytes);
            const QStringList expected =
                std::string(name) == "new.csv" ? QStringList{"new.csv", "old.csv"} : QStringList{"old.csv"};
            EXPECT_EQ(Entries(), expected) << Entries().join(' ').toStdString();
            unlink(PathOf("new.csv").c_str());
        }
    }
}

// Signals the caller held back stay held back after a save; one that came during the save
// is delivered once the save is over, to the program's own handler.
TEST_F(SafeFileTest, ASignalDuringASaveReachesTheProgramsHandlerAfterwards)
{
    static volatile std::sig_atomic_t handled = 0;
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = [](int) { handled = handled + 1; };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    ASSERT_EQ(sigaction(SIGINT, &action, nullptr), 0);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &before), 0);

    SignalInSync = SIGINT;
    std::string error;
    EXPECT_TRUE(SaveBytesToFile(PathOf("eye.csv"), "x\n", error)) << error;
    EXPECT_EQ(handled, 1) << "delivered once the save was over";
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &after), 0);
    EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT));
    EXPECT_EQ(Entries(), QStringList{"eye.csv"});
    std::signal(SIGINT, SIG_DFL);
    sigaction(SIGUSR1, &previous, nullptr);
}

// A name for the file standard output has open is written to standard output as the shell
// opened it: a file opened for appending keeps what it had, and is never replaced.
TEST_F(SafeFileTest, ANameForStandardOutputIsAppendedToAsTheShellOpenedIt)
{
    const std::string log = PathOf("log");
    ASSERT_TRUE(WriteContent(log, "keep\n"));
    struct stat original {};
    ASSERT_EQ(stat(log.c_str(), &original), 0);
    const int appended = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appended, 0);
    fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    ASSERT_GE(savedOutput, 0);
    ASSERT_EQ(dup2(appended, STDOUT_FILENO), STDOUT_FILENO);
    close(appended);

    std::string expected = "keep\n";
    std::string failures;
    for (const std::string& path : {std::string("/dev/stdout"), std::string("/proc/self/fd/1"), std::string("/dev/fd/1"), log}) {
        const bool named = NamesStandardOutput(path);
        std::string error;
        const bool saved = SaveBytesToFile(path, path + "\n", error);
        if (!named || !saved)
            failures += path + (named ? " not saved: " + error : " not taken for standard output") + "\n";
        expected += path + "\n";
    }
    fflush(stdout);
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);

    EXPECT_EQ(failures, "");
    EXPECT_EQ(ContentOf(log).toStdString(), expected);
    struct stat now {};
    ASSERT_EQ(stat(log.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, original.st_ino) << "the same file, not a replacement";
    EXPECT_FALSE(NamesStandardOutput(log)) << "standard output is back where it was";
    EXPECT_FALSE(NamesStandardOutput(PathOf("missing")));
}

// In a sticky folder others may write to, a pipe or regular file that neither root nor the
// folder's owner made is not written to: it could have been planted to catch what root
// writes. One that root or the folder's owner made is written as before.
TEST_F(SafeFileTest, APipeOrFileAnotherUserPlantedInASharedFolderIsNotWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of another user's takes root to make";
    ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0);
    struct Case {
        const char* folder;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        bool written;
    };
    const Case cases[] = {
        {"shared", 01777, 0, Nobody, false},
        {"group", 01770, 0, Nobody, false},
        {"theirs", 01777, Nobody, Nobody, true},
        {"own", 01777, 0, 0, true},
        {"plain", 0777, 0, Nobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = PathOf(c.folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        const std::string file = folder + "/eye.csv";
        const std::string pipe = folder + "/eye.fifo";
        ASSERT_TRUE(WriteContent(file, "theirs\n"));
        ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
        for (const std::string& path : {file, pipe})
            ASSERT_EQ(chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
        // A reader, so that a write into the pipe would go through.
        const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);

        for (const std::string& path : {file, pipe}) {
            std::string error;
            EXPECT_EQ(CanSaveFile(path, error), c.written) << path << ": " << error;
            error.clear();
            EXPECT_EQ(SaveBytesToFile(path, "root's\n", error), c.written) << path << ": " << error;
            if (!c.written) {
                EXPECT_EQ(error, "a file another user made in a shared folder is not written to");
            }
        }
        char buffer[16] = {};
        const ssize_t got = read(reader, buffer, sizeof buffer);
        close(reader);
        EXPECT_EQ(got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string(),
                  c.written ? "root's\n" : "");
        EXPECT_EQ(ContentOf(file), c.written ? "root's\n" : "theirs\n");
    }
}

// A file the program keeps for itself is never written over a device, whether the name is
// the device or a link to it: that is how a user switches it off. Reading finds the same.
TEST_F(SafeFileTest, AFileKeptForItselfIsNeverWrittenOverADevice)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device takes root";
    const std::string device = PathOf("null");
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(symlink(device.c_str(), PathOf("linked.conf").c_str()), 0);
    for (const std::string& path : {device, PathOf("linked.conf")}) {
        SCOPED_TRACE(path);
        std::string bytes;
        std::string error;
        EXPECT_EQ(ReadOwnFile(path, 1024, bytes, error), OwnFileRead::NotAFile);
        EXPECT_FALSE(SaveOwnFile(path, "[Display]\nKind=density\n", error));
        struct stat status {};
        ASSERT_EQ(stat(device.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
    EXPECT_EQ(Entries(), (QStringList{"linked.conf", "null"}));
}

// A file the program keeps for itself goes only into a folder of the user's own, as the save
// finds it, not as it was when the program started: in a shared folder, the folder another
// user made meanwhile and the link they planted in it lead nowhere. In a folder of the
// user's own, missing folders are made and links of the user's own are followed.
TEST_F(SafeFileTest, AFileKeptForItselfGoesOnlyIntoAFolderOfTheUsersOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user's takes root to make";
    ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0);
    const std::string secret = PathOf("secret");
    ASSERT_TRUE(WriteContent(secret, "root's alone"));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string shared = PathOf("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);

    const std::string path = shared + "/configuration/eyediagram/eyediagram.conf";
    std::string bytes;
    std::string error;
    EXPECT_EQ(ReadOwnFile(path, 1024, bytes, error), OwnFileRead::Missing) << error;
    // Another user makes the folders and plants a link where the file is to go.
    for (const char* made : {"shared/configuration", "shared/configuration/eyediagram"}) {
        ASSERT_EQ(mkdir(PathOf(made).c_str(), 0755), 0);
        ASSERT_EQ(chown(PathOf(made).c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(symlink(secret.c_str(), path.c_str()), 0);
    ASSERT_EQ(lchown(path.c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(ReadOwnFile(path, 1024, bytes, error), OwnFileRead::Failed);
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(SaveOwnFile(path, "[Display]\nKind=density\n", error));
    EXPECT_EQ(error, "the folder is not the user's own");
    EXPECT_EQ(ContentOf(secret), "root's alone");

    // The user's own: folders made on the way, a link of theirs followed to a file of theirs.
    const std::string own = PathOf("home/.config/eyediagram/eyediagram.conf");
    EXPECT_TRUE(SaveOwnFile(own, "first\n", error)) << error;
    EXPECT_EQ(ReadOwnFile(own, 1024, bytes, error), OwnFileRead::Read) << error;
    EXPECT_EQ(bytes, "first\n");
    EXPECT_EQ(ReadOwnFile(own, 5, bytes, error), OwnFileRead::TooLarge);
    const std::string linked = PathOf("home/.config/linked.conf");
    ASSERT_EQ(symlink("eyediagram/eyediagram.conf", linked.c_str()), 0);
    EXPECT_TRUE(SaveOwnFile(linked, "second\n", error)) << error;
    EXPECT_EQ(ContentOf(own), "second\n");
    struct stat status {};
    ASSERT_EQ(lstat(linked.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// The run's private folder, made when there is no runtime folder, goes with the run when a
// signal ends it, all that was put in it and nothing a link in it leads to; the program ends
// by the signal still.
TEST(PrivateFolder, GoesWithTheRunWhenASignalEndsIt)
{
    QTemporaryDir outside;
    const std::string kept = outside.filePath("kept").toStdString();
    ASSERT_TRUE(WriteContent(kept, "stays"));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            std::signal(signal, SIG_DFL);
            unsetenv("XDG_RUNTIME_DIR");
            UseRuntimeFolderSafely();
            const char* made = std::getenv("XDG_RUNTIME_DIR");
            if (!made)
                _exit(1);
            const std::string folder = made;
            if (mkdir((folder + "/inner").c_str(), 0700) != 0 || !WriteContent(folder + "/inner/file", "x") ||
                symlink(kept.c_str(), (folder + "/inner/link").c_str()) != 0)
                _exit(1);
            const std::string line = folder + "\n";
            if (write(channel[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                _exit(1);
            for (;;)
                pause();
        }
        close(channel[1]);
        std::string folder;
        char c = 0;
        while (read(channel[0], &c, 1) == 1 && c != '\n')
            folder += c;
        close(channel[0]);
        ASSERT_FALSE(folder.empty());
        struct stat status {};
        ASSERT_EQ(lstat((folder + "/inner/file").c_str(), &status), 0);
        ASSERT_EQ(kill(child, signal), 0);
        int ended = 0;
        ASSERT_EQ(waitpid(child, &ended, 0), child);
        EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == signal);
        EXPECT_NE(lstat(folder.c_str(), &status), 0) << folder << " is still there";
        EXPECT_EQ(ContentOf(kept), "stays");
    }
}

} // namespace
