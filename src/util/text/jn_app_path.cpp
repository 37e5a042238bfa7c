#include "util/text/jn_app_path.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "util/text/jn_string.h"

namespace {

// The target of /proc/self/exe, read into a buffer that grows until the whole path fits.
bool ReadExecutablePath(std::string& out) {
    for (size_t size = 256; size <= (size_t(1) << 20); size *= 2) {
        std::string buffer(size, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            out = std::move(buffer);
            return true;
        }
    }
    return false;
}

} // namespace

uint32 JNGetCurrentAppPath(cIKWString& path) {
    std::string exe;
    // Paths inside the system are UTF-8, as the kernel hands them over here.
    if (ReadExecutablePath(exe) && exe.size() < kJNInvalidSize)
        path.FromChar(exe.data(), static_cast<uint32>(exe.size()));
    return path.Strlen();
}

uint32 JNGetCurrentAppPath(char* buffer, uint32 size) {
    cJNString path;
    const uint32 length = JNGetCurrentAppPath(path);
    if (!buffer || size == 0)
        return 0;
    if (length == 0 || size <= length)
        return 0;
    std::memcpy(buffer, path.Data(), length + 1);
    return length;
}
