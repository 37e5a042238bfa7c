#include "region/model/vx9_region_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/text/jn_encoding.h"

namespace {

constexpr const char* kIniSection = "Regional Settings";

std::string IniTrim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IniSameWord(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// The entries of the section, in the file's order; false when the file has no such section.
bool SectionEntries(const std::string& text, std::vector<std::pair<std::string, std::string>>& entries) {
    bool found = false;
    bool inside = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = IniTrim(text.substr(at, end - at));
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            at = text.size();
        if (line.empty())
            continue;
        if (line[0] == '[') {
            if (found && inside)
                break; // the first section of the name wins
            const size_t close = line.find(']');
            inside = close != std::string::npos && close > 1 &&
                     IniSameWord(line.substr(1, close - 1), kIniSection);
            found = found || inside;
            continue;
        }
        if (!inside || line[0] == ';')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        entries.emplace_back(IniTrim(line.substr(0, equals)), IniTrim(line.substr(equals + 1)));
    }
    return found;
}

const std::string* IniFind(const std::vector<std::pair<std::string, std::string>>& entries, const char* key) {
    for (const auto& [k, v] : entries)
        if (IniSameWord(k, key))
            return &v;
    return nullptr;
}

// A whole decimal number within [low, high].
bool IniReadNumber(const std::string& value, long low, long high, long& out) {
    if (value.empty() || value.size() > 12)
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || end == value.c_str() || *end != '\0' || number < low || number > high)
        return false;
    out = number;
    return true;
}

} // namespace

std::string VX9CutName(const std::string& text, size_t limit) {
    // A name stops at its first zero byte, as it would in a fixed field.
    const std::string plain = text.substr(0, text.find('\0'));
    if (plain.size() <= limit)
        return plain;
    return plain.substr(0, UTF8CutLength(plain.data(), plain.size(), limit));
}

bool VX9ParseRegionSettings(const std::string& text, sVX9RegionSettings& settings, std::string& error) {
    if (text.size() > kVX9MaxRegionIniBytes) {
        error = "region.ini is longer than " + std::to_string(kVX9MaxRegionIniBytes) + " bytes";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    if (!SectionEntries(text, entries)) {
        error = "region.ini has no [Regional Settings] section";
        return false;
    }
    sVX9RegionSettings read;
    const std::string* name = IniFind(entries, "Name");
    // A name ends at a zero byte: one that starts with it is none.
    if (name != nullptr)
        read.name = VX9CutName(*name);
    if (read.name.empty()) {
        error = "region.ini gives no Name";
        return false;
    }
    long number = 0;
    if (const std::string* type = IniFind(entries, "Terrain type")) {
        if (!IniReadNumber(*type, 0, 1, number)) {
            error = "region.ini: Terrain type \"" + VX9CutName(*type, 32) + "\" is not 0 or 1";
            return false;
        }
        read.terrainType = uint32(number);
    }
    const std::pair<const char*, uint8*> waters[] = {{"Water Min", &read.waterMin},
                                                     {"Water Max", &read.waterMax}};
    for (const auto& [key, field] : waters) {
        if (const std::string* value = IniFind(entries, key)) {
            if (!IniReadNumber(*value, 0, 255, number)) {
                error =
                    std::string("region.ini: ") + key + " \"" + VX9CutName(*value, 32) + "\" is not 0 to 255";
                return false;
            }
            *field = uint8(number);
        }
    }
    if (read.waterMin > read.waterMax) {
        error = "region.ini: Water Min is above Water Max";
        return false;
    }
    settings = std::move(read);
    return true;
}

std::string VX9RegionSettingsText(const sVX9RegionSettings& settings) {
    std::string text = "[Regional Settings]\n";
    text += "Name = " + VX9CutName(settings.name) + "\n";
    text += "Terrain type = " + std::to_string(settings.terrainType) + "\n";
    text += "Water Min = " + std::to_string(settings.waterMin) + "\n";
    text += "Water Max = " + std::to_string(settings.waterMax) + "\n";
    return text;
}

int32 VX9BaseTerrainHeight(uint32 terrainType) {
    // A land region's ground stands well above the sea; a lowland one's a little above it.
    return terrainType == 1 ? 40 : 100;
}
