#include "tools/data_packer/font_records.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "tools/data_packer/source_files.h"
#include "tools/data_packer/source_text.h"
#include "ui/fonts/font_record_format.h"

namespace fs = std::filesystem;

namespace {

// The first four bytes of a TrueType, OpenType or TrueType collection file.
bool IsFontFile(const std::vector<uint8>& bytes) {
    static const uint8 kSignatures[][4] = {
        {0, 1, 0, 0}, {'t', 'r', 'u', 'e'}, {'O', 'T', 'T', 'O'}, {'t', 't', 'c', 'f'}};
    if (bytes.size() < 12)
        return false;
    for (const auto& signature : kSignatures)
        if (std::memcmp(bytes.data(), signature, 4) == 0)
            return true;
    return false;
}

} // namespace

void VXMakeFontRecords(const fs::path& sources, std::vector<tVXFontRecord>& records,
                       std::vector<tVXPackError>& errors) {
    const std::vector<fs::path> lists =
        VXListSources(sources, sources / "fonts", ".fonts", false, eVXSourceEntry::kFile, errors);
    std::set<std::string> names;
    for (const fs::path& list : lists) {
        const std::string file = list.lexically_relative(sources).generic_string();
        std::vector<tVXSourceLine> lines;
        if (!VXReadDescription(list.string(), file, lines, errors))
            continue;
        for (const tVXSourceLine& line : lines) {
            // A relative path is read from the list's folder, wherever the packer runs.
            const fs::path font = list.parent_path() / fs::path(line.text);
            std::string text;
            if (!VXReadFileBytes(font, text)) {
                errors.push_back({file, line.number, "the font file " + line.text + " cannot be read"});
                continue;
            }
            const std::vector<uint8> bytes(text.begin(), text.end());
            if (!IsFontFile(bytes)) {
                errors.push_back({file, line.number, line.text + " is no TrueType or OpenType font file"});
                continue;
            }
            if (bytes.size() > nKWFontRecord::kMaxBodySize) {
                errors.push_back({file, line.number, line.text + " is too large for a font record"});
                continue;
            }
            tVXFontRecord record;
            record.name = "Fonts/" + font.stem().string() + ".qzf";
            record.source = font.string();
            if (!names.insert(record.name).second) {
                errors.push_back({file, line.number, "another font is packed as " + record.name});
                continue;
            }
            uint8 head[nKWFontRecord::kHeaderSize];
            nKWFontRecord::WriteHeader(head, uint32(bytes.size()));
            record.bytes.assign(head, head + sizeof head);
            record.bytes.insert(record.bytes.end(), bytes.begin(), bytes.end());
            records.push_back(std::move(record));
        }
    }
}
