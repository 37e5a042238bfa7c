#include "util/io/jn_same_file.h"

#include "os/file_status.h"

bool JNSameFile(const char* first, const char* second, bool* isFolder) {
    platform::cFileStatus one;
    platform::cFileStatus other;
    if (first == nullptr || second == nullptr || !platform::StatusOfPath(first, one) ||
        !platform::StatusOfPath(second, other) || one.device != other.device || one.inode != other.inode)
        return false;
    if (isFolder != nullptr)
        *isFolder = one.IsFolder();
    return true;
}
