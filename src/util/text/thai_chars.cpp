#include "util/text/thai_chars.h"

namespace {

constexpr uint16 kSaraAm = 0x0E33;

bool IsAboveVowelType(uint32 t) {
    return t >= 13 && t <= 15;
}

// A consonant, or a consonant already carrying a below vowel: what a mark directly above sits on.
bool IsAboveBaseType(uint32 t) {
    return t == 1 || t == 6 || t == 7;
}

} // namespace

bool UTF16IsThaiChar(uint16 c) {
    return c >= 0x0E00 && c <= 0x0E7F;
}

uint32 UTF16GetThaiCharType(uint16 c) {
    if (c < 0x0E01 || c > 0x0E5B)
        return 0;
    if (c <= 0x0E2E) {
        if (c == 0x0E24 || c == 0x0E26)
            return 5;
        return 1;
    }
    switch (c) {
    case 0x0E2F:
    case 0x0E3F:
    case 0x0E46:
    case 0x0E4F:
    case 0x0E5A:
    case 0x0E5B:
        return 17;
    case 0x0E30:
    case 0x0E32:
    case 0x0E33:
        return 3;
    case 0x0E31:
    case 0x0E36:
        return 14;
    case 0x0E34:
        return 13;
    case 0x0E35:
    case 0x0E37:
        return 15;
    case 0x0E38:
        return 6;
    case 0x0E39:
        return 7;
    case 0x0E3A:
        return 8;
    case 0x0E45:
        return 4;
    case 0x0E47:
        return 11;
    case 0x0E4C:
    case 0x0E4D:
        return 10;
    case 0x0E4E:
        return 12;
    default:
        break;
    }
    if (c >= 0x0E40 && c <= 0x0E44)
        return 2;
    if (c >= 0x0E48 && c <= 0x0E4B)
        return 9;
    if (c >= 0x0E50 && c <= 0x0E59)
        return 16;
    return 0; // unassigned code points of the block
}

bool UTF16IsThaiDecorationChar(uint16 c) {
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

uint32 UTF16GetThaiCharLevel(uint16 c, uint16 previous, uint16 next) {
    const uint32 t = UTF16GetThaiCharType(c);
    const uint32 p = UTF16GetThaiCharType(previous);
    if (t <= 5 || t == 16 || t == 17) {
        if (c == kSaraAm)
            return (p == 1 || p == 9) ? 4 : 0;
        return 4;
    }
    if (t <= 8) // below vowels and PHINTHU
        return p == 1 ? 5 : 0;
    if (t == 9) { // tone marks
        if (IsAboveVowelType(p))
            return 2;
        if (p == 1 && next == kSaraAm)
            return 2; // raised over the NIKHAHIT part of the SARA AM that follows
        return IsAboveBaseType(p) ? 3 : 0;
    }
    if (t == 10 || t == 11) {
        if (IsAboveBaseType(p))
            return 3;
        return IsAboveVowelType(p) ? 2 : 0;
    }
    return p == 1 ? 3 : 0; // 12 to 15: upper vowels and YAMAKKAN
}

uint32 UTF16ThaiCharGroupLength(const uint16* units, uint32 count) {
    if (count == 0)
        return 0;
    if (count == 1)
        return 1;
    if (units[1] == kSaraAm)
        return 2;
    if (!UTF16IsThaiDecorationChar(units[1]))
        return 1;
    if (count < 3)
        return 2;
    if (units[2] == kSaraAm)
        return 3;
    if (!UTF16IsThaiDecorationChar(units[2]))
        return 2;
    if (count >= 4 && units[3] == kSaraAm)
        return 4;
    return 3;
}
