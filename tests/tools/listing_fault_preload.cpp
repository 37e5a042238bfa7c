// Preloaded into a program the tests run (LD_PRELOAD): every listing of the folder named by
// VELDRANE_FAILING_FOLDER gives its first entry, then answers an I/O error, as a failing disk or a
// network folder does. Other folders read as usual.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

std::mutex gMutex;
std::set<DIR*> gListed; // listings of the folder that have given an entry

bool IsFailingFolder(DIR* dir) {
    const char* failing = std::getenv("VELDRANE_FAILING_FOLDER");
    if (failing == nullptr || *failing == '\0')
        return false;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", ::dirfd(dir));
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    char wanted[PATH_MAX];
    return ::realpath(failing, wanted) != nullptr && std::strcmp(wanted, target) == 0;
}

template <typename tEntry>
tEntry* Read(DIR* dir, tEntry* (*next)(DIR*)) {
    // A caller tells the end of a listing from a failure by errno, which it cleared before the
    // call: the look at the folder's name must leave it as it was, or every other listing fails
    // at its end.
    const int callers = errno;
    const bool failing = IsFailingFolder(dir);
    errno = callers;
    if (failing) {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gListed.count(dir) != 0) {
            errno = EIO;
            return nullptr;
        }
    }
    tEntry* entry = next(dir);
    if (failing && entry != nullptr && std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0) {
        const std::lock_guard<std::mutex> lock(gMutex);
        gListed.insert(dir);
    }
    return entry;
}

} // namespace

extern "C" {

struct dirent* readdir(DIR* dir) {
    static const auto next = reinterpret_cast<struct dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
    return Read(dir, next);
}

struct dirent64* readdir64(DIR* dir) {
    static const auto next = reinterpret_cast<struct dirent64* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir64"));
    return Read(dir, next);
}

} // extern "C"
