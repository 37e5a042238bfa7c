// The scratch folder of a fuzz target whose code under test reads or makes files in a folder: made
// once per process by mkdtemp in $TMPDIR (else /tmp), named after the target, and removed with all
// it holds when the process ends.
#pragma once

#include <cstdlib>
#include <string>

#include "common/fuzz_scratch_removal.h"

namespace fuzzfile {

// "<temp folder>/<stem>_XXXXXX", for mkstemp or mkdtemp to fill in.
inline std::string ScratchPattern(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_XXXXXX";
}

// A new empty folder "<stem>_XXXXXX" in the temp folder, without a closing '/'; aborts when none can
// be made.
inline std::string ScratchFolder(const char* stem) {
    std::string pattern = ScratchPattern(stem);
    if (!mkdtemp(pattern.data()))
        std::abort();
    RemoveAtExit(pattern);
    return pattern;
}

} // namespace fuzzfile
