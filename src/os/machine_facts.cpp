#include "os/machine_facts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/alerts.h"
#include "os/folders.h"

namespace MacFeatures {
namespace {

int16 ReadSystemVersion() {
    utsname name{};
    if (::uname(&name) != 0)
        return 0;
    const char* p = name.release;
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (*p < '0' || *p > '9')
            return i == 0 ? 0 : static_cast<int16>(0);
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            if (value > 1000)
                value = 1000;
            ++p;
        }
        parts[i] = value;
        if (*p != '.')
            break;
        ++p;
    }
    const int major = parts[0] > 99 ? 99 : parts[0];
    const int minor = parts[1] > 9 ? 9 : parts[1];
    const int patch = parts[2] > 9 ? 9 : parts[2];
    return static_cast<int16>(((major / 10) << 12) | ((major % 10) << 8) | (minor << 4) | patch);
}

} // namespace

int16 GetSystemVersion() {
    static const int16 version = ReadSystemVersion();
    return version;
}

bool IsAltiVecAvailable() {
    return false;
}

} // namespace MacFeatures

namespace MacFolders {

std::string GetApplicationDirectory() {
    static std::mutex mutex;
    static std::string folder;
    std::lock_guard<std::mutex> lock(mutex);
    if (folder.empty())
        folder = platform::ExecutableDirectory();
    return folder;
}

} // namespace MacFolders

namespace MacLogFile {

void WriteMessage(const char* text) {
    if (text && *text)
        platform::WriteConsoleText(text);
}

} // namespace MacLogFile
