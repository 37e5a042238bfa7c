// What the system says about a file: its kind, size, owner, permission bits and identity (device and
// inode), asked of a path, of a link itself, or of an open descriptor.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The bits of cFileStatus::mode.
inline constexpr uint32_t kModeSetUserId = 04000;
inline constexpr uint32_t kModeSetGroupId = 02000;
inline constexpr uint32_t kModeOwnerRead = 0400;
inline constexpr uint32_t kModeOwnerWrite = 0200;
inline constexpr uint32_t kModeOwnerExecute = 0100;
inline constexpr uint32_t kModeAllBits = 07777;

struct cFileStatus {
    enum eKind : uint8_t { kRegular, kFolder, kLink, kPipe, kOther };

    eKind kind = kOther;
    uint64_t size = 0;
    uint64_t device = 0;  // the device and inode together name the file on this machine
    uint64_t inode = 0;
    uint32_t mode = 0;    // the permission bits (rwx for owner, group and others, with the set-id bits)
    uint32_t typeBits = 0;  // the kind as the system's own bits (st_mode & S_IFMT), for callers that test them
    uint32_t owner = 0;   // the user id of the owner
    uint32_t group = 0;   // the group id of the file
    int64_t modifiedSeconds = 0;  // the last change to the contents, in seconds since 1970
    int64_t changedSeconds = 0;   // the last change to the contents or the status (owner, mode, links)
    int64_t accessedSeconds = 0;  // the last read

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

// The status of the entry `name` of the folder open on descriptor `folder`, following links
// (fstatat).
bool StatusOfEntry(int folder, const char* name, cFileStatus& status);

// True when `path` names a regular file (following links).
bool IsRegularFileAtPath(const char* path);

// True when `path` names a folder (following links).
bool IsFolderAtPath(const char* path);

// True when `path`, through any links, leads to something (access(2) with F_OK).
bool PathLeadsSomewhere(const char* path);

// Gives the file at `path` (following links) the group `group`, keeping its owner. False with errno
// set when the system refuses (the user is not in that group).
bool ChangeFileGroup(const char* path, uint32_t group);

// Sets the permission bits (kModeAllBits) of the file at `path`, following links. False with errno
// set when it fails.
bool ChangeFileMode(const char* path, uint32_t mode);

// True when this user may write what `path` names (access(2) with W_OK).
bool MayWriteAtPath(const char* path);

// The current folder of the process (as getcwd gives it, without a trailing '/'). False with errno
// set when the system cannot give it (it was removed, or its path is longer than PATH_MAX).
bool CurrentFolder(std::string& folder);

// The effective user id of this process.
uint32_t EffectiveUserId();

} // namespace platform
