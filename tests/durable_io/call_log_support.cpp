// Defined in the test program itself, these take the place of the C library's file calls for every
// library linked into it (the sanitizers' wrappers go on to them as to the next definition); each
// records its call while a CallLog watches the call's folder, then passes it on to the C library's.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "durable_io/call_log.h"

namespace durable {
namespace {

std::atomic<bool> gOn{false};
std::atomic<int> gFault{0};
std::atomic<uint64_t> gRefused{0};
std::atomic<uint64_t> gLetThrough{0}; // faulted syncs still to let through
std::mutex gMutex;
std::string gFolder;       // with a trailing '/'
std::vector<Call> gCalls;

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string FdPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// `path` as an absolute path whose folder has no links in it, taken relative to `dirfd`.
std::string Absolute(int dirfd, const char* path) {
    if (path == nullptr)
        return {};
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        std::string base;
        if (dirfd == AT_FDCWD) {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd) == nullptr)
                return {};
            base = cwd;
        } else {
            base = FdPath(dirfd);
        }
        whole = base + "/" + whole;
    }
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == 0 ? "/" : whole.substr(0, slash);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) == nullptr)
        return whole;
    std::string resolved = real;
    if (resolved.back() != '/')
        resolved.push_back('/');
    return resolved + whole.substr(slash + 1);
}

bool Watched(const std::string& path) {
    return !gFolder.empty() && (path.compare(0, gFolder.size(), gFolder) == 0 || path + "/" == gFolder);
}

void Add(Call call) {
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gOn.load() && (Watched(call.path) || (!call.to.empty() && Watched(call.to))))
        gCalls.push_back(std::move(call));
}

// A call on a descriptor: its path, inode and kind, when it is a watched file or folder.
bool OnDescriptor(int fd, Call& call) {
    if (fd <= 2 || !gOn.load())
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
        return false;
    call.path = FdPath(fd);
    call.inode = uint64_t(status.st_ino);
    call.folder = S_ISDIR(status.st_mode);
    const std::lock_guard<std::mutex> lock(gMutex);
    return Watched(call.path);
}

int Opened(int dirfd, const char* path, int flags, mode_t mode, int (*next)(int, const char*, int, ...)) {
    if (!gOn.load())
        return next(dirfd, path, flags, mode);
    const std::string where = Absolute(dirfd, path);
    struct stat before;
    const bool existed = lstat(where.c_str(), &before) == 0;
    const int fd = next(dirfd, path, flags, mode);
    if (fd < 0)
        return fd;
    const int error = errno;
    Call call;
    if (OnDescriptor(fd, call)) {
        call.op = existed ? Op::kOpen : Op::kCreate;
        Add(call);
        if (existed && (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) {
            call.op = Op::kTruncate;
            call.offset = 0;
            Add(call);
        }
    }
    errno = error;
    return fd;
}

void Wrote(int fd, const void* data, ssize_t n, bool positioned, off_t at) {
    if (n <= 0 || !gOn.load())
        return;
    Call call;
    if (!OnDescriptor(fd, call))
        return;
    call.op = Op::kWrite;
    if (positioned) {
        call.offset = uint64_t(at);
    } else {
        // The descriptor's position is past the bytes now.
        const off_t end = lseek(fd, 0, SEEK_CUR);
        call.offset = end >= n ? uint64_t(end - n) : 0;
    }
    call.data.assign(static_cast<const char*>(data), size_t(n));
    Add(call);
}

// Takes one from `count` unless it is 0.
bool TakeOne(std::atomic<uint64_t>& count) {
    uint64_t left = count.load();
    while (left != 0 && !count.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

int Synced(int fd, int (*next)(int)) {
    Call call;
    if (!OnDescriptor(fd, call))
        return next(fd);
    call.op = Op::kSync;
    const SyncFault fault = static_cast<SyncFault>(gFault.load());
    bool itself = false;
    if (fault == SyncFault::kFolder) {
        const std::lock_guard<std::mutex> lock(gMutex);
        itself = call.folder && call.path + "/" == gFolder;
    }
    const bool faulted = (fault == SyncFault::kFiles && !call.folder) ||
                         (fault == SyncFault::kFolders && call.folder) || itself;
    if (faulted && !TakeOne(gLetThrough)) {
        call.failed = true;
        Add(call);
        gRefused.fetch_add(1);
        errno = EIO;
        return -1;
    }
    const int result = next(fd);
    const int error = errno;
    call.failed = result != 0;
    Add(call);
    errno = error;
    return result;
}

int Renamed(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (!gOn.load())
        return next(fromfd, from, tofd, to, flags);
    Call call;
    call.op = Op::kRename;
    call.path = Absolute(fromfd, from);
    call.to = Absolute(tofd, to);
    struct stat status;
    if (lstat(call.path.c_str(), &status) == 0)
        call.inode = uint64_t(status.st_ino);
    const int result = next(fromfd, from, tofd, to, flags);
    const int error = errno;
    call.failed = result != 0;
    Add(call);
    errno = error;
    return result;
}

int Unlinked(int dirfd, const char* path, int flags) {
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    if (!gOn.load())
        return next(dirfd, path, flags);
    Call call;
    call.op = Op::kUnlink;
    call.path = Absolute(dirfd, path);
    struct stat status;
    if (lstat(call.path.c_str(), &status) == 0) {
        call.inode = uint64_t(status.st_ino);
        call.folder = S_ISDIR(status.st_mode);
    }
    const int result = next(dirfd, path, flags);
    const int error = errno;
    call.failed = result != 0;
    Add(call);
    errno = error;
    return result;
}

int MadeFolder(int dirfd, const char* path, mode_t mode) {
    static const auto next = Next<int (*)(int, const char*, mode_t)>("mkdirat");
    const int result = next(dirfd, path, mode);
    if (!gOn.load())
        return result;
    const int error = errno;
    Call call;
    call.op = Op::kMakeFolder;
    call.path = Absolute(dirfd, path);
    call.folder = true;
    call.failed = result != 0;
    Add(call);
    errno = error;
    return result;
}

int OpenAt(int dirfd, const char* path, int flags, ...) {
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list list;
        va_start(list, flags);
        mode = mode_t(va_arg(list, int));
        va_end(list);
    }
    return Opened(dirfd, path, flags, mode, next);
}

} // namespace

const char* NameOf(Op op) {
    switch (op) {
    case Op::kCreate:
        return "create";
    case Op::kOpen:
        return "open";
    case Op::kTruncate:
        return "truncate";
    case Op::kWrite:
        return "write";
    case Op::kSync:
        return "sync";
    case Op::kRename:
        return "rename";
    case Op::kUnlink:
        return "unlink";
    case Op::kClose:
        return "close";
    case Op::kMakeFolder:
        return "make folder";
    }
    return "?";
}

std::string Describe(const Call& call) {
    std::ostringstream text;
    text << NameOf(call.op) << ' ' << call.path;
    if (call.op == Op::kRename)
        text << " -> " << call.to;
    if (call.op == Op::kWrite)
        text << " @" << call.offset << " +" << call.data.size();
    if (call.op == Op::kTruncate)
        text << " to " << call.offset;
    if (call.folder)
        text << " (folder)";
    if (call.failed)
        text << " FAILED";
    return text.str();
}

std::string Describe(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& call : calls)
        text += "  " + Describe(call) + "\n";
    return text;
}

