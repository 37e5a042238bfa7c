#include "os/remove_file.h"

#include <unistd.h>

namespace platform {

bool RemoveFile(const char* path) {
    return ::unlink(path) == 0;
}

bool RemoveEmptyFolder(const char* path) {
    return ::rmdir(path) == 0;
}

} // namespace platform
