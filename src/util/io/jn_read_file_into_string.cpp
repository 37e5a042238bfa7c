#include "util/io/jn_read_file_into_string.h"

#include <cerrno>
#include <string>

#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

bool ReadFileIntoString(const char* path, cJNString& text, uint32 maximum) {
    text.Resize(0);
    if (path == nullptr || *path == '\0')
        return false;
    cJNFile file(path);
    if (!file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead))
        return false;
    uint32 length = file.Length();
    // A file longer than a 32-bit length can say (4 GiB and more) has the limit's bytes to give.
    if (length == kJNInvalidSize) {
        if (file.GetLastError() != uint32(EOVERFLOW))
            return false;
        length = maximum;
    }
    // Only the part that is asked for is read, so that a large file costs no more than the limit.
    std::string bytes(length < maximum ? length : maximum, '\0');
    uint32 count = static_cast<uint32>(bytes.size());
    // A file that became shorter since its length was taken gives what it still holds.
    if (count > 0 && !file.ReadWithCount(bytes.data(), count))
        return false;
    text = cJNString(bytes.data(), count);
    return true;
}
