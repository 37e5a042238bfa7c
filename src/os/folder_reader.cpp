#include "os/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace platform {

bool cFolderReader::Open(const char* folder) {
    Close();
    mFolder = ::opendir(folder);
    return mFolder != nullptr;
}

const char* cFolderReader::Next() {
    if (mFolder == nullptr)
        return nullptr;
    const dirent* entry = ::readdir(static_cast<DIR*>(mFolder));
    return entry != nullptr ? entry->d_name : nullptr;
}

bool cFolderReader::EntryStatus(const char* name, cFileStatus& status) const {
    if (mFolder == nullptr)
        return false;
    return StatusOfEntry(::dirfd(static_cast<DIR*>(mFolder)), name, status);
}

void cFolderReader::Close() {
    if (mFolder != nullptr)
        ::closedir(static_cast<DIR*>(mFolder));
    mFolder = nullptr;
}

bool MatchesPattern(const char* pattern, const char* name) {
    return ::fnmatch(pattern, name, 0) == 0;
}

bool MakeFolder(const char* path, uint32_t mode) {
    return ::mkdir(path, static_cast<mode_t>(mode)) == 0;
}

} // namespace platform
