#include "util/io/jn_version.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "os/alerts.h"
#include "os/descriptor_calls.h"
#include "os/folders.h"
#include "os/open_file.h"
#include "os/system_facts.h"
#include "util/io/version_constants.h"
#include "util/text/jn_encoding.h"

namespace {

constexpr uint32 kNameAreaSize = 512;
constexpr uint32 kFallbackTotalMemory = 128;
constexpr uint32 kFallbackFreeMemory = 16;

// A small system file (the /proc files report no size) read whole, up to `limit` bytes.
std::string ReadSystemFile(const char* path, size_t limit) {
    std::string text;
    const int fd = platform::OpenFile(path, platform::kOpenRead);
    if (fd < 0)
        return text;
    char buffer[4096];
    while (text.size() < limit) {
        const int64 n = platform::ReadOnce(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    platform::CloseDescriptor(fd);
    return text;
}

// The value after the ':' of the first line that begins with `key` followed by blanks and ':'.
bool FindField(std::string_view text, std::string_view key, std::string_view& value) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.substr(0, key.size()) == key) {
            size_t i = key.size();
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i < line.size() && line[i] == ':') {
                ++i;
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                    ++i;
                value = line.substr(i);
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// A "<number> kB" field of /proc/meminfo, in kilobytes.
bool KilobyteField(std::string_view text, std::string_view key, uint64& kilobytes) {
    std::string_view value;
    if (!FindField(text, key, value))
        return false;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kilobytes);
    return error == std::errc() && end != value.data();
}

uint32 ClampToUint32(uint64 v) {
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32>(v);
}

void ReportMemory(uint64 totalBytes, uint64 freeBytes, uint64 inactiveBytes, uint32& total, uint32& free) {
    total = nJNVersion::RoundUpToFour(ClampToUint32(totalBytes >> 20));
    free = nJNVersion::RoundUpToFour(ClampToUint32((inactiveBytes >> 20) + (freeBytes >> 20)));
}

} // namespace

namespace nJNVersion {

uint32 RoundUpToFour(uint32 megabytes) {
    if (megabytes == 0)
        return 0;
    if (megabytes > UINT32_MAX - 3)
        return UINT32_MAX & ~3u;
    return ((megabytes - 1) | 3) + 1;
}

bool MemoryFromMeminfo(std::string_view text, uint32& total, uint32& free) {
    uint64 totalKB = 0;
    uint64 freeKB = 0;
    uint64 inactiveKB = 0;
    if (!KilobyteField(text, "MemTotal", totalKB) || !KilobyteField(text, "MemFree", freeKB) ||
        totalKB > (UINT64_MAX >> 10) || freeKB > (UINT64_MAX >> 10)) {
        total = kFallbackTotalMemory;
        free = kFallbackFreeMemory;
        return false;
    }
    if (!KilobyteField(text, "Inactive", inactiveKB) || inactiveKB > (UINT64_MAX >> 10))
        inactiveKB = 0;
    ReportMemory(totalKB << 10, freeKB << 10, inactiveKB << 10, total, free);
    return true;
}

int32 CPUSpeedFromCpuinfo(std::string_view text) {
    std::string_view value;
    if (!FindField(text, "cpu MHz", value))
        return 0;
    double mhz = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mhz);
    if (error != std::errc() || end == value.data() || !(mhz > 0))
        return 0;
    if (mhz >= double(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32>(mhz + 0.5);
}

std::string FullNameFromGecos(const char* gecos) {
    if (!gecos)
        return {};
    const char* comma = std::strchr(gecos, ',');
    return comma ? std::string(gecos, comma) : std::string(gecos);
}

bool NameAnswer(const char* name, cJNString& out, const cJNString* fallback, const char* defaultName) {
    if (name && name[0] != '\0') {
        const size_t length = std::strlen(name);
        if (length < kNameAreaSize) {
            const uint32 n = static_cast<uint32>(length);
            if (UTF8IsStringValid(name, n)) {
                out.FromChar(name, n);
                return true;
            }
            // Not UTF-8: the bytes are taken as ISO-8859-1, as older account tools wrote them.
            char area[kNameAreaSize];
            uint32 written = kNameAreaSize - 1;
            if (ConvertStringEncoding(name, n, kJNCodePageLatin1, area, written, kJNCodePageFramework) == n) {
                out.FromChar(area, written);
                return true;
            }
        }
    }
    if (fallback)
        out = *fallback;
    else
        out = defaultName;
    return false;
}

} // namespace nJNVersion

cJNVersion::~cJNVersion() = default;

bool cJNVersion::GetModulePath(cJNString& out) const {
    if (platform::ExecutableDirectory().empty())
        return false;
    out = cJNString(platform::ApplicationPath());
    return true;
}

bool cJNVersion::GetModuleName(cJNString& out) const {
    const char* name = platform::ApplicationName();
    out = name ? name : "";
    return !out.empty();
}

bool cJNVersion::GetModuleVersion(cJNString& out) const {
    out = kVeldraneVersionText;
    if (!out.empty())
        return true;
    MacDebug::MessageToConsole("%s", "CFBundleShortVersionString not found.");
    return false;
}

uint32 cJNVersion::GetModuleVersion(uint32 /*part*/) const {
    return kJNInvalidSize;
}

bool cJNVersion::GetSystemVersion(cJNString& out) const {
    std::string name;
    std::string release;
    if (!platform::KernelNameAndRelease(name, release) || name.empty()) {
        out = "";
        return false;
    }
    std::string text = name;
    if (!release.empty())
        text.append(" ").append(release);
    out = cJNString(text);
    return true;
}

int32 cJNVersion::GetCPUSpeed() const {
    // The first processor's block is near the start; the rest of the file is not needed.
    const int32 mhz = nJNVersion::CPUSpeedFromCpuinfo(ReadSystemFile("/proc/cpuinfo", 64 * 1024));
    if (mhz > 0)
        return mhz;
    // Machines whose cpuinfo has no clock rate may still report the highest frequency, in kHz.
    const std::string khz = ReadSystemFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64);
    uint32 value = 0;
    const auto [end, error] = std::from_chars(khz.data(), khz.data() + khz.size(), value);
    return error == std::errc() && end != khz.data() ? static_cast<int32>(value / 1000) : 0;
}

bool cJNVersion::GetCPUName(cJNString& /*out*/) const {
    return false;
}

bool cJNVersion::GetSystemMemory(uint32& total, uint32& free) const {
    if (nJNVersion::MemoryFromMeminfo(ReadSystemFile("/proc/meminfo", 64 * 1024), total, free))
        return true;
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    if (platform::SystemMemoryBytes(totalBytes, freeBytes)) {
        ReportMemory(totalBytes, freeBytes, 0, total, free);
        return true;
    }
    total = kFallbackTotalMemory;
    free = kFallbackFreeMemory;
    return false;
}

bool cJNVersion::GetUserNameA(cJNString& out, const cJNString* fallback) const {
    std::string comment;
    std::string login;
    std::string name;
    if (platform::UserAccountNames(comment, login)) {
        name = nJNVersion::FullNameFromGecos(comment.c_str());
        if (name.empty())
            name = login;
    }
    return nJNVersion::NameAnswer(name.c_str(), out, fallback, "?");
}

bool cJNVersion::GetHostName(cJNString& out, const cJNString* fallback) const {
    char name[kNameAreaSize] = {};
    const bool ok = platform::HostName(name, sizeof name);
    return nJNVersion::NameAnswer(ok ? name : nullptr, out, fallback, "localhost");
}
