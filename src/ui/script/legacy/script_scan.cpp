#include "ui/script/legacy/script_scan.h"

namespace {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline int Digit(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// One number at `pos`; false when no digit is there.
bool ReadNumber(std::string_view text, size_t& pos, char conversion, uint32& out) {
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const int base = conversion == 'x' ? 16 : 10;
    if (base == 16 && pos + 1 < text.size() && text[pos] == '0' &&
        (text[pos + 1] == 'x' || text[pos + 1] == 'X') && pos + 2 < text.size() &&
        Digit(text[pos + 2], 16) >= 0)
        pos += 2;
    if (pos >= text.size() || Digit(text[pos], base) < 0)
        return false;
    uint64 magnitude = 0;
    for (int d; pos < text.size() && (d = Digit(text[pos], base)) >= 0; ++pos)
        if (magnitude <= 0xFFFFFFFFull)
            magnitude = magnitude * uint64(base) + uint64(d);
    if (conversion == 'd') {
        const int64 limit = negative ? 0x80000000ll : 0x7FFFFFFFll;
        const int64 value = magnitude > uint64(limit) ? limit : int64(magnitude);
        out = uint32(int32(negative ? -value : value));
        return true;
    }
    const uint32 value = magnitude > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32(magnitude);
    out = negative && magnitude <= 0xFFFFFFFFull ? uint32(0u - value) : value;
    return true;
}

} // namespace

int ScriptScan(std::string_view text, const char* pattern, uint32* values, int count) {
    size_t pos = 0;
    int converted = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '%') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
            if (*p != 'd' && *p != 'u' && *p != 'x')
                return converted;
            uint32 value = 0;
            if (!ReadNumber(text, pos, *p, value))
                return converted;
            if (converted < count)
                values[converted] = value;
            ++converted;
        } else if (IsSpace(*p)) {
            while (pos < text.size() && IsSpace(text[pos]))
                ++pos;
        } else {
            if (pos >= text.size() || text[pos] != *p)
                return converted;
            ++pos;
        }
    }
    return converted;
}

int ScriptCount(std::string_view text, char c) {
    int n = 0;
    for (char t : text)
        n += t == c;
    return n;
}
