#include "os/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/descriptor_calls.h"

namespace platform {

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = SyncDescriptor(fd) || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace platform
