// Defined in the test program itself, these take the place of the C library's calls for every
// library linked into it (the sanitizer's own wrappers go on to them as to the next definition);
// each passes its call on to the C library's, cut down first while faults are on.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "interrupted_io/io_faults.h"

namespace iofaults {
namespace {

std::atomic<int> gFault{-1}; // -1: none
std::atomic<uint64_t> gCalls{0};
std::atomic<uint64_t> gMade{0};
// What gMade was when the faults were last switched on.
std::atomic<uint64_t> gMadeAtStart{0};
std::atomic<uint64_t> gNothingWritten{0}; // writes answered 0 while the fault is on

// Whether the call on `fd` of `n` bytes is one the faults apply to. A write of up to PIPE_BUF bytes
// to a pipe is never cut: the system writes it whole or not at all, and it is only interrupted
// when it has to wait for room, which cannot be told from here.
bool Affected(int fd, size_t n, bool write) {
    const int fault = gFault.load(std::memory_order_relaxed);
    if (fd <= 2 || fault < 0 || fault == static_cast<int>(Fault::kSyncAndCloseInterrupted) ||
        fault == static_cast<int>(Fault::kNothingWritten) || fault == static_cast<int>(Fault::kWouldBlock) ||
        fault == static_cast<int>(Fault::kCloseFails))
        return false;
    struct stat status;
    // fstat is not one of the calls replaced here.
    if (fstat(fd, &status) != 0)
        return false;
    if (S_ISFIFO(status.st_mode))
        return !write || n > PIPE_BUF;
    return S_ISREG(status.st_mode);
}

uint64_t NextRandom() {
    // One shared xorshift state: the order of picks across threads does not matter.
    static std::atomic<uint64_t> state{0x9E3779B97F4A7C15ull};
    uint64_t x = state.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        next = x;
        next ^= next << 13;
        next ^= next >> 7;
        next ^= next << 17;
    } while (!state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return next;
}

// How many of `n` bytes the call may move; 0 means the call fails with EINTR instead.
size_t Allowed(size_t n) {
    if (n == 0)
        return 0;
    Fault fault = static_cast<Fault>(gFault.load(std::memory_order_relaxed));
    if (fault == Fault::kMixed) {
        // The first call that could move bytes since the faults came on is always interrupted:
        // the picks run on across tests, and a test of few calls could otherwise see none cut.
        if (gMade.load(std::memory_order_relaxed) == gMadeAtStart.load(std::memory_order_relaxed)) {
            gMade.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
        const uint64_t pick = NextRandom() % 4;
        if (pick == 3)
            return n;
        fault = static_cast<Fault>(pick);
    }
    size_t allowed = n;
    switch (fault) {
    case Fault::kOneByte:
        allowed = 1;
        break;
    case Fault::kHalf:
        allowed = n > 1 ? n / 2 : 1;
        break;
    case Fault::kEveryOtherInterrupted:
        allowed = gCalls.fetch_add(1, std::memory_order_relaxed) % 2 == 0 ? 0 : n;
        break;
    case Fault::kNothingWritten:
    case Fault::kSyncAndCloseInterrupted:
    case Fault::kWouldBlock:
    case Fault::kCloseFails:
    case Fault::kMixed:
        break;
    }
    if (allowed < n)
        gMade.fetch_add(1, std::memory_order_relaxed);
    return allowed;
}

bool IsOn(Fault fault) {
    return gFault.load(std::memory_order_relaxed) == static_cast<int>(fault);
}

// Whether a sync or close of `fd` is to be interrupted: every other one of a file, folder or pipe.
bool InterruptSyncOrClose(int fd) {
    if (fd <= 2 || !IsOn(Fault::kSyncAndCloseInterrupted))
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) || S_ISFIFO(status.st_mode)))
        return false;
    if (gCalls.fetch_add(1, std::memory_order_relaxed) % 2 != 0)
        return false;
    gMade.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Whether a write of `n` bytes to `fd` is to take nothing and answer 0.
bool WriteNothing(int fd, size_t n) {
    if (fd <= 2 || n == 0 || !IsOn(Fault::kNothingWritten))
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (gNothingWritten.fetch_add(1, std::memory_order_relaxed) >= kNothingWrittenLimit)
        return false;
    gMade.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Whether a write of `n` bytes to `fd` is to fail with EAGAIN: every other one to a non-blocking
// descriptor. fcntl is not one of the calls replaced here.
bool WouldBlock(int fd, size_t n) {
    if (n == 0 || !IsOn(Fault::kWouldBlock))
        return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) == 0)
        return false;
    if (gCalls.fetch_add(1, std::memory_order_relaxed) % 2 != 0)
        return false;
    gMade.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Whether the close of `fd` is to fail with EIO (after letting go of it): every one of a regular file.
bool CloseFails(int fd) {
    if (fd <= 2 || !IsOn(Fault::kCloseFails))
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    gMade.fetch_add(1, std::memory_order_relaxed);
    return true;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

IoFaults::IoFaults(Fault fault) {
    gCalls.store(0);
    gNothingWritten.store(0);
    gMadeAtStart.store(gMade.load());
    gFault.store(static_cast<int>(fault));
}

IoFaults::~IoFaults() {
    gFault.store(-1);
}

uint64_t IoFaults::Made() {
    return gMade.load();
}

const char* NameOf(Fault fault) {
    switch (fault) {
    case Fault::kOneByte:
        return "OneByte";
    case Fault::kHalf:
        return "Half";
    case Fault::kEveryOtherInterrupted:
        return "EveryOtherInterrupted";
    case Fault::kMixed:
        return "Mixed";
    case Fault::kSyncAndCloseInterrupted:
        return "SyncAndCloseInterrupted";
    case Fault::kNothingWritten:
        return "NothingWritten";
    case Fault::kWouldBlock:
        return "WouldBlock";
    case Fault::kCloseFails:
        return "CloseFails";
    }
    return "?";
}

} // namespace iofaults

using iofaults::Affected;
using iofaults::Allowed;
using iofaults::CloseFails;
using iofaults::InterruptSyncOrClose;
using iofaults::Next;
using iofaults::WouldBlock;
using iofaults::WriteNothing;

#define VD_CUT_SHORT(n)                                                                                      \
    do {                                                                                                     \
        const size_t allowed = Allowed(n);                                                                   \
        if ((n) > 0 && allowed == 0) {                                                                       \
            errno = EINTR;                                                                                   \
            return -1;                                                                                       \
        }                                                                                                    \
        (n) = allowed;                                                                                       \
    } while (false)

extern "C" {

ssize_t read(int fd, void* buffer, size_t n) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    if (Affected(fd, n, false))
        VD_CUT_SHORT(n);
    return next(fd, buffer, n);
}

ssize_t write(int fd, const void* data, size_t n) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (WriteNothing(fd, n))
        return 0;
    if (WouldBlock(fd, n)) {
        errno = EAGAIN;
        return -1;
    }
    if (Affected(fd, n, true))
        VD_CUT_SHORT(n);
    return next(fd, data, n);
}

ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (Affected(fd, n, false))
        VD_CUT_SHORT(n);
    return next(fd, buffer, n, offset);
}

ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (WriteNothing(fd, n))
        return 0;
    if (Affected(fd, n, true))
        VD_CUT_SHORT(n);
    return next(fd, data, n, offset);
}

