// Reading a folder one entry at a time, with what each entry is, and matching names against shell
// patterns ("*.so"): the utility library's folder searches are built on them.
#pragma once

#include "os/file_status.h"

namespace platform {

class cFolderReader {
public:
    cFolderReader() = default;
    ~cFolderReader() { Close(); }
    cFolderReader(const cFolderReader&) = delete;
    cFolderReader& operator=(const cFolderReader&) = delete;

    // Opens `folder` for reading (closing one open before). False with errno set when it cannot.
    bool Open(const char* folder);
    bool IsOpen() const { return mFolder != nullptr; }
    // The next entry's name ("." and ".." among them, in the order the system gives them), valid
    // until the next call; null at the end, or on a failure (errno then set: a caller that must
    // tell the two apart sets errno to 0 first).
    const char* Next();
    // The status of the entry `name` of the open folder, following links. False with errno set for
    // a dangling link or an entry removed meanwhile.
    bool EntryStatus(const char* name, cFileStatus& status) const;
    void Close();

private:
    void* mFolder = nullptr; // the system's DIR
};

// True when `name` matches the shell pattern `pattern` (fnmatch with no flags: '*', '?' and
// bracket expressions, letter case as it stands).
bool MatchesPattern(const char* pattern, const char* name);

// Makes the folder `path` (its parent must exist) with the permission bits `mode`, less the umask.
// False with errno set when it fails (EEXIST when something has that name).
bool MakeFolder(const char* path, uint32_t mode);

} // namespace platform
