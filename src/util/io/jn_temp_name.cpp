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

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// How many bytes of `prefix` a name keeps whose unique part has `unique` bytes: as many as fit
// beside the unique part and the extension, at most kMaxTempFileNamePrefixLength, cut at a character.
size_t KeptPrefixLength(std::string_view prefix, size_t unique, size_t extension) {
    const size_t room = kJNMaxFileNameLength > unique + extension ? kJNMaxFileNameLength - unique - extension : 0;
    return UTF8CutLength(prefix.data(), prefix.size(), std::min<size_t>(room, kMaxTempFileNamePrefixLength));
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
        const size_t kept = KeptPrefixLength(prefix, unique, extension.size());
        if (name.size() == kept + unique + extension.size() &&
            JNIsUniqueFileName(name, prefix.substr(0, kept), extension))
            return true;
    }
    return false;
}

bool JNIsUniqueFileNameOfUniqueFile(std::string_view name, std::string_view lead, std::string_view tail,
                                    std::string_view prefix, std::string_view extension) {
    if (name.size() < lead.size() + extension.size() || name.substr(0, lead.size()) != lead ||
        name.substr(name.size() - extension.size()) != extension)
        return false;
    for (size_t outerDigits = 1; outerDigits <= 20; ++outerDigits) {
        // Where the outer name's own prefix ends for this length of its unique part.
        const size_t outerUnique = outerDigits + 1 + kRandomChars + extension.size();
        if (name.size() <= outerUnique + lead.size())
            break;
        const size_t shown = name.size() - outerUnique - lead.size();
        for (size_t digits = 1; digits <= 20; ++digits) {
            const size_t unique = digits + 1 + kRandomChars;
            const size_t kept = KeptPrefixLength(prefix, unique, extension.size());
            // The inner name: its prefix, then its unique part and extension as far as the outer name
            // shows them; what is cut off is a stand-in of the right form.
            std::string inner(prefix.substr(0, kept));
            inner.append(digits, '0');
            inner.push_back('_');
            inner.append(kRandomChars, '0');
            inner.append(extension);
            for (size_t i = kept; i < inner.size() && i < shown; ++i)
                inner[i] = name[lead.size() + i];
            std::string outer(lead);
            outer.append(inner);
            outer.append(tail);
            if (JNIsUniqueFileNameOf(inner, prefix, extension) && JNIsUniqueFileNameOf(name, outer, extension))
                return true;
        }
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
        const std::string candidate =
            directory + prefix.substr(0, KeptPrefixLength(prefix, unique.size(), extension.size())) + unique +
            extension;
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
