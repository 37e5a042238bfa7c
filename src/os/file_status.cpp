#include "os/file_status.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

void Fill(const struct stat& from, cFileStatus& to) {
    to.kind = S_ISREG(from.st_mode)   ? cFileStatus::kRegular
              : S_ISDIR(from.st_mode) ? cFileStatus::kFolder
              : S_ISLNK(from.st_mode) ? cFileStatus::kLink
                                      : cFileStatus::kOther;
    to.size = from.st_size < 0 ? 0 : static_cast<uint64_t>(from.st_size);
    to.device = static_cast<uint64_t>(from.st_dev);
    to.inode = static_cast<uint64_t>(from.st_ino);
    to.mode = static_cast<uint32_t>(from.st_mode & 07777);
    to.owner = static_cast<uint32_t>(from.st_uid);
    to.modifiedSeconds = static_cast<int64_t>(from.st_mtime);
}

} // namespace

bool StatusOfPath(const char* path, cFileStatus& status) {
    struct stat info {};
    if (::stat(path, &info) != 0)
        return false;
    Fill(info, status);
    return true;
}

bool StatusOfLink(const char* path, cFileStatus& status) {
    struct stat info {};
    if (::lstat(path, &info) != 0)
        return false;
    Fill(info, status);
    return true;
}

bool StatusOfDescriptor(int fd, cFileStatus& status) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    Fill(info, status);
    return true;
}

bool IsRegularFileAtPath(const char* path) {
    cFileStatus status;
    return StatusOfPath(path, status) && status.IsRegular();
}

bool IsFolderAtPath(const char* path) {
    cFileStatus status;
    return StatusOfPath(path, status) && status.IsFolder();
}

bool PathLeadsSomewhere(const char* path) {
    return ::access(path, F_OK) == 0;
}

uint32_t EffectiveUserId() {
    return static_cast<uint32_t>(::geteuid());
}

} // namespace platform
