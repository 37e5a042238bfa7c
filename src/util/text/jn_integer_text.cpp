#include "util/text/jn_integer_text.h"

#include <cctype>

namespace {

bool IsAsciiSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && std::isspace(b);
}

// The value of a digit in radix 2..36, or 99 for a byte that is no digit.
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

bool IsHexLetter(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool HasHexPrefix(const char* p) {
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

uint64 ReadHex(const char* s, int maxDigits) {
    if (!s)
        return 0;
    while (IsAsciiSpace(*s))
        ++s;
    if (HasHexPrefix(s))
        s += 2;
    uint64 value = 0;
    for (int n = 0; n < maxDigits && DigitValue(*s) < 16; ++n)
        value = (value << 4) | static_cast<uint64>(DigitValue(*s++));
    return value;
}

// strtoul as it behaves where unsigned long is 32 bits wide.
uint32 Strtoul32(const char* p, int base) {
    while (IsAsciiSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (base == 16 && HasHexPrefix(p) && DigitValue(p[2]) < 16)
        p += 2;
    uint64 value = 0;
    bool overflow = false;
    for (; DigitValue(*p) < base; ++p) {
        value = value * static_cast<uint64>(base) + static_cast<uint64>(DigitValue(*p));
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow)
        return 0xFFFFFFFFu;
    const auto v = static_cast<uint32>(value);
    return negative ? static_cast<uint32>(0u - v) : v;
}

} // namespace

int64 JNAtoi64A(const char* s) {
    if (!s)
        return 0;
    while (IsAsciiSpace(*s))
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    uint64 value = 0; // unsigned so that overflow wraps instead of being undefined
    for (; *s >= '0' && *s <= '9'; ++s)
        value = value * 10u + static_cast<uint64>(*s - '0');
    return static_cast<int64>(negative ? 0u - value : value);
}

uint32 JNAtoUint32HexA(const char* s) {
    return static_cast<uint32>(ReadHex(s, 8));
}

uint64 JNAtoUint64HexA(const char* s) {
    return ReadHex(s, 16);
}

uint32 JNConvertToUint32A(const char* s) {
    if (!s)
        return 0;
    if (HasHexPrefix(s))
        return Strtoul32(s, 16);
    int base = 10;
    for (const char* p = s; DigitValue(*p) < 16; ++p) {
        if (IsHexLetter(*p)) {
            base = 16;
            break;
        }
    }
    return Strtoul32(s, base);
}

char* JNLtoaAImp(int32 value, char* buffer, int radix) {
    if (radix < 2 || radix > 16) {
        buffer[0] = '\0';
        return buffer;
    }
    const bool negative = value < 0;
    uint32 magnitude = negative ? 0u - static_cast<uint32>(value) : static_cast<uint32>(value);
    char digits[33];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[magnitude % static_cast<uint32>(radix)];
        magnitude /= static_cast<uint32>(radix);
    } while (magnitude != 0);
    char* p = buffer;
    if (negative && radix == 10)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    *p = '\0';
    return buffer;
}

char* JNItoaAImp(int value, char* buffer, int radix) {
    return JNLtoaAImp(value, buffer, radix);
}
