#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// The kernel's own limit on links followed for one name.
constexpr int MaxLinks = 40;
// Times a save starts over because the name changed under it before it gives up.
constexpr int MaxNameChanges = 100;

constexpr const char* PlantedLink = "a symbolic link another user made in a shared folder is not followed";

// A file descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes it now and says how that went: a write may fail only as the file is closed.
    bool Close()
    {
        return close(std::exchange(fd_, -1)) == 0;
    }
    void Reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Where a name leads: the folder it is in, opened once, and its last part. Every decision
// is made on what is opened relative to that folder, never on the name again, so that a
// name changed meanwhile cannot turn one file's checks into another file's write.
struct Place {
    Descriptor folder;
    std::string name; // "." for a name that ends in a slash
};

// How strictly a name is taken. A picture goes wherever it is sent; a file the program
// keeps for itself goes only into a folder of the user's own, only as a regular file, and
// the folders on the way to it are made when missing.
struct Rules {
    bool ownFile = false;
};

constexpr const char* NotOwnFolder = "the folder is not the user's own";
constexpr const char* NotRegular = "it is not a regular file";

// Whether the folder actually opened is the effective user's own and nobody else may add
// to it: what is found in it was put there by the user.
bool IsOwnFolder(int folder)
{
    struct stat status {};
    return fstat(folder, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & S_IWOTH) == 0;
}

// In a sticky folder that others may write to (/tmp), a pipe or regular file that neither
// the user nor the folder's owner made could have been planted there, to have a write by
// root sent to another user's reader or written into a file another user keeps. The
// kernel refuses to open such a file for creating in these folders; the same rule is
// applied here, whether or not the kernel has it on.
bool MayWriteInto(int folder, const struct stat& file)
{
    if (!S_ISFIFO(file.st_mode) && !S_ISREG(file.st_mode))
        return true;
    struct stat status {};
    if (fstat(folder, &status) != 0)
        return false;
    const bool shared = (status.st_mode & S_ISVTX) && (status.st_mode & (S_IWOTH | S_IWGRP));
    return !shared || file.st_uid == geteuid() || file.st_uid == status.st_uid;
}

constexpr const char* PlantedFile = "a file another user made in a shared folder is not written to";

