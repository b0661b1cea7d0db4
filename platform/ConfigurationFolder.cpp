#include "ConfigurationFolder.h"

#include <QSettings>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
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
    std::atexit(RemovePrivateFolderNow);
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

void RemovePrivateFolderNow()
{
    if (!PrivateFolder().empty()) {
        // Links inside are removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(PrivateFolder(), ignored);
    }
    PrivateFolder().clear();
}