ssize_t pread64(int fd, void* buffer, size_t n, off_t offset) {
    return pread(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t n, off_t offset) {
    return pwrite(fd, data, n, offset);
}

// With _FORTIFY_SOURCE (the builds without sanitizers) a read into a buffer of known size calls
// these instead. A count past the buffer goes on whole, for the C library to stop the program.
ssize_t __read_chk(int fd, void* buffer, size_t n, size_t size) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
    if (n <= size && Affected(fd, n, false))
        VD_CUT_SHORT(n);
    return next(fd, buffer, n, size);
}

ssize_t __pread_chk(int fd, void* buffer, size_t n, off_t offset, size_t size) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t, size_t)>("__pread_chk");
    if (n <= size && Affected(fd, n, false))
        VD_CUT_SHORT(n);
    return next(fd, buffer, n, offset, size);
}

ssize_t __pread64_chk(int fd, void* buffer, size_t n, off_t offset, size_t size) {
    return __pread_chk(fd, buffer, n, offset, size);
}

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    if (InterruptSyncOrClose(fd)) {
        errno = EINTR;
        return -1;
    }
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    if (InterruptSyncOrClose(fd)) {
        errno = EINTR;
        return -1;
    }
    return next(fd);
}

int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    if (CloseFails(fd)) {
        next(fd);
        errno = EIO;
        return -1;
    }
    if (InterruptSyncOrClose(fd)) {
        next(fd);
        errno = EINTR;
        return -1;
    }
    return next(fd);
}

} // extern "C"
