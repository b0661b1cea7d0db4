#include "ConfigurationFolder.h"

#include <QSettings>
#include <QString>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether what the effective user writes at path stays where it is meant to: path, or the
// nearest folder above it that exists (where it would be made), is the user's own, and so is
// what it leads to when it is a link.
bool StaysOwn(std::string path)
{
    const uid_t user = geteuid();
    while (!path.empty()) {
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0) {
            if (status.st_uid != user)
                return false;
            return !S_ISLNK(status.st_mode) || (stat(path.c_str(), &status) == 0 && status.st_uid == user);
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            return false;
        path.erase(slash == 0 ? 1 : slash);
    }
    return false;
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string& PrivateFolder()
{
    static std::string folder;
    return folder;
}

// The private folder's name as a signal handler can use it: no allocation, no locks. Set
// once the folder is made, by the process that made it (a child forked without exec shares
// the handlers but not the folder).
char SignalFolder[PATH_MAX];
volatile std::sig_atomic_t SignalFolderSet = 0;
pid_t SignalFolderOwner = 0;

// Folders inside the private one are not nested deeper than this; what is below stays.
constexpr int MaxDepth = 16;

// Removes name in parent, and all within it when it is a folder, never following a link,
// with only what may run in a signal handler: system calls on descriptors and the stack.
void RemoveTree(int parent, const char* name, int depth)
{
    if (unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return;
    if (errno != EISDIR && errno != EPERM)
        return;
    if (depth > 0) {
        const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            // Listing a folder while entries go from it may pass some by: listed again
            // until a pass finds nothing to remove.
            for (int pass = 0; pass < 8; ++pass) {
                if (lseek(folder, 0, SEEK_SET) != 0)
                    break;
                bool removed = false;
                alignas(8) char entries[4096];
                for (;;) {
                    const long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
                    if (got <= 0)
                        break;
                    for (long at = 0; at < got;) {
                        // struct linux_dirent64: inode (8), offset (8), length (2), type (1),
                        // then the name.
                        unsigned short length = 0;
                        std::memcpy(&length, entries + at + 16, sizeof length);
                        const char* entry = entries + at + 19;
                        at += length;
                        if (length == 0)
                            break;
                        if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0)
                            continue;
                        RemoveTree(folder, entry, depth - 1);
                        removed = true;
                    }
                }
                if (!removed)
                    break;
            }
            close(folder);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// The signals that end a program by default, which a user sends to end the window
// program: the folder goes first, then the signal ends the program as it would have.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveThenEnd(int signal)
{
    const int saved = errno;
    RemovePrivateFolderAfterSignal();
    errno = saved;
    // The handler was reset to the default on entry and the signal is not held back in it.
    raise(signal);
}

// Handles the ending signals that would end the program as they stand; one the program
// ignores or handles itself is left to it.
void RemoveOnEndingSignals()
{
    for (const int signal : EndingSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveThenEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &action, nullptr);
    }
}

// The folder of this run's own: the user's runtime folder when it is theirs alone, else
// /tmp; made on first use. Empty when none could be made.
const std::string& MadePrivateFolder()
{
    std::string& folder = PrivateFolder();
    if (!folder.empty())
        return folder;
    std::string base = Variable("XDG_RUNTIME_DIR");
    struct stat status {};
    if (base.empty() || base.front() != '/' || lstat(base.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid() || (status.st_mode & 077) != 0)
        base = "/tmp";
    std::string name = base + "/eyediagram-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        return folder;
    folder = name;
    if (name.size() < sizeof SignalFolder) {
        std::memcpy(SignalFolder, name.c_str(), name.size() + 1);
        SignalFolderOwner = getpid();
        SignalFolderSet = 1;
    }
    std::atexit(RemovePrivateFolderNow);
    RemoveOnEndingSignals();
    return folder;
}

} // namespace

void UseConfigurationFolderSafely()
{
    const std::string home = Variable("HOME");
    struct Kind {
        const char* variable;
        const char* inHome;
        bool settings; // where QSettings keeps a user's
    };
    static constexpr Kind kinds[] = {
        {"XDG_CONFIG_HOME", ".config", true},
        {"XDG_CACHE_HOME", ".cache", false},
        {"XDG_DATA_HOME", ".local/share", false},
        {"XDG_STATE_HOME", ".local/state", false},
    };
    for (const Kind& kind : kinds) {
        // As Qt and the XDG rules read them: a relative setting counts as none.
        std::string folder = Variable(kind.variable);
        const bool fromHome = folder.empty() || folder.front() != '/';
        if (fromHome)
            folder = home.empty() ? std::string() : home + "/" + kind.inHome;
        if (!folder.empty() && StaysOwn(folder) && (!fromHome || StaysOwn(home)))
            continue;
        const std::string& own = MadePrivateFolder();
        // Without a folder of its own, nothing is kept: a path under a file cannot be made.
        const std::string instead = own.empty() ? std::string("/dev/null/") + kind.inHome : own + "/" + kind.inHome;
        setenv(kind.variable, instead.c_str(), 1);
        if (kind.settings)
            for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
                QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(instead));
    }
}

void UseRuntimeFolderSafely()
{
    if (!Variable("XDG_RUNTIME_DIR").empty())
        return;
    // Made under /tmp, since there is no runtime folder to make it in.
    const std::string& own = MadePrivateFolder();
    if (!own.empty())
        setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
}

void RemovePrivateFolderAfterSignal()
{
    if (SignalFolderSet == 0 || getpid() != SignalFolderOwner)
        return;
    SignalFolderSet = 0;
    RemoveTree(AT_FDCWD, SignalFolder, MaxDepth);
}

std::string RunFolder()
{
    return MadePrivateFolder();
}

void RemovePrivateFolderNow()
{
    SignalFolderSet = 0;
    if (!PrivateFolder().empty()) {
        // Links inside are removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(PrivateFolder(), ignored);
    }
    PrivateFolder().clear();
}
