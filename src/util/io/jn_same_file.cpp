#include "util/io/jn_same_file.h"

#include <sys/stat.h>

bool JNSameFile(const char* first, const char* second, bool* isFolder) {
    struct stat one;
    struct stat other;
    if (first == nullptr || second == nullptr || ::stat(first, &one) != 0 || ::stat(second, &other) != 0 ||
        one.st_dev != other.st_dev || one.st_ino != other.st_ino)
        return false;
    if (isFolder != nullptr)
        *isFolder = S_ISDIR(one.st_mode);
    return true;
}
