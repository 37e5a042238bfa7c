#include "os/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/alerts.h"
#include "os/folder_sync.h"

namespace platform {
namespace {

constexpr const char* kApplicationName = "Veldrane 4";
constexpr const char* kDataFolderName = "Veldrane 4 Data/";
constexpr const char* kUserFolderName = "Veldrane 4/";
constexpr const char* kPreferencesFolderName = "veldrane4/";

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

// An environment variable that names an absolute path; empty otherwise (a relative path would
// depend on the working folder).
std::string AbsolutePathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// After MakeDirectories said no: whether the folder is there all the same (made, but its name
// could not be synced into its parent). That is said on the console; errno is kept for a caller
// that tells why a folder is missing.
bool ExistsAsFolderAfter(const std::string& folder) {
    const int error = errno;
    if (!IsDirectory(folder)) {
        errno = error;
        return false;
    }
    MacDebug::MessageToConsole("The folder %s was made, but the disk did not confirm it (%s).",
                               platform::ConsoleName(folder.c_str()).c_str(), std::strerror(error));
    return true;
}

// The folders the game makes for the player: never writable by others, whatever the umask lets
// through (code plug-ins are loaded from below the user folder).
constexpr unsigned kUserFolderMode = 0755;

// Whether a folder below the home may be made: a home that is not there (removed, or a network
// home not mounted) is not made in its place. Said once for each use on the console.
bool HomeExists(const std::string& home, std::atomic<bool>& said, const char* instead) {
    if (IsDirectory(home))
        return true;
    if (!said.exchange(true))
        MacDebug::MessageToConsole("The home folder %s does not exist and is not made; %s.",
                                   platform::ConsoleName(home.c_str()).c_str(), instead);
    return false;
}

} // namespace

const char* ApplicationName() {
    return kApplicationName;
}

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2); // the path may have been cut: read again with more room
    }
}

std::string ExecutableDirectory() {
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ApplicationPath() {
    return ExecutableDirectory() + kApplicationName;
}

std::string DataDirectory() {
    return ExecutableDirectory() + kDataFolderName;
}

std::string HomeDirectory() {
    std::string home = AbsolutePathFromEnvironment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string DocumentsDirectory() {
    std::string documents = AbsolutePathFromEnvironment("XDG_DOCUMENTS_DIR");
    if (!documents.empty())
        return WithSlash(documents);
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : WithSlash(home) + "Documents/";
}

std::string UserDataDirectory(bool create) {
    const bool named = !AbsolutePathFromEnvironment("XDG_DOCUMENTS_DIR").empty();
    std::string documents = DocumentsDirectory();
    static std::atomic<bool> said{false};
    if (!documents.empty() && !named && !IsDirectory(documents + kUserFolderName) &&
        !HomeExists(HomeDirectory(), said, "the player's files are kept in the game's data folder"))
        documents.clear();
    // Without a documents folder the player's folder of the same name lies inside the data folder:
    // apart from the game's own files, so that its "Plugins" is not the data folder's "Plugins",
    // whose packs would be registered twice.
    const std::string folder = (documents.empty() ? DataDirectory() : documents) + kUserFolderName;
    // A folder that cannot be made (a file or a dangling link in its place, a parent that is a
    // file or may not be written) is said once on the console, as a missing home is. One that was
    // made but whose name could not be synced is still the player's folder, now and at later runs.
    if (create && !MakeDirectories(folder, kUserFolderMode) && !ExistsAsFolderAfter(folder)) {
        const int error = errno;
        static std::atomic<bool> saidFolder{false};
        if (!saidFolder.exchange(true))
            MacDebug::MessageToConsole(
                "The user folder %s cannot be made (%s); the player's files are kept in the "
                "game's data folder.",
                platform::ConsoleName(folder.c_str()).c_str(), std::strerror(error));
        return DataDirectory();
    }
    return folder;
}

std::string DesktopDirectory() {
    std::string desktop = AbsolutePathFromEnvironment("XDG_DESKTOP_DIR");
    if (desktop.empty()) {
        const std::string home = HomeDirectory();
        if (!home.empty())
            desktop = WithSlash(home) + "Desktop";
    }
    return IsDirectory(desktop) ? WithSlash(desktop) : DataDirectory();
}

std::string PreferencesDirectory(bool create) {
    std::string config = AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
    std::string home;
    if (config.empty()) {
        home = HomeDirectory();
        if (home.empty())
            return {};
        config = WithSlash(home) + ".config";
    }
    const std::string folder = WithSlash(config) + kPreferencesFolderName;
    static std::atomic<bool> said{false};
    if (create && ((!home.empty() && !IsDirectory(folder) &&
                    !HomeExists(home, said, "the platform preferences are not saved")) ||
                   (!MakeDirectories(folder, 0700) && !ExistsAsFolderAfter(folder))))
        return {};
    return folder;
}

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    // A sync that fails does not stop the folders below from being made: the caller learns that
    // the disk did not confirm them, and may still use them for now.
    int unsynced = 0;
    // Each prefix ending before a '/' and the whole path, in order.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = end == std::string::npos ? path : path.substr(0, end);
        if (!part.empty() && !IsDirectory(part)) {
            if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) == 0) {
                // The new folder's name is on the disk once its parent is synced: without that, a
                // power cut could take the folder away with the files saved into it since.
                const size_t slash = part.rfind('/');
                if (!SyncFolder(slash == std::string::npos ? std::string() : part.substr(0, slash == 0 ? 1 : slash)) &&
                    unsynced == 0)
                    unsynced = errno != 0 ? errno : EIO;
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (end == std::string::npos || end + 1 >= path.size())
            break;
    }
    if (!IsDirectory(path))
        return false;
    if (unsynced != 0) {
        errno = unsynced;
        return false;
    }
    return true;
}

} // namespace platform
