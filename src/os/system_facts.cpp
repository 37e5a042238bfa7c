#include "os/system_facts.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

namespace platform {

bool KernelNameAndRelease(std::string& name, std::string& release) {
    utsname names{};
    if (::uname(&names) != 0)
        return false;
    name = names.sysname;
    release = names.release;
    return true;
}

bool SystemMemoryBytes(uint64_t& total, uint64_t& free) {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0 || info.totalram == 0)
        return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    total = uint64_t(info.totalram) * unit;
    free = uint64_t(info.freeram) * unit;
    return true;
}

bool UserAccountNames(std::string& comment, std::string& login) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    comment = found->pw_gecos ? found->pw_gecos : "";
    login = found->pw_name ? found->pw_name : "";
    return true;
}

bool HostName(char* out, std::size_t size) {
    return size > 0 && ::gethostname(out, size - 1) == 0;
}

} // namespace platform
