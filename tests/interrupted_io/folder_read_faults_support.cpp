#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "interrupted_io/folder_read_faults.h"

namespace iofaults {
namespace {

std::mutex gFolderMutex;
std::string gFailingFolder; // canonical; empty while no fault is on
std::atomic<bool> gFolderFaultOn{false};
std::atomic<uint64_t> gFolderReadsFailed{0};
std::set<DIR*> gListed; // listings of the folder that have given an entry

// Whether the folder `dir` reads is the one whose reads are to fail.
bool IsFailingFolder(DIR* dir) {
    if (!gFolderFaultOn.load(std::memory_order_relaxed))
        return false;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", ::dirfd(dir));
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 && gFailingFolder == std::string(target, size_t(n));
}

// Whether this read of `dir` is to fail: each listing of the folder gives its first entry (other
// than "." and "..") and fails after it, part-way through as a failing disk does.
bool FolderReadFails(DIR* dir) {
    const std::lock_guard<std::mutex> lock(gFolderMutex);
    if (!IsFailingFolder(dir) || gListed.count(dir) == 0)
        return false;
    gFolderReadsFailed.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Notes the entry a read of `dir` gave.
template <typename tEntry>
tEntry* Gave(DIR* dir, tEntry* entry) {
    if (entry == nullptr || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
        return entry;
    const std::lock_guard<std::mutex> lock(gFolderMutex);
    if (IsFailingFolder(dir))
        gListed.insert(dir);
    return entry;
}

template <typename F>
F NextFolderCall(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

FolderReadFault::FolderReadFault(const std::string& folder) {
    std::error_code ec;
    std::string canonical = std::filesystem::canonical(folder, ec).string();
    const std::lock_guard<std::mutex> lock(gFolderMutex);
    gFailingFolder = ec ? folder : canonical;
    gListed.clear();
    gFolderFaultOn.store(true);
}

FolderReadFault::~FolderReadFault() {
    gFolderFaultOn.store(false);
    const std::lock_guard<std::mutex> lock(gFolderMutex);
    gFailingFolder.clear();
    gListed.clear();
}

uint64_t FolderReadFault::Made() {
    return gFolderReadsFailed.load();
}

} // namespace iofaults

extern "C" {

struct dirent* readdir(DIR* dir) {
    static const auto next = iofaults::NextFolderCall<struct dirent* (*)(DIR*)>("readdir");
    if (iofaults::FolderReadFails(dir)) {
        errno = EIO;
        return nullptr;
    }
    return iofaults::Gave(dir, next(dir));
}

struct dirent64* readdir64(DIR* dir) {
    static const auto next = iofaults::NextFolderCall<struct dirent64* (*)(DIR*)>("readdir64");
    if (iofaults::FolderReadFails(dir)) {
        errno = EIO;
        return nullptr;
    }
    return iofaults::Gave(dir, next(dir));
}

} // extern "C"
