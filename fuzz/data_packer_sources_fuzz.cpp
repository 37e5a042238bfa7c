// Arbitrary text sources for the data packer: a string table and two exemplar sources (the input's
// parts between NUL bytes). Packing either succeeds with no error, or fails with errors that each
// name a source file and say what is wrong, at a line the file has. Nothing may crash or hang.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_scratch_folder.h"
#include "tools/data_packer/data_packer.h"

namespace fs = std::filesystem;

namespace {

uint32 LineCount(const std::string& text) {
    uint32 lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static const fs::path root = fuzzfile::ScratchFolder("packer_fuzz");
    const fs::path sources = root / "sources";
    const fs::path out = root / "out";
    std::error_code ec;
    fs::remove_all(sources, ec);
    fs::remove_all(out, ec);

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
    for (size_t i = 0; i < parts.size(); ++i) {
        fs::create_directories((sources / names[i]).parent_path());
        std::ofstream(sources / names[i], std::ios::binary) << parts[i];
    }

    std::vector<tVXPackError> errors;
    const bool packed = VXPackDataFolder(sources.string(), (out / "data").string(), out.string(), errors);
    if (packed != errors.empty())
        std::abort();
    for (const tVXPackError& error : errors) {
        if (error.file.empty() || error.message.empty())
            std::abort();
        for (size_t i = 0; i < parts.size(); ++i)
            if (error.file == names[i] && error.line > LineCount(parts[i]))
                std::abort(); // the line named is one the file has
    }
    return 0;
}
