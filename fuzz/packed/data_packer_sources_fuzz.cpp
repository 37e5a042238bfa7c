// Arbitrary text sources for the data packer: a string table and two exemplar sources (the input's
// parts between NUL bytes). Packing either succeeds with no error, or fails with errors that each
// name a source file and say what is wrong, at a line the file has. Nothing may crash or hang.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fuzz_scratch_folder.h"
#include "data_packer_fuzz_run.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static const fs::path root = fuzzfile::ScratchFolder("packer_fuzz");

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t start = 0; parts.size() < 3;) {
        const size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const char* const names[3] = {"strings/English.strings", "exemplars/Fuzz.dat/a.exemplar",
                                  "exemplars/Fuzz.dat/b.exemplar"};
    packerfuzz::PackAndCheck(root, names, parts);
    return 0;
}
