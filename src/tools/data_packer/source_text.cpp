#include "tools/data_packer/source_text.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "util/text/jn_encoding.h"

std::string_view VXTrim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

size_t VXByteOrderMarkLength(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

bool VXReadSourceLines(const std::string& path, std::vector<tVXSourceLine>& lines) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    uint32 number = 0;
    while (std::getline(file, line)) {
        if (++number == 1)
            line.erase(0, VXByteOrderMarkLength(line));
        const std::string text(VXTrim(line));
        if (text.empty() || text[0] == '#')
            continue;
        lines.push_back({number, text});
    }
    return !file.bad();
}

bool VXReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) { // the stream buffer throws on a read error
        return false;
    }
    return true;
}

bool VXReadDescription(const std::string& path, const std::string& name, std::vector<tVXSourceLine>& lines,
                       std::vector<tVXPackError>& errors) {
    if (!VXReadSourceLines(path, lines)) {
        errors.push_back({name, 0, "cannot be read"});
        return false;
    }
    if (lines.empty()) {
        errors.push_back({name, 0, "describes nothing: it holds only comments and blank lines"});
        return false;
    }
    return true;
}

uint32 VXFirstLineNotUTF8(const std::string& text) {
    const uint32 valid = UTF8ValidPrefixLength(text.data(), uint32(text.size()));
    if (valid == text.size())
        return 0;
    return uint32(std::count(text.begin(), text.begin() + valid, '\n')) + 1;
}

bool VXSplitEntry(const std::string& line, std::string& name, std::string& value) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    name = VXTrim(std::string_view(line).substr(0, equals));
    value = VXTrim(std::string_view(line).substr(equals + 1));
    return true;
}

bool VXParseNumber(const std::string& text, uint32& value) {
    int base = 10;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        first += 2;
    }
    const auto result = std::from_chars(first, last, value, base);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

bool VXParseColour(const std::string& text, uint32& colour) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    uint32 value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value << 4 | uint32(digit);
    }
    colour = text.size() == 7 ? 0xff000000u | value : value;
    return true;
}
