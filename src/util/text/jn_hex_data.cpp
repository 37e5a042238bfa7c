#include "util/text/jn_hex_data.h"

namespace {

// The value of a hexadecimal digit, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void ConvertBinaryDataToASCIIArray(const unsigned char* data, uint32 size, char* out) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint32 i = 0; i < size; ++i) {
        *out++ = kDigits[data[i] >> 4];
        *out++ = kDigits[data[i] & 0x0F];
    }
    *out = '\0';
}

bool ConvertASCIIArrayToBinaryData(const char* text, uint32 length, unsigned char* out) {
    bool valid = true;
    for (uint32 i = 0; i + 1 < length; i += 2) {
        int high = HexValue(text[i]);
        int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            valid = false;
        high = high < 0 ? 0 : high;
        low = low < 0 ? 0 : low;
        *out++ = static_cast<unsigned char>((high << 4) | low);
    }
    return valid;
}
