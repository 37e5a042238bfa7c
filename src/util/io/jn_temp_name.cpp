#include "util/io/jn_temp_name.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>
#include <string>
#include <utility>

#include "os/descriptor_calls.h"
#include "os/folders.h"
#include "os/open_file.h"
#include "os/system_random.h"
#include "util/io/jn_path_utils.h"
#include "util/io/vx9_directories.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

int64 WallClockSeconds() {
    return static_cast<int64>(std::time(nullptr));
}

uint64 SystemRandom() {
    uint64 value = 0;
    if (platform::FillWithSystemRandom(&value, sizeof value))
        return value;
    std::random_device device;
    return (static_cast<uint64>(device()) << 32) ^ device();
}

std::atomic<JNUserDataDirectorySource> gUserDataDirectory{&VX9GetUserDataDirectory};
std::atomic<JNTempNameClock> gClock{&WallClockSeconds};
std::atomic<JNTempNameRandom> gRandom{&SystemRandom};

constexpr int kMaxAttempts = 10000;
constexpr int kRandomChars = 10;

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// What marks a cut prefix: '~' and eight hexadecimal digits of a hash of the whole prefix.
constexpr size_t kCutMarkLength = 9;

// FNV-1a: the same on every machine and in every run, so a name made once is known again later.
uint32 HashOf(std::string_view text) {
    uint32 hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The prefix as a name keeps it whose unique part has `unique` bytes: whole when it fits beside the
// unique part and the extension (and within kMaxTempFileNamePrefixLength); else as much of its start
// as fits, cut at a character, and the cut mark, so that two long prefixes that begin alike (files
// whose long names differ only towards their ends) still give names of their own.
std::string KeptPrefix(std::string_view prefix, size_t unique, size_t extension) {
    const size_t room = kJNMaxFileNameLength > unique + extension ? kJNMaxFileNameLength - unique - extension : 0;
    const size_t limit = std::min<size_t>(room, kMaxTempFileNamePrefixLength);
    if (prefix.size() <= limit)
        return std::string(prefix);
    if (limit < kCutMarkLength)
        return std::string(prefix.substr(0, UTF8CutLength(prefix.data(), prefix.size(), limit)));
    std::string kept(prefix.substr(0, UTF8CutLength(prefix.data(), prefix.size(), limit - kCutMarkLength)));
    const uint32 hash = HashOf(prefix);
    kept.push_back('~');
    for (int shift = 28; shift >= 0; shift -= 4)
        kept.push_back(kAlphabet[(hash >> shift) & 0xF]);
    return kept;
}

std::string UniquePart(int64 seconds, uint64 random) {
    std::string part = std::to_string(seconds);
    part.push_back('_');
    for (int i = 0; i < kRandomChars; ++i) {
        part.push_back(kAlphabet[random % 36]);
        random /= 36;
    }
    return part;
}

} // namespace

bool JNIsUniqueFileName(std::string_view name, std::string_view prefix, std::string_view extension) {
    if (name.size() < prefix.size() + 1 + 1 + kRandomChars + extension.size() ||
        name.substr(0, prefix.size()) != prefix || name.substr(name.size() - extension.size()) != extension)
        return false;
    const std::string_view unique =
        name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    const std::string_view seconds = unique.substr(0, unique.size() - kRandomChars - 1);
    const std::string_view random = unique.substr(unique.size() - kRandomChars);
    return unique[seconds.size()] == '_' &&
           seconds.find_first_not_of("0123456789") == std::string_view::npos &&
           random.find_first_not_of(kAlphabet) == std::string_view::npos;
}

bool JNIsUniqueFileNameOf(std::string_view name, std::string_view prefix, std::string_view extension) {
    // The unique part's length (the seconds' digits, '_', the random characters) decides how much of
    // the prefix a name keeps; each length the seconds can have is tried.
    for (size_t digits = 1; digits <= 20; ++digits) {
        const size_t unique = digits + 1 + kRandomChars;
        const std::string kept = KeptPrefix(prefix, unique, extension.size());
        if (name.size() == kept.size() + unique + extension.size() &&
            JNIsUniqueFileName(name, kept, extension))
            return true;
    }
    return false;
}

void JNSetUserDataDirectorySource(JNUserDataDirectorySource source) {
    gUserDataDirectory = source ? source : &VX9GetUserDataDirectory;
}

void JNSetTempNameClock(JNTempNameClock clock) {
    gClock = clock ? clock : &WallClockSeconds;
}

void JNSetTempNameRandom(JNTempNameRandom random) {
    gRandom = random ? random : &SystemRandom;
}

void JNGetUserDataDirectory(cIKWString& out, bool create) {
    gUserDataDirectory.load()(out, create);
}

bool JNCreateUniqueFile(const std::string& directory, const std::string& prefix, const std::string& extension,
                        std::string& path) {
    if (directory.find('\0') != std::string::npos || prefix.find('\0') != std::string::npos ||
        extension.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    int64 seconds = gClock.load()();
    const JNTempNameRandom random = gRandom.load();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt, --seconds) {
        const std::string unique = UniquePart(seconds, random());
        std::string candidate =
            directory + KeptPrefix(prefix, unique.size(), extension.size()) + unique + extension;
        const int fd = platform::OpenFile(candidate.c_str(),
                                          platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive, 0600);
        if (fd >= 0) {
            platform::CloseDescriptor(fd);
            // Moved, not copied: a copy could run out of memory with the file made and its name lost.
            path = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}
