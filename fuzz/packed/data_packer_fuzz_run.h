// What the data packer's fuzz targets share: the sources written into a fresh folder, packed, and
// the packer's answer checked.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/data_packer/data_packer.h"

namespace packerfuzz {

inline uint32 LineCount(const std::string& text) {
    uint32 lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Writes parts[i] as the source names[i] below root/sources and packs them into root/out (both
// emptied first). Packing either succeeds with no error, or fails with errors that each name a
// source file and say what is wrong, at a line the file has; anything else aborts.
inline void PackAndCheck(const std::filesystem::path& root, const char* const* names,
                         const std::vector<std::string>& parts) {
    namespace fs = std::filesystem;
    const fs::path sources = root / "sources";
    const fs::path out = root / "out";
    std::error_code ec;
    fs::remove_all(sources, ec);
    fs::remove_all(out, ec);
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
}

} // namespace packerfuzz
