#include "os/file_set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/alerts.h"
#include "os/rename_no_replace.h"

namespace platform {

bool SetFileAside(const std::string& path, const std::string& what, const std::string& why,
                  std::string& keptAs) {
    keptAs.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    int error = 0;
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (RenameNoReplace(path, candidate)) {
            keptAs = candidate;
            MacDebug::MessageToConsole("The %s %s could not be read (%s); it is kept as %s.", what.c_str(),
                                       platform::ConsoleName(path.c_str()).c_str(), why.c_str(),
                                       platform::ConsoleName(candidate.c_str()).c_str());
            return true;
        }
        error = errno;
        if (error != EEXIST && error != ENOTEMPTY)
            break;
    }
    MacDebug::MessageToConsole("The %s %s could not be read (%s) and could not be kept aside (%s); it is "
                               "left as it is and not replaced.",
                               what.c_str(), platform::ConsoleName(path.c_str()).c_str(), why.c_str(),
                               std::strerror(error));
    return false;
}

} // namespace platform