// The kernel follows a symbolic link in a sticky folder anyone may write to (/tmp) only for
// its owner or the folder's owner: another user's could have been planted there to send a
// write by root to any file. The same rule is applied here, whether or not the kernel has it
// on, since a save follows its links itself.
bool MayFollow(int folder, const struct stat& link)
{
    struct stat status {};
    if (fstat(folder, &status) != 0)
        return false;
    const bool shared = (status.st_mode & S_ISVTX) && (status.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == status.st_uid;
}

// A link in /proc (/dev/stdout leads to /proc/self/fd/1) names an open file, often a pipe,
// that its text cannot be followed to: it is opened as it stands.
bool InProcFileSystem(int folder)
{
    struct statfs status {};
    return fstatfs(folder, &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

std::vector<std::string> PartsOf(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t slash = path.find('/', begin);
        parts.push_back(path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
        if (slash == std::string::npos)
            return parts;
        begin = slash + 1;
    }
}

// A link met on the way, opened as link (O_PATH, not followed) in folder, status its
// fstat: counted against the kernel's limit, refused when it is planted, and read into
// target, unless folder is in /proc, where the kernel and not the link's text knows where
// it leads.
enum class LinkStep { Read, InProc, Refused };

LinkStep StepThroughLink(int folder, int link, const struct stat& status, int& links, std::string& target,
                         std::string& error)
{
    if (++links > MaxLinks) {
        error = std::strerror(ELOOP);
        return LinkStep::Refused;
    }
    if (!MayFollow(folder, status)) {
        error = PlantedLink;
        return LinkStep::Refused;
    }
    if (InProcFileSystem(folder))
        return LinkStep::InProc;
    char text[PATH_MAX];
    const ssize_t length = readlinkat(link, "", text, sizeof text);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof text)) {
        error = std::strerror(length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG);
        return LinkStep::Refused;
    }
    target.assign(text, static_cast<std::size_t>(length));
    return LinkStep::Read;
}

// Finds the folder that path's last part is in, starting from the folder from (AT_FDCWD:
// the current one; the root, for a path that begins with a slash), following the links on
// the way as MayFollow allows and counting them in links.
bool Walk(int from, const std::string& path, int& links, Place& place, std::string& error, bool makeFolders = false)
{
    if (path.empty()) {
        error = std::strerror(ENOENT);
        return false;
    }
    Descriptor folder(path.front() == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                      : from == AT_FDCWD  ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                          : fcntl(from, F_DUPFD_CLOEXEC, 0));
    if (!folder.Valid()) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<std::string> parts = PartsOf(path);
    // Taken from the back: the last entry is the next part to walk through.
    std::reverse(parts.begin(), parts.end());
    while (parts.size() > 1) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        if (part.empty() || part == ".")
            continue;
        Descriptor next(openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.Valid() && errno == ENOENT && makeFolders && part != "..") {
            // Made here and opened as what the name then holds, whoever made it.
            if (mkdirat(folder.Get(), part.c_str(), 0777) == 0 || errno == EEXIST)
                next = Descriptor(openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        struct stat status {};
        if (!next.Valid() || fstat(next.Get(), &status) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            folder = std::move(next);
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            error = std::strerror(ENOTDIR);
            return false;
        }
        std::string target;
        const LinkStep step = StepThroughLink(folder.Get(), next.Get(), status, links, target, error);
        if (step == LinkStep::Refused)
            return false;
        if (step == LinkStep::InProc) {
            // A folder named by an open file (/proc/self/cwd): the kernel knows where it is.
            Descriptor reached(openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!reached.Valid()) {
                error = std::strerror(errno);
                return false;
            }
            folder = std::move(reached);
            continue;
        }
        if (target.front() == '/') {
            folder = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder.Valid()) {
                error = std::strerror(errno);
                return false;
            }
        }
        std::vector<std::string> more = PartsOf(target);
        // The link's target stands in for the link, its last part no longer last.
        parts.insert(parts.end(), more.rbegin(), more.rend());
    }
    place.folder = std::move(folder);
    place.name = parts.back().empty() ? std::string(".") : parts.back();
    return true;
}

// Replaces place with where the link at place leads, if it may be followed.
enum class Link { Followed, InProc, Changed, Refused };

Link FollowLink(Place& place, int& links, std::string& error, bool makeFolders = false)
{
    Descriptor link(openat(place.folder.Get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!link.Valid() || fstat(link.Get(), &status) != 0) {
        if (errno == ENOENT)
            return Link::Changed;
        error = std::strerror(errno);
        return Link::Refused;
    }
    if (!S_ISLNK(status.st_mode))
        return Link::Changed;
    std::string target;
    switch (StepThroughLink(place.folder.Get(), link.Get(), status, links, target, error)) {
    case LinkStep::Refused:
        return Link::Refused;
    case LinkStep::InProc:
        return Link::InProc;
    case LinkStep::Read:
        break;
    }
    Place next;
    if (!Walk(place.folder.Get(), target, links, next, error, makeFolders))
        return Link::Refused;
    place = std::move(next);
    return Link::Followed;
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the program;
// while the write runs it is held back for this thread, and one it caused is taken off
// again, so the write just fails with EPIPE.
class HeldBackBrokenPipe {
public:
    HeldBackBrokenPipe()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~HeldBackBrokenPipe()
    {
        if (!wasPending_) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    HeldBackBrokenPipe(const HeldBackBrokenPipe&) = delete;
    HeldBackBrokenPipe& operator=(const HeldBackBrokenPipe&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool wasPending_ = false;
};

} // namespace

bool WriteAllTo(int fd, std::string_view bytes, std::string& error)
{
    const HeldBackBrokenPipe heldBack;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = std::strerror(written < 0 ? errno : EIO);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

namespace {

// Writes the bytes into a device or pipe as it stands, as any tool writing to one does;
// the open file is fd, opened without waiting.
bool WriteInPlace(Descriptor fd, std::string_view bytes, std::string& error)
{
    // Opened without waiting, so that a pipe nobody reads is an error rather than a window
    // that hangs; written with waiting, so that a slow reader gets it all.
    fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    if (!WriteAllTo(fd.Get(), bytes, error))
        return false;
    if (!fd.Close()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// What an open that would not wait says of a pipe nobody reads.
std::string OpenError(int why, int folder, const std::string& name, int follow)
{
    struct stat status {};
    if (why == ENXIO && fstatat(folder, name.c_str(), &status, follow) == 0 && S_ISFIFO(status.st_mode))
        return "nothing is reading from it";
    return std::strerror(why);
}

enum class Outcome { Done, Failed, NameChanged };

// From the moment a temporary file is made until it has taken the name or is gone, the
// signals that end a program by default must not end it: an interrupted save would leave
// its temporary file behind. They are held back for this thread; and since a signal sent to
// the process may be taken by any of its threads, one of them whose action is the default,
// or a handler set to run once (SA_RESETHAND, as one that tidies up before the program
// ends), is only noted meanwhile, by every thread, and sent again once the save is
// complete or given up, its action back. Whatever the thread held back before stays so; a
// handler the program keeps is left alone.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

std::mutex EndingMutex;
int Saving = 0; // saves under way, by all threads
bool Noting[std::size(EndingSignals)] = {};
struct sigaction Before[std::size(EndingSignals)];
volatile std::sig_atomic_t Noted[std::size(EndingSignals)] = {};

void Note(int signal)
{
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        if (EndingSignals[i] == signal)
            Noted[i] = 1;
}

class HeldBackEndingSignals {
public:
    HeldBackEndingSignals()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : EndingSignals)
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &previous_);
        const std::lock_guard lock(EndingMutex);
        if (Saving++ > 0)
            return;
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
            struct sigaction& current = Before[i];
            Noting[i] = false;
            Noted[i] = 0;
            if (sigaction(EndingSignals[i], nullptr, &current) != 0)
                continue;
            const bool byDefault = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
            if (!byDefault && (current.sa_flags & SA_RESETHAND) == 0)
                continue;
            struct sigaction noting {};
            noting.sa_handler = Note;
            noting.sa_mask = ending;
            noting.sa_flags = SA_RESTART;
            Noting[i] = sigaction(EndingSignals[i], &noting, nullptr) == 0;
        }
    }
    ~HeldBackEndingSignals()
    {
        std::vector<int> noted;
        {
            const std::lock_guard lock(EndingMutex);
            if (--Saving == 0) {
                for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
                    if (!Noting[i])
                        continue;
                    sigaction(EndingSignals[i], &Before[i], nullptr);
                    Noting[i] = false;
                    if (Noted[i] != 0)
                        noted.push_back(EndingSignals[i]);
                }
            }
        }
        // What came for this thread comes now, with the program's own actions back.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        for (const int signal : noted)
            raise(signal);
    }
    HeldBackEndingSignals(const HeldBackEndingSignals&) = delete;
    HeldBackEndingSignals& operator=(const HeldBackEndingSignals&) = delete;

private:
    sigset_t previous_;
};

// A temporary file beside the name, made only here (O_EXCL) and never through a link.
Descriptor MakeTemporary(const Place& place, mode_t mode, std::string& temporary, std::string& error)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            const auto now = static_cast<unsigned long>(clock()) ^ static_cast<unsigned long>(getpid() * 7919 + attempt);
            for (std::size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>(now >> (i * 5));
        }
        temporary.assign(1, '.');
        temporary.append(place.name, 0, 200); // room for the rest within a name's 255 bytes
        temporary.push_back('.');
        for (const unsigned char r : random)
            temporary += Letters[r % (sizeof Letters - 1)];
        Descriptor fd(openat(place.folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             mode));
        if (fd.Valid())
            return fd;
        if (errno != EEXIST)
            break;
    }
    error = std::strerror(errno);
    return Descriptor();
}

// Writes the bytes as a temporary file beside place's name and puts it in the name's stead
// once complete: over the regular file replaced (its owner and permissions taken over) if
// that is still what the name holds, or as a new name if it holds nothing yet. A failure
// leaves the name as it was and no temporary file behind.
Outcome WriteReplacing(const Place& place, const struct stat* replaced, std::string_view bytes, std::string& error)
{
    std::string temporary;
    // A new file gets the usual permissions less the umask; a replacement is private until
    // it has its predecessor's.
    Descriptor fd = MakeTemporary(place, replaced ? 0600 : 0666, temporary, error);
    if (!fd.Valid())
        return Outcome::Failed;
    const int folder = place.folder.Get();
    const auto fail = [&](int why) {
        error = std::strerror(why);
        unlinkat(folder, temporary.c_str(), 0);
        return Outcome::Failed;
    };
    if (!WriteAllTo(fd.Get(), bytes, error)) {
        unlinkat(folder, temporary.c_str(), 0);
        return Outcome::Failed;
    }
    if (replaced) {
        // Owner first: a change of owner clears the permission bits that hang on it. Only
        // root, or a member of the group, may keep what is not theirs; without the group,
        // the group gets no more than the others.
        mode_t mode = replaced->st_mode & 0777;
        if (fchown(fd.Get(), replaced->st_uid, static_cast<gid_t>(-1)) != 0 && errno != EPERM)
            return fail(errno);
        if (fchown(fd.Get(), static_cast<uid_t>(-1), replaced->st_gid) != 0) {
            if (errno != EPERM)
                return fail(errno);
            mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | ((mode & S_IRWXO) << 3);
        }
        if (fchmod(fd.Get(), mode) != 0)
            return fail(errno);
    }
    // On disk before it takes the name, so that a crash cannot leave an empty file there; a
    // file system that cannot tell is taken at its word.
    if (fsync(fd.Get()) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return fail(errno);
    if (!fd.Close())
        return fail(errno);

    if (replaced) {
        struct stat now {};
        if (fstatat(folder, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != replaced->st_dev ||
            now.st_ino != replaced->st_ino) {
            unlinkat(folder, temporary.c_str(), 0);
            return Outcome::NameChanged;
        }
        if (renameat(folder, temporary.c_str(), folder, place.name.c_str()) != 0)
            return fail(errno);
        return Outcome::Done;
    }
    // A new name: whatever appeared there meanwhile is not replaced.
    if (renameat2(folder, temporary.c_str(), folder, place.name.c_str(), RENAME_NOREPLACE) == 0)
        return Outcome::Done;
    if (errno == EEXIST) {
        unlinkat(folder, temporary.c_str(), 0);
        return Outcome::NameChanged;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return fail(errno);
    // A file system that cannot refuse to replace in the same step: as near as it allows.
    struct stat now {};
    if (fstatat(folder, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        unlinkat(folder, temporary.c_str(), 0);
        return Outcome::NameChanged;
    }
    if (renameat(folder, temporary.c_str(), folder, place.name.c_str()) != 0)
        return fail(errno);
    return Outcome::Done;
}

// One try at writing the bytes where place's name leads: opens what is there once, without
// following a link, and acts on what was opened.
Outcome WriteAt(Place& place, int& links, std::string_view bytes, const Rules& rules, std::string& error)
{
    // Held back from before the name is looked at, so that holding them back takes no time
    // between the look and the check that the name still holds what was looked at.
    const HeldBackEndingSignals heldBack;
    if (rules.ownFile && !IsOwnFolder(place.folder.Get())) {
        error = NotOwnFolder;
        return Outcome::Failed;
    }
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat found {};
    if (fstatat(place.folder.Get(), place.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!MayWriteInto(place.folder.Get(), found)) {
            error = PlantedFile;
            return Outcome::Failed;
        }
        if (rules.ownFile && !S_ISREG(found.st_mode) && !S_ISLNK(found.st_mode)) {
            // A device is not even opened: opening some does something.
            error = NotRegular;
            return Outcome::Failed;
        }
    }
    Descriptor fd(openat(place.folder.Get(), place.name.c_str(), flags | O_NOFOLLOW));
    if (fd.Valid()) {
        struct stat status {};
        if (fstat(fd.Get(), &status) != 0) {
            error = std::strerror(errno);
            return Outcome::Failed;
        }
        // Judged again on what was opened: the name may have been changed since it was looked
        // at, and a change seen here is no reason for another try.
        if (!MayWriteInto(place.folder.Get(), status)) {
            error = PlantedFile;
            return Outcome::Failed;
        }
        if (!S_ISREG(status.st_mode)) {
            if (rules.ownFile) {
                error = NotRegular;
                return Outcome::Failed;
            }
            return WriteInPlace(std::move(fd), bytes, error) ? Outcome::Done : Outcome::Failed;
        }
        // Opened for writing only to be sure it may be written, as an editor would.
        fd.Reset();
        return WriteReplacing(place, &status, bytes, error);
    }
    switch (const int why = errno) {
    case ENOENT:
        return WriteReplacing(place, nullptr, bytes, error);
    case ELOOP: // the name is a symbolic link
        switch (FollowLink(place, links, error, rules.ownFile)) {
        case Link::Followed:
        case Link::Changed:
            return Outcome::NameChanged;
        case Link::Refused:
            return Outcome::Failed;
        case Link::InProc: {
            if (rules.ownFile) {
                error = NotRegular;
                return Outcome::Failed;
            }
            Descriptor target(openat(place.folder.Get(), place.name.c_str(), flags));
            struct stat status {};
            if (!target.Valid() || fstat(target.Get(), &status) != 0) {
                error = OpenError(errno, place.folder.Get(), place.name, 0);
                return Outcome::Failed;
            }
            // A file the program's own output was sent to is written as the shell would.
            if (S_ISREG(status.st_mode) && ftruncate(target.Get(), 0) != 0) {
                error = std::strerror(errno);
                return Outcome::Failed;
            }
            return WriteInPlace(std::move(target), bytes, error) ? Outcome::Done : Outcome::Failed;
        }
        }
        return Outcome::Failed;
    default:
        error = OpenError(why, place.folder.Get(), place.name, AT_SYMLINK_NOFOLLOW);
        return Outcome::Failed;
    }
}

// Whether place's name could be written, found out without opening it for writing or
// making anything: Done for yes, Failed for no.
Outcome CheckAt(Place& place, int& links, std::string& error)
{
    const int folder = place.folder.Get();
    const auto may = [&](const char* name, int mode, int flags) {
        if (faccessat(folder, name, mode, flags | AT_EACCESS) == 0)
            return true;
        error = std::strerror(errno);
        return false;
    };
    struct stat status {};
    if (fstatat(folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
            return Outcome::Failed;
        }
        return may(".", W_OK | X_OK, 0) ? Outcome::Done : Outcome::Failed;
    }
    if (S_ISLNK(status.st_mode)) {
        switch (FollowLink(place, links, error)) {
        case Link::Followed:
        case Link::Changed:
            return Outcome::NameChanged;
        case Link::Refused:
            return Outcome::Failed;
        case Link::InProc:
            if (fstatat(folder, place.name.c_str(), &status, 0) != 0) {
                error = std::strerror(errno);
                return Outcome::Failed;
            }
            if (S_ISDIR(status.st_mode)) {
                error = std::strerror(EISDIR);
                return Outcome::Failed;
            }
            return may(place.name.c_str(), W_OK, 0) ? Outcome::Done : Outcome::Failed;
        }
    }
    if (S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return Outcome::Failed;
    }
    if (!MayWriteInto(folder, status)) {
        error = PlantedFile;
        return Outcome::Failed;
    }
    // A device or a pipe is not opened: a reader waiting on a pipe would take the close for
    // the end. A regular file is replaced, which takes the folder too.
    if (!may(place.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW))
        return Outcome::Failed;
    return !S_ISREG(status.st_mode) || may(".", W_OK | X_OK, 0) ? Outcome::Done : Outcome::Failed;
}

// Runs step on path's place until it settles. A link followed, or a name another process
// changed meanwhile, means another try on what is there now; links are counted apart,
// against the kernel's limit.
template <typename Step>
bool UntilSettled(const std::string& path, std::string& error, const char* unsettled, Step step,
                  bool makeFolders = false)
{
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    int links = 0;
    Place place;
    if (!Walk(AT_FDCWD, path, links, place, error, makeFolders))
        return false;
    for (int changes = 0; changes < MaxNameChanges;) {
        const int linksBefore = links;
        switch (step(place, links)) {
        case Outcome::Done:
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::NameChanged:
            if (links == linksBefore)
                ++changes;
            break;
        }
    }
    error = unsettled;
    return false;
}

} // namespace

bool NamesStandardOutput(const std::string& path)
{
    struct stat output {};
    struct stat named {};
    return !path.empty() && fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

bool SaveBytesToFile(const std::string& path, std::string_view bytes, std::string& error)
{
    if (NamesStandardOutput(path)) {
        // As the shell opened it: a file appended to is appended to, and never replaced.
        std::fflush(stdout);
        return WriteAllTo(STDOUT_FILENO, bytes, error);
    }
    const Rules rules;
    return UntilSettled(path, error, "the name kept changing while the file was saved",
        [&](Place& place, int& links) { return WriteAt(place, links, bytes, rules, error); });
}

bool SaveOwnFile(const std::string& path, std::string_view bytes, std::string& error)
{
    const Rules rules{.ownFile = true};
    return UntilSettled(
        path, error, "the name kept changing while the file was saved",
        [&](Place& place, int& links) { return WriteAt(place, links, bytes, rules, error); }, true);
}

namespace {

// One try at reading what place's name holds, by SaveOwnFile's rules.
enum class ReadStep { Read, Missing, NotAFile, TooLarge, Failed, NameChanged };

ReadStep ReadAt(Place& place, int& links, std::size_t limit, std::string& bytes, std::string& error)
{
    if (!IsOwnFolder(place.folder.Get())) {
        error = NotOwnFolder;
        return ReadStep::Failed;
    }
    struct stat found {};
    if (fstatat(place.folder.Get(), place.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return ReadStep::Missing;
        error = std::strerror(errno);
        return ReadStep::Failed;
    }
    if (S_ISLNK(found.st_mode)) {
        switch (FollowLink(place, links, error)) {
        case Link::Followed:
        case Link::Changed:
            return ReadStep::NameChanged;
        case Link::Refused:
            return ReadStep::Failed;
        case Link::InProc:
            return ReadStep::NotAFile;
        }
    }
    if (!S_ISREG(found.st_mode))
        return ReadStep::NotAFile;
    Descriptor fd(openat(place.folder.Get(), place.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0) {
        if (errno == ENOENT || errno == ELOOP)
            return ReadStep::NameChanged;
        error = std::strerror(errno);
        return ReadStep::Failed;
    }
    if (status.st_dev != found.st_dev || status.st_ino != found.st_ino)
        return ReadStep::NameChanged;
    if (static_cast<std::size_t>(status.st_size) > limit)
        return ReadStep::TooLarge;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            return ReadStep::Failed;
        }
        if (got == 0)
            return ReadStep::Read;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(got) > limit)
            return ReadStep::TooLarge;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

OwnFileRead ReadOwnFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error)
{
    bytes.clear();
    if (path.empty()) {
        error = "no file name given";
        return OwnFileRead::Failed;
    }
    int links = 0;
    Place place;
    if (!Walk(AT_FDCWD, path, links, place, error))
        return error == std::strerror(ENOENT) ? OwnFileRead::Missing : OwnFileRead::Failed;
    for (int changes = 0; changes < MaxNameChanges;) {
        const int linksBefore = links;
        switch (ReadAt(place, links, limit, bytes, error)) {
        case ReadStep::Read:
            return OwnFileRead::Read;
        case ReadStep::Missing:
            return OwnFileRead::Missing;
        case ReadStep::NotAFile:
            return OwnFileRead::NotAFile;
        case ReadStep::TooLarge:
            bytes.clear();
            return OwnFileRead::TooLarge;
        case ReadStep::Failed:
            bytes.clear();
            return OwnFileRead::Failed;
        case ReadStep::NameChanged:
            if (links == linksBefore)
                ++changes;
            break;
        }
    }
    error = "the name kept changing while the file was read";
    return OwnFileRead::Failed;
}

bool CanSaveFile(const std::string& path, std::string& error)
{
    return UntilSettled(path, error, "the name kept changing while it was looked at",
        [&](Place& place, int& links) { return CheckAt(place, links, error); });
}
