// What the system says about a file: its kind, size, owner, permission bits and identity (device and
// inode), asked of a path, of a link itself, or of an open descriptor.
#pragma once

#include <cstdint>

namespace platform {

struct cFileStatus {
    enum eKind : uint8_t { kRegular, kFolder, kLink, kOther };

    eKind kind = kOther;
    uint64_t size = 0;
    uint64_t device = 0;  // the device and inode together name the file on this machine
    uint64_t inode = 0;
    uint32_t mode = 0;    // the permission bits (rwx for owner, group and others, with the set-id bits)
    uint32_t owner = 0;   // the user id of the owner
    int64_t modifiedSeconds = 0;  // the last change to the contents, in seconds since 1970

    bool IsRegular() const { return kind == kRegular; }
    bool IsFolder() const { return kind == kFolder; }
    // Others than the owner and the group may write the file.
    bool OthersMayWrite() const { return (mode & 02) != 0; }
};

// The status of what `path` names, following links. False with errno set when there is nothing or
// it cannot be asked.
bool StatusOfPath(const char* path, cFileStatus& status);

// The status of `path` itself, not following a link at its end.
bool StatusOfLink(const char* path, cFileStatus& status);

// The status of the file open on descriptor `fd`.
bool StatusOfDescriptor(int fd, cFileStatus& status);

// True when `path` names a regular file (following links).
bool IsRegularFileAtPath(const char* path);

// True when `path` names a folder (following links).
bool IsFolderAtPath(const char* path);

// True when `path`, through any links, leads to something (access(2) with F_OK).
bool PathLeadsSomewhere(const char* path);

// The effective user id of this process.
uint32_t EffectiveUserId();

} // namespace platform