CallLog::CallLog(std::string folder, SyncFault fault, uint64_t letThrough) {
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) != nullptr)
        folder = real;
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        gFolder = folder;
        gCalls.clear();
    }
    gLetThrough.store(letThrough);
    gFault.store(static_cast<int>(fault));
    gOn.store(true);
}

CallLog::~CallLog() {
    gOn.store(false);
    gFault.store(0);
    gLetThrough.store(0);
    const std::lock_guard<std::mutex> lock(gMutex);
    gFolder.clear();
}

std::vector<Call> CallLog::Calls() const {
    const std::lock_guard<std::mutex> lock(gMutex);
    return gCalls;
}

uint64_t CallLog::SyncsRefused() {
    return gRefused.load();
}

} // namespace durable

using durable::OpenAt;

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list list;
        va_start(list, flags);
        mode = mode_t(va_arg(list, int));
        va_end(list);
    }
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list list;
        va_start(list, flags);
        mode = mode_t(va_arg(list, int));
        va_end(list);
    }
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list list;
        va_start(list, flags);
        mode = mode_t(va_arg(list, int));
        va_end(list);
    }
    return OpenAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list list;
        va_start(list, flags);
        mode = mode_t(va_arg(list, int));
        va_end(list);
    }
    return OpenAt(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
    return OpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
    return OpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

ssize_t write(int fd, const void* data, size_t n) {
    static const auto next = durable::Next<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t result = next(fd, data, n);
    const int error = errno;
    if (fd > 2)
        durable::Wrote(fd, data, result, false, 0);
    errno = error;
    return result;
}

ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
    static const auto next = durable::Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t result = next(fd, data, n, offset);
    const int error = errno;
    durable::Wrote(fd, data, result, true, offset);
    errno = error;
    return result;
}

ssize_t pwrite64(int fd, const void* data, size_t n, off_t offset) {
    return pwrite(fd, data, n, offset);
}

int ftruncate(int fd, off_t length) {
    static const auto next = durable::Next<int (*)(int, off_t)>("ftruncate");
    const int result = next(fd, length);
    const int error = errno;
    durable::Call call;
    if (result == 0 && durable::OnDescriptor(fd, call)) {
        call.op = durable::Op::kTruncate;
        call.offset = uint64_t(length);
        durable::Add(call);
    }
    errno = error;
    return result;
}

int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

int fsync(int fd) {
    static const auto next = durable::Next<int (*)(int)>("fsync");
    return durable::Synced(fd, next);
}

int fdatasync(int fd) {
    static const auto next = durable::Next<int (*)(int)>("fdatasync");
    return durable::Synced(fd, next);
}

int close(int fd) {
    static const auto next = durable::Next<int (*)(int)>("close");
    durable::Call call;
    if (durable::OnDescriptor(fd, call)) {
        call.op = durable::Op::kClose;
        durable::Add(call);
    }
    return next(fd);
}

int rename(const char* from, const char* to) {
    return durable::Renamed(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
    return durable::Renamed(fromfd, from, tofd, to, 0);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
    return durable::Renamed(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) {
    return durable::Unlinked(AT_FDCWD, path, 0);
}

int unlinkat(int dirfd, const char* path, int flags) {
    return durable::Unlinked(dirfd, path, flags);
}

int mkdir(const char* path, mode_t mode) {
    return durable::MadeFolder(AT_FDCWD, path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    return durable::MadeFolder(dirfd, path, mode);
}

// stdio's remove reaches unlink inside the C library, past the definition above.
int remove(const char* path) {
    struct stat status;
    if (lstat(path, &status) == 0 && S_ISDIR(status.st_mode))
        return rmdir(path);
    return durable::Unlinked(AT_FDCWD, path, 0);
}

} // extern "C"
