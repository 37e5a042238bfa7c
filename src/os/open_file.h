// Opening a file descriptor with the choices every caller of open(2) makes spelled out as flags of
// our own, so that code above the POSIX layer opens files without the system's headers. Every
// descriptor opened here is closed on exec.
#pragma once

#include <cstdint>

namespace platform {

enum eOpenFlags : uint32_t {
    kOpenRead = 0x0,          // for reading only (the default)
    kOpenWrite = 0x1,         // for writing only
    kOpenReadWrite = 0x2,     // for both
    kOpenCreate = 0x10,       // made when it is not there (with the mode given)
    kOpenExclusive = 0x20,    // with kOpenCreate: fails with EEXIST when it is there already
    kOpenTruncate = 0x40,     // emptied when it opens for writing
    kOpenAppend = 0x80,       // every write goes to the end
    kOpenNoFollow = 0x100,    // fails (ELOOP) when the last part of the path is a symbolic link
    kOpenNoWait = 0x200,      // does not wait on a pipe or a device (O_NONBLOCK)
    kOpenFolder = 0x400,      // fails (ENOTDIR) unless it is a folder
    kOpenPathOnly = 0x800,    // a descriptor that only names the file (O_PATH)
};

// open(2) with those flags and O_CLOEXEC: the descriptor, or -1 with errno set. An interrupted call
// is not asked again here.
int OpenFile(const char* path, uint32_t flags, uint32_t mode = 0);

// OpenFile, asked again while a signal interrupts it.
int OpenFileRetrying(const char* path, uint32_t flags, uint32_t mode = 0);

} // namespace platform
