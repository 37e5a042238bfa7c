// The scratch file of a fuzz target whose code under test reads files: made once per process by
// mkstemp in $TMPDIR (else /tmp), named after the target, written whole with each input, and
// removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzz_scratch_removal.h"

namespace fuzzfile {

// A new empty file "<stem>_XXXXXX" in the scratch folder; aborts when none can be made.
inline std::string ScratchPath(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        std::abort();
    close(fd);
    RemoveAtExit(pattern);
    return pattern;
}

// Replaces the file's bytes with the input; false when it could not be written whole.
inline bool WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace fuzzfile
