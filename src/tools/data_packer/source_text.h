// Reading the text sources of the data packer: lines with their numbers, comments and blank lines
// dropped, and "name=value" entries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ground/types.h"
#include "tools/data_packer/data_packer.h"

struct tVXSourceLine {
    uint32 number;    // 1-based line number in the file
    std::string text; // without the line end and without surrounding blanks
};

// The length of the UTF-8 byte-order mark some editors put at the start of a text: 3 when `text`
// begins with one, else 0. The mark is no part of the first line of any text source.
size_t VXByteOrderMarkLength(const std::string& text);

// The lines of a UTF-8 text file, without comment lines (first non-blank character "#") and blank
// lines, and without a byte-order mark at its start. False when the file cannot be read.
bool VXReadSourceLines(const std::string& path, std::vector<tVXSourceLine>& lines);

// All the bytes of a regular file; false when it is no regular file (a folder, whose reading throws
// from the stream buffer, or a device that would never end) or cannot be read.
bool VXReadFileBytes(const std::filesystem::path& path, std::string& bytes);

// The lines of a description (`name` is how errors name it): false, with the error, when it cannot
// be read or holds nothing but comments and blank lines, for a description that describes nothing
// would leave its content out of the data without a word.
bool VXReadDescription(const std::string& path, const std::string& name, std::vector<tVXSourceLine>& lines,
                       std::vector<tVXPackError>& errors);

// The 1-based line of the first bytes of `text` that are not UTF-8, 0 when all of it is.
uint32 VXFirstLineNotUTF8(const std::string& text);

// `text` without the blanks, tabs and line ends around it.
std::string_view VXTrim(std::string_view text);

// Splits at the first "=": both sides trimmed. False without "=".
bool VXSplitEntry(const std::string& line, std::string& name, std::string& value);

// A 32-bit number in decimal or with a "0x" prefix, all of the text; false otherwise.
bool VXParseNumber(const std::string& text, uint32& value);

// A colour "#RRGGBB" (opaque) or "#AARRGGBB" as 0xAARRGGBB; false for anything else.
bool VXParseColour(const std::string& text, uint32& colour);
