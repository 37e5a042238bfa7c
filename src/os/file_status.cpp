#include "os/file_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace platform {
namespace {

void Fill(const struct stat& from, cFileStatus& to) {
    to.kind = S_ISREG(from.st_mode)   ? cFileStatus::kRegular
              : S_ISDIR(from.st_mode) ? cFileStatus::kFolder
              : S_ISLNK(from.st_mode) ? cFileStatus::kLink
              : S_ISFIFO(from.st_mode) ? cFileStatus::kPipe
                                      : cFileStatus::kOther;
    to.size = from.st_size < 0 ? 0 : static_cast<uint64_t>(from.st_size);
    to.device = static_cast<uint64_t>(from.st_dev);
    to.inode = static_cast<uint64_t>(from.st_ino);
    to.mode = static_cast<uint32_t>(from.st_mode & 07777);
    to.typeBits = static_cast<uint32_t>(from.st_mode & S_IFMT);
    to.owner = static_cast<uint32_t>(from.st_uid);
    to.group = static_cast<uint32_t>(from.st_gid);
    to.modifiedSeconds = static_cast<int64_t>(from.st_mtime);
    to.changedSeconds = static_cast<int64_t>(from.st_ctime);
    to.accessedSeconds = static_cast<int64_t>(from.st_atime);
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

bool StatusOfEntry(int folder, const char* name, cFileStatus& status) {
    struct stat info {};
    if (::fstatat(folder, name, &info, 0) != 0)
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

bool ChangeFileGroup(const char* path, uint32_t group) {
    return ::chown(path, uid_t(-1), static_cast<gid_t>(group)) == 0;
}

bool ChangeFileMode(const char* path, uint32_t mode) {
    return ::chmod(path, static_cast<mode_t>(mode & kModeAllBits)) == 0;
}

bool MayWriteAtPath(const char* path) {
    return ::access(path, W_OK) == 0;
}

bool CurrentFolder(std::string& folder) {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return false;
    folder.assign(buffer);
    return true;
}

uint32_t EffectiveUserId() {
    return static_cast<uint32_t>(::geteuid());
}

} // namespace platform
