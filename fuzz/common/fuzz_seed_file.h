// Writes one seed of a fuzz target's corpus: the bytes of a record made by the code's own writer,
// for targets that write their seeds when VELDRANE_WRITE_SEEDS names a folder. A file that cannot
// be made is left out (the corpus is written by hand, not by the fuzzing run).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ground/types.h"

namespace fuzzfile {

inline void WriteSeed(const std::string& path, const std::vector<uint8>& record) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
}

} // namespace fuzzfile
