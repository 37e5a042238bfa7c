#include "util/text/line_break.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    uint16 first;
    uint16 last;
};

// Characters from U+0100 up that may not begin a line (208 code points), sorted.
constexpr Range kNoBeginRanges[] = {
    {0x02C7, 0x02C7}, {0x02C9, 0x02C9}, {0x02CD, 0x02CD}, {0x0394, 0x0394}, {0x039B, 0x039B},
    {0x2015, 0x2016}, {0x2019, 0x2019}, {0x201C, 0x201D}, {0x2025, 0x2027}, {0x2030, 0x2030},
    {0x2032, 0x2033}, {0x203B, 0x203B}, {0x2103, 0x2103}, {0x2190, 0x2192}, {0x2196, 0x2199},
    {0x221F, 0x2220}, {0x2225, 0x2225}, {0x222B, 0x222B}, {0x2234, 0x2236}, {0x2252, 0x2252},
    {0x2266, 0x2267}, {0x2295, 0x2295}, {0x2299, 0x2299}, {0x22BF, 0x22BF}, {0x2502, 0x2502},
    {0x250C, 0x250C}, {0x2514, 0x2514}, {0x2518, 0x2518}, {0x2524, 0x2524}, {0x252C, 0x252C},
    {0x253C, 0x253C}, {0x2551, 0x2554}, {0x2558, 0x255D}, {0x2561, 0x2563}, {0x2565, 0x2566},
    {0x256A, 0x256D}, {0x256F, 0x2570}, {0x2595, 0x2595}, {0x25CB, 0x25CB}, {0x25CF, 0x25CF},
    {0x25E2, 0x25E5}, {0x2606, 0x2606}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x3001, 0x3003},
    {0x3005, 0x3005}, {0x3008, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F}, {0x3011, 0x3011},
    {0x3015, 0x3015}, {0x3017, 0x3017}, {0x301D, 0x301D}, {0x3041, 0x3041}, {0x3043, 0x3043},
    {0x3045, 0x3045}, {0x3047, 0x3047}, {0x3049, 0x3049}, {0x3063, 0x3063}, {0x3083, 0x3083},
    {0x3085, 0x3085}, {0x3087, 0x3087}, {0x308E, 0x308E}, {0x309B, 0x309E}, {0x30A1, 0x30A1},
    {0x30A3, 0x30A3}, {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9}, {0x30C3, 0x30C3},
    {0x30E3, 0x30E3}, {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE}, {0x30F5, 0x30F6},
    {0x30FB, 0x30FE}, {0x311D, 0x311D}, {0x3121, 0x3121}, {0x3124, 0x3124}, {0xBCA0, 0xBCA0},
    {0xC2A4, 0xC2A4}, {0xC774, 0xC774}, {0xD2B8, 0xD2B8}, {0xD3F0, 0xD3F0}, {0xFE31, 0xFE31},
    {0xFE33, 0xFE38}, {0xFE3D, 0xFE40}, {0xFE4B, 0xFE4B}, {0xFE50, 0xFE52}, {0xFE54, 0xFE54},
    {0xFE56, 0xFE56}, {0xFE59, 0xFE5C}, {0xFE5F, 0xFE60}, {0xFE62, 0xFE62}, {0xFE64, 0xFE65},
    {0xFE69, 0xFE6B}, {0xFF01, 0xFF0C}, {0xFF0E, 0xFF0E}, {0xFF10, 0xFF10}, {0xFF12, 0xFF13},
    {0xFF15, 0xFF1C}, {0xFF1E, 0xFF20}, {0xFF3D, 0xFF3D}, {0xFF3F, 0xFF40}, {0xFF5B, 0xFF5E},
    {0xFF61, 0xFF61}, {0xFF63, 0xFF65}, {0xFF67, 0xFF70}, {0xFF9E, 0xFF9F}, {0xFFE0, 0xFFE0},
};

// Characters from U+0100 up that may not end a line (21 code points), sorted.
constexpr uint16 kNoEnd[] = {0x2018, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C, 0x300E,
                             0x3010, 0x3014, 0x3016, 0x301D, 0xFE5B, 0xFE5D, 0xFF04,
                             0xFF08, 0xFF3A, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};

