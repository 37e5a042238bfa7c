#include "util/text/jn_app_path.h"

#include <cstring>
#include <string>

#include "os/folders.h"
#include "util/text/jn_string.h"

uint32 JNGetCurrentAppPath(cIKWString& path) {
    // Paths inside the system are UTF-8, as the kernel hands them over here.
    const std::string exe = platform::ExecutablePath();
    if (!exe.empty() && exe.size() < kJNInvalidSize)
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
