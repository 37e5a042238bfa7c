#include "util/io/jn_temp_name.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>

#include "platform/system/folders.h"
#include "util/io/jn_path_utils.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

int64 WallClockSeconds() {
    return static_cast<int64>(std::time(nullptr));
}

uint64 SystemRandom() {
    uint64 value = 0;
    if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value))
        return value;
    std::random_device device;
    return (static_cast<uint64>(device()) << 32) ^ device();
}

std::atomic<JNUserDataDirectorySource> gUserDataDirectory{&VX9GetUserDataDirectory};
std::atomic<JNTempNameClock> gClock{&WallClockSeconds};
std::atomic<JNTempNameRandom> gRandom{&SystemRandom};

constexpr int kMaxAttempts = 10000;
constexpr int kRandomChars = 10;

// Cuts the text to at most n bytes without splitting a UTF-8 sequence.
std::string CutAtCharacter(const std::string& text, size_t n) {
    return text.substr(0, UTF8CutLength(text.data(), text.size(), n));
}

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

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
        const size_t room = kJNMaxFileNameLength > unique.size() + extension.size()
                                ? kJNMaxFileNameLength - unique.size() - extension.size()
                                : 0;
        const std::string candidate =
            directory + CutAtCharacter(prefix, std::min<size_t>(room, kMaxTempFileNamePrefixLength)) +
            unique + extension;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            path = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}
