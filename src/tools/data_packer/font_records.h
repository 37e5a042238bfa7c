// The starter fonts of the data folder: each font file named by a "fonts/*.fonts" source (one
// path a line, system fonts installed with the build's dependencies) is wrapped into a font
// record "Fonts/<file name>.qzf", the game's own font files, which the font glue reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/data_packer/data_packer.h"

struct tVXFontRecord {
    std::string name;   // relative to the data folder
    std::string source; // the font file read
    std::vector<uint8> bytes;
};

// Reads every font source and makes its records; a relative path in a list names a file from the
// list's folder. A font file that cannot be read, is no TrueType
// or OpenType file, or is too large for a record is reported by source file and line.
void VXMakeFontRecords(const std::filesystem::path& sources, std::vector<tVXFontRecord>& records,
                       std::vector<tVXPackError>& errors);