constexpr bool RangesSorted() {
    for (std::size_t i = 0; i < std::size(kNoBeginRanges); ++i) {
        if (kNoBeginRanges[i].first > kNoBeginRanges[i].last)
            return false;
        if (i > 0 && kNoBeginRanges[i - 1].last >= kNoBeginRanges[i].first)
            return false;
    }
    for (std::size_t i = 1; i < std::size(kNoEnd); ++i)
        if (kNoEnd[i - 1] >= kNoEnd[i])
            return false;
    return true;
}

constexpr uint32 RangesCount() {
    uint32 n = 0;
    for (const Range& r : kNoBeginRanges)
        n += static_cast<uint32>(r.last - r.first + 1);
    return n;
}

static_assert(RangesSorted(), "the line-break tables must be sorted for the binary search");
static_assert(RangesCount() == 208, "208 characters from U+0100 up may not begin a line");
static_assert(std::size(kNoEnd) == 21, "21 characters from U+0100 up may not end a line");

bool InNoBeginRanges(uint16 c) {
    const auto* end = std::end(kNoBeginRanges);
    const auto* it = std::lower_bound(std::begin(kNoBeginRanges), end, c,
                                      [](const Range& r, uint16 v) { return r.last < v; });
    return it != end && it->first <= c;
}

// The five properties UTF16GetWord weighs for each character.
struct BreakProps {
    bool mayBegin;
    bool mayEnd;
    bool newline;
    bool wordBreaking;
    bool cjk;
};

BreakProps PropsOf(uint16 c) {
    return {UTF16IsAllowedToBeginLine(c), UTF16IsAllowedToEndLine(c), IsCharNewline(c), IsCharWordBreaking(c),
            UTF16IsAsianCJKVChar(c)};
}

constexpr uint16 kMaiyamok = 0x0E46;

} // namespace

bool UTF16IsAsianCJKVChar(uint16 c) {
    return (c >= 0x2E80 && c <= 0xE000) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF10 && c <= 0xFFEE);
}

bool UTF16IsAllowedToBeginLine(uint16 c) {
    if (c < 0x0100) {
        switch (c) {
        case 0x21: // ! % ) , . : ; ? ] }
        case 0x25:
        case 0x29:
        case 0x2C:
        case 0x2E:
        case 0x3A:
        case 0x3B:
        case 0x3F:
        case 0x5D:
        case 0x7D:
        case 0xA8: // diaeresis, degree, plus-minus, middle dot, division sign
        case 0xB0:
        case 0xB1:
        case 0xB7:
        case 0xF7:
            return false;
        default:
            return true;
        }
    }
    return !InNoBeginRanges(c);
}

bool UTF16IsAllowedToEndLine(uint16 c) {
    if (c < 0x0100) {
        switch (c) {
        case 0x24: // $ ( [ \ {
        case 0x28:
        case 0x5B:
        case 0x5C:
        case 0x7B:
        case 0xA3: // pound, yen
        case 0xA5:
            return false;
        default:
            return true;
        }
    }
    return !std::binary_search(std::begin(kNoEnd), std::end(kNoEnd), c);
}

bool IsCharNewline(uint16 c) {
    return c == 0x000A || c == 0x000D || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool IsCharWordBreaking(uint16 c) {
    if (c < 0x0100)
        return (c < 0x20 && c != 0x0A && c != 0x0D) || c == 0x20 || c == 0x2D || c == 0x82;
    return (c >= 0x2002 && c <= 0x200B) || c == 0x2010 || (c >= 0x2012 && c <= 0x2015) || c == 0x203E ||
           c == 0x3000 || c == 0x301C || c == 0xFE31 || c == 0xFE32 || c == 0xFE58;
}

uint32 UTF16GetWord(const uint16* units, uint32 count) {
    if (count == 0)
        return 0;
    uint16 prevChar = units[0];
    BreakProps prev = PropsOf(prevChar);
    uint32 length = 1;
    while (length < count && prevChar != kMaiyamok) {
        const uint16 c = units[length];
        const BreakProps cur = PropsOf(c);
        if (prev.newline || cur.newline)
            break;
        if (cur.mayBegin && prev.mayEnd) {
            if (prev.cjk || cur.cjk)
                break;
            if (prev.wordBreaking && !cur.wordBreaking)
                break;
        }
        prevChar = c;
        prev = cur;
        ++length;
    }
    return length;
}
