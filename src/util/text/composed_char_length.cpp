#include "util/text/composed_char_length.h"

#include <algorithm>
#include <cstring>

#include "util/text/jn_encoding.h"
#include "util/text/thai_chars.h"

namespace {

// UTF-16 text need not be aligned for uint16 access.
uint16 LoadTextUnit(const uint8* p) {
    uint16 u;
    std::memcpy(&u, p, sizeof u);
    return u;
}

// A Thai group is at most 4 characters long (a base, two marks and SARA AM), which take at most 24
// bytes of UTF-8. Decoding only that much keeps each step independent of the length of the text.
constexpr uint32 kDecodedUnits = 4;
constexpr uint32 kMaxDecodedBytes = kDecodedUnits * 6;

} // namespace

uint32 GetComposedCharLength(const void* p, uint32 len, int32 cp) {
    if (len == 0)
        return 0;
    const auto* s = static_cast<const uint8*>(p);
    if (cp == kJNCodePageUTF16) {
        uint16 units[4];
        const uint32 n = std::min<uint32>(len, 4);
        for (uint32 i = 0; i < n; ++i)
            units[i] = LoadTextUnit(s + 2 * i);
        return UTF16IsThaiChar(units[0]) ? UTF16ThaiCharGroupLength(units, n) : 1;
    }
    if (cp == kJNCodePageUTF8) {
        if (s[0] < 0x80)
            return 1;
        uint16 units[kDecodedUnits];
        uint32 decoded = kDecodedUnits;
        ConvertStringEncoding(p, std::min(len, kMaxDecodedBytes), kJNCodePageUTF8, units, decoded,
                              kJNCodePageUTF16);
        if (decoded > 0 && UTF16IsThaiChar(units[0]))
            return LengthFromGlyphCount(p, UTF16ThaiCharGroupLength(units, decoded), kJNCodePageUTF8);
        return GetCharLength(p, len, cp);
    }
    return GetCharLength(p, len, cp);
}

uint32 GetPreviousComposedCharLength(const void* p, uint32 len, int32 cp) {
    if (len == 0)
        return 0;
    const auto* end = static_cast<const uint8*>(p);
    if (cp == kJNCodePageUTF16) {
        if (LoadTextUnit(end - 2) < 0x80)
            return 1;
        // Step back over the marks and the first unit that is not one, the base they stand on.
        uint32 n = 0;
        while (n < len) {
            const uint16 u = LoadTextUnit(end - 2 * (n + 1));
            ++n;
            if (!UTF16IsThaiDecorationChar(u))
                break;
        }
        return n;
    }
    if (cp == kJNCodePageUTF8) {
        if (end[-1] < 0x80)
            return 1;
        uint32 n = 0; // bytes stepped over
        while (n < len) {
            const uint8* at = end - n;
            const uint32 k = GetPreviousCharLength(at, len - n, cp);
            uint32 consumed = len - n;
            const uint16 u = GetPreviousUTF16Character(at, consumed, cp);
            n += k;
            // A character that does not decode is no mark either: it ends the step.
            if (consumed == 0 || !UTF16IsThaiDecorationChar(u))
                break;
        }
        return n;
    }
    return GetPreviousCharLength(p, len, cp);
}
