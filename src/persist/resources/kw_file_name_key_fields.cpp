#include "persist/resources/kw_file_name_key_fields.h"

#include <cctype>

namespace {

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

uint32 HexValue(const char* digits) {
    uint32 value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = digits[i];
        const uint32 digit = (c >= '0' && c <= '9')   ? uint32(c - '0')
                             : (c >= 'a' && c <= 'f') ? uint32(c - 'a' + 10)
                                                      : uint32(c - 'A' + 10);
        value = (value << 4) | digit;
    }
    return value;
}

} // namespace

cKWFileNameKeyFields KWReadFileNameKeyFields(const char* name, uint32 length, bool atStart, bool atEnd) {
    cKWFileNameKeyFields fields;
    if (!name || length < 8)
        return fields;
    const uint32 window = length < 16 ? length : 16;
    if (atStart) {
        uint32 digits = 0;
        while (digits < window && IsHex(name[digits]))
            ++digits;
        if (digits >= 8) {
            fields.found = true;
            fields.instance = HexValue(name);
            if (digits == 16) {
                fields.hasGroup = true;
                fields.group = HexValue(name + 8);
            }
        }
    }
    if (!fields.found && atEnd) {
        uint32 digits = 0;
        while (digits < window && IsHex(name[length - 1 - digits]))
            ++digits;
        if (digits >= 8) {
            fields.found = true;
            if (digits < 16) {
                fields.instance = HexValue(name + length - 8);
            } else {
                fields.instance = HexValue(name + length - 16);
                fields.hasGroup = true;
                fields.group = HexValue(name + length - 8);
            }
        }
    }
    return fields;
}
