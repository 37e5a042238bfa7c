#include "util/text/jn_encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/text/jn_string.h"

namespace {

// A byte buffer that lives on the stack up to N bytes and on the heap beyond.
template <size_t N> class cScratchBuffer {
public:
    explicit cScratchBuffer(size_t bytes) {
        if (bytes > N) {
            mHeap.reset(new uint8[bytes]);
            mData = mHeap.get();
        }
    }
    cScratchBuffer(const cScratchBuffer&) = delete;
    cScratchBuffer& operator=(const cScratchBuffer&) = delete;
    uint8* data() { return mData; }

private:
    alignas(8) uint8 mInline[N];
    std::unique_ptr<uint8[]> mHeap;
    uint8* mData = mInline;
};

// 16-bit units are moved through memcpy so that callers may pass any byte buffer.
inline uint16 LoadUnit(const uint8* p) {
    uint16 u;
    std::memcpy(&u, p, 2);
    return u;
}
inline void StoreUnit(uint8* p, uint16 u) {
    std::memcpy(p, &u, 2);
}

inline bool IsFollowByte(uint8 b) {
    return b >= 0x80 && b <= 0xBF;
}

int32 ResolveCodePage(int32 cp) {
    if (cp == kJNCodePageFramework)
        return GetCurrentFrameworkCodePage();
    if (cp == kJNCodePageSystem)
        return GetCurrentSystemCodePage();
    return cp;
}

// True when the 8 bytes at p are all below 0x80.
inline bool EightASCII(const uint8* p) {
    uint64 w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

bool AllASCII(const uint8* p, uint32 len) {
    uint32 i = 0;
    for (; i + 8 <= len; i += 8) {
        if (!EightASCII(p + i))
            return false;
    }
    for (; i < len; ++i) {
        if (p[i] >= 0x80)
            return false;
    }
    return true;
}

// UTF-8 to UTF-16, one unit per character (low 16 bits of its value). Stops at the first malformed
// sequence or when the destination is full. Returns bytes consumed; units written go to dstLen.
uint32 UTF8ToUTF16(const uint8* src, uint32 srcLen, uint8* dst, uint32& dstLen) {
    const uint32 cap = dstLen;
    uint32 i = 0;
    uint32 o = 0;
    while (i < srcLen && o < cap) {
        const uint8 b = src[i];
        if (b < 0x80) {
            // Runs of ASCII go eight at a time.
            if (i + 8 <= srcLen && o + 8 <= cap && EightASCII(src + i)) {
                for (int k = 0; k < 8; ++k)
                    StoreUnit(dst + 2 * (o + k), src[i + k]);
                i += 8;
                o += 8;
            } else {
                StoreUnit(dst + 2 * o++, b);
                ++i;
            }
            continue;
        }
        // Two- and three-byte forms inline; the rare longer ones through the general decoder.
        if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= srcLen || !IsFollowByte(src[i + 1]))
                break;
            StoreUnit(dst + 2 * o++, static_cast<uint16>(((b & 0x1F) << 6) | (src[i + 1] & 0x3F)));
            i += 2;
            continue;
        }
        if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= srcLen || !IsFollowByte(src[i + 1]) || !IsFollowByte(src[i + 2]) ||
                (b == 0xE0 && src[i + 1] < 0xA0))
                break;
            StoreUnit(dst + 2 * o++, static_cast<uint16>(((b & 0x0F) << 12) | ((src[i + 1] & 0x3F) << 6) |
                                                         (src[i + 2] & 0x3F)));
            i += 3;
            continue;
        }
        uint32 value;
        const uint32 n = UTF8DecodeSequence(src + i, srcLen - i, &value);
        if (n == 0)
            break;
        StoreUnit(dst + 2 * o++, static_cast<uint16>(value));
        i += n;
    }
    dstLen = o;
    return i;
}

// UTF-16 to UTF-8, each unit encoded on its own; stops before the first unit that does not fit.
uint32 UTF16ToUTF8(const uint8* src, uint32 srcLen, uint8* dst, uint32& dstLen) {
    const uint32 cap = dstLen;
    uint32 i = 0;
    uint32 o = 0;
    for (; i < srcLen; ++i) {
        const uint16 u = LoadUnit(src + 2 * i);
        if (u < 0x80) {
            if (o + 1 > cap)
                break;
            dst[o++] = static_cast<uint8>(u);
        } else if (u < 0x800) {
            if (o + 2 > cap)
                break;
            dst[o++] = static_cast<uint8>(0xC0 | (u >> 6));
            dst[o++] = static_cast<uint8>(0x80 | (u & 0x3F));
        } else {
            if (o + 3 > cap)
                break;
            dst[o++] = static_cast<uint8>(0xE0 | (u >> 12));
            dst[o++] = static_cast<uint8>(0x80 | ((u >> 6) & 0x3F));
            dst[o++] = static_cast<uint8>(0x80 | (u & 0x3F));
        }
    }
    dstLen = o;
    return i;
}

uint32 NothingConverted(uint32& dstLen) {
    dstLen = 0;
    return 0;
}

// Bytes per unit of a code page's text.
inline uint32 UnitSize(int32 cp) {
    return cp == kJNCodePageUTF16 ? 2 : 1;
}

} // namespace

int32 GetCurrentFrameworkCodePage() {
    return kJNCodePageUTF8;
}

int32 JNCodePageFromLocaleName(const char* name) {
    if (!name)
        return 0;
    const char* dot = std::strchr(name, '.');
    if (!dot)
        return 0;
    // Read like atoi, without its undefined behaviour on overflow.
    errno = 0;
    const long v = std::strtol(dot + 1, nullptr, 10);
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN)
        return 0;
    return static_cast<int32>(v);
}

int32 JNCodePageFromEnvironment() {
    // The locale is read from the environment, not set: changing the process locale would change
    // how the C library formats and parses numbers everywhere.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return JNCodePageFromLocaleName(value);
    }
    return 0;
}

int32 GetCurrentSystemCodePage() {
    static const int32 sCodePage = JNCodePageFromEnvironment();
    return sCodePage;
}

uint32 UTF8DecodeSequence(const void* p, uint32 len, uint32* value) {
    if (len == 0)
        return 0;
    const auto* s = static_cast<const uint8*>(p);
    const uint8 b = s[0];
    if (b < 0x80) {
        if (value)
            *value = b;
        return 1;
    }
    uint32 follow;
    uint8 minSecond = 0x80; // the smallest second byte that is not an overlong form
    uint32 v;
    if (b < 0xC2) {
        return 0; // a follow byte, or a lead that could only make an overlong form
    } else if (b <= 0xDF) {
        follow = 1;
        v = b & 0x1F;
    } else if (b <= 0xEF) {
        follow = 2;
        v = b & 0x0F;
        if (b == 0xE0)
            minSecond = 0xA0;
    } else if (b <= 0xF7) {
        follow = 3;
        v = b & 0x07;
        if (b == 0xF0)
            minSecond = 0x90;
    } else if (b <= 0xFB) {
        follow = 4;
        v = b & 0x03;
        if (b == 0xF8)
            minSecond = 0x88;
    } else if (b <= 0xFD) {
        follow = 5;
        v = b & 0x01;
        if (b == 0xFC)
            minSecond = 0x84;
    } else {
        return 0;
    }
    if (follow >= len)
        return 0;
    if (s[1] < minSecond)
        return 0;
    for (uint32 k = 1; k <= follow; ++k) {
        if (!IsFollowByte(s[k]))
            return 0;
        v = (v << 6) | (s[k] & 0x3F);
    }
    if (value)
        *value = v;
    return follow + 1;
}

uint32 UTF8EncodeCodePoint(uint32 value, uint8* out) {
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    if (value < 0x80) {
        out[0] = uint8(value);
        return 1;
    }
    if (value < 0x800) {
        out[0] = uint8(0xC0 | (value >> 6));
        out[1] = uint8(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        out[0] = uint8(0xE0 | (value >> 12));
        out[1] = uint8(0x80 | ((value >> 6) & 0x3F));
        out[2] = uint8(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = uint8(0xF0 | (value >> 18));
    out[1] = uint8(0x80 | ((value >> 12) & 0x3F));
    out[2] = uint8(0x80 | ((value >> 6) & 0x3F));
    out[3] = uint8(0x80 | (value & 0x3F));
    return 4;
}

uint32 UTF16ToUTF8JoiningPairs(const uint16* units, uint32 count, uint8* dst) {
    uint32 o = 0;
    for (uint32 i = 0; i < count; ++i) {
        uint32 value = units[i];
        if (value >= 0xD800 && value <= 0xDFFF) {
            const bool paired =
                value <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
            value = paired ? 0x10000 + ((value - 0xD800) << 10) + (units[++i] - 0xDC00) : 0xFFFD;
        }
        o += UTF8EncodeCodePoint(value, dst + o);
    }
    return o;
}

uint32 UTF8ValidPrefixLength(const void* p, uint32 len) {
    const auto* s = static_cast<const uint8*>(p);
    uint32 i = 0;
    while (i < len) {
        while (i + 8 <= len && EightASCII(s + i))
            i += 8;
        if (i >= len)
            break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const uint32 n = UTF8DecodeSequence(s + i, len - i, nullptr);
        if (n == 0)
            break;
        i += n;
    }
    return i;
}

size_t UTF8CutLength(const void* p, size_t len, size_t limit) {
    if (len <= limit)
        return len;
    const auto* s = static_cast<const uint8*>(p);
    size_t end = limit;
    while (end > 0 && limit - end < 5 && (s[end] & 0xC0) == 0x80)
        --end;
    if ((s[end] & 0xC0) == 0x80)
        return limit;
    // A character that ends within the limit is whole: the follow bytes after it belong to no
    // sequence, and the cut stays at the limit rather than dropping that character.
    if (end < limit && end + 1 + UTF8GetFollowByteCount(s[end]) <= limit)
        return limit;
    return end;
}

uint32 ConvertStringEncoding(const void* src, uint32 srcLen, int32 srcCP, void* dst, uint32& dstLen,
                             int32 dstCP) {
    if (srcLen == 0)
        return NothingConverted(dstLen);
    srcCP = ResolveCodePage(srcCP);
    dstCP = ResolveCodePage(dstCP);
    const auto* s = static_cast<const uint8*>(src);
    auto* d = static_cast<uint8*>(dst);

    // Pure ASCII text converts the same from any byte code page.
    if (srcCP != kJNCodePageUTF16 && AllASCII(s, srcLen))
        srcCP = kJNCodePageASCII;

    // Plain copies.
    if (srcCP == dstCP || (srcCP == kJNCodePageASCII && dstCP != kJNCodePageUTF16) ||
        (srcCP != kJNCodePageUTF16 && dstCP == kJNCodePageASCII)) {
        if (src == dst) {
            dstLen = srcLen;
            return srcLen;
        }
        const uint32 n = std::min(dstLen, srcLen);
        std::memmove(d, s, size_t(n) * UnitSize(srcCP));
        dstLen = n;
        return n;
    }

    if (srcCP == kJNCodePageUTF16 && dstCP == kJNCodePageASCII) {
        const uint32 n = std::min(dstLen, srcLen);
        for (uint32 i = 0; i < n; ++i)
            d[i] = static_cast<uint8>(LoadUnit(s + 2 * i));
        dstLen = n;
        return n;
    }

    // The remaining conversions cannot work in place.
    if (src == dst)
        return NothingConverted(dstLen);

    if (srcCP == kJNCodePageUTF8 && dstCP == kJNCodePageUTF16)
        return UTF8ToUTF16(s, srcLen, d, dstLen);
    if (srcCP == kJNCodePageUTF16 && dstCP == kJNCodePageUTF8)
        return UTF16ToUTF8(s, srcLen, d, dstLen);
    if (srcCP == kJNCodePageASCII && dstCP == kJNCodePageUTF16) {
        const uint32 n = std::min(dstLen, srcLen);
        for (uint32 i = 0; i < n; ++i)
            StoreUnit(d + 2 * i, s[i]);
        dstLen = n;
        return n;
    }
    if ((srcCP != kJNCodePageUTF16 && dstCP == kJNCodePageUTF8) ||
        (srcCP == kJNCodePageUTF8 && dstCP != kJNCodePageUTF16))
        return ConvertStringEncoding_via_UTF16(src, srcLen, srcCP, dst, dstLen, dstCP);
    if (srcCP == kJNCodePageLatin1 && dstCP == kJNCodePageUTF16) {
        // Each ISO-8859-1 byte is the code point of the same value. The count reports what was
        // actually taken when the destination is too small.
        const uint32 n = std::min(dstLen, srcLen);
        for (uint32 i = 0; i < n; ++i)
            StoreUnit(d + 2 * i, s[i]);
        dstLen = n;
        return n;
    }
    return NothingConverted(dstLen);
}

uint32 ConvertStringEncoding_via_UTF16(const void* src, uint32 srcLen, int32 srcCP, void* dst, uint32& dstLen,
                                       int32 dstCP) {
    cScratchBuffer<1024> wide(2 * size_t(srcLen) + 4);
    uint32 wideLen = srcLen + 2;
    if (ConvertStringEncoding(src, srcLen, srcCP, wide.data(), wideLen, kJNCodePageUTF16) != srcLen)
        return NothingConverted(dstLen);
    if (ConvertStringEncoding(wide.data(), wideLen, kJNCodePageUTF16, dst, dstLen, dstCP) != wideLen)
        return NothingConverted(dstLen);
    return srcLen;
}

uint32 ConvertStringEncoding(const void* src, uint32 srcLen, int32 srcCP, cIKWString& out) {
    srcCP = ResolveCodePage(srcCP);
    if (srcCP == GetCurrentFrameworkCodePage()) {
        out.FromChar(static_cast<const char*>(src), srcLen);
        return srcLen;
    }
    cScratchBuffer<512> scratch(6 * size_t(srcLen));
    uint32 written = 6 * srcLen;
    const uint32 used =
        ConvertStringEncoding(src, srcLen, srcCP, scratch.data(), written, GetCurrentFrameworkCodePage());
    out.FromChar(reinterpret_cast<const char*>(scratch.data()), written);
    return used;
}

uint32 ConvertStringEncoding(const cIKWString& src, void* dst, uint32& dstLen, int32 dstCP) {
    dstCP = ResolveCodePage(dstCP);
    if (dstCP == GetCurrentFrameworkCodePage()) {
        const uint32 n = std::min(dstLen, src.Strlen());
        std::memmove(dst, src.Data(), n);
        dstLen = n;
        return n;
    }
    return ConvertStringEncoding(src.Data(), src.Strlen(), GetCurrentFrameworkCodePage(), dst, dstLen, dstCP);
}

bool ConvertStringEncoding(const cIKWString& src, int32 srcCP, cIKWString& out) {
    srcCP = ResolveCodePage(srcCP);
    if (srcCP == GetCurrentFrameworkCodePage()) {
        if (&src != &out)
            out.FromChar(src.Data(), src.Strlen());
        return true;
    }
    if (srcCP == kJNCodePageUTF16)
        return false;
    const uint32 len = src.Strlen();
    cScratchBuffer<512> scratch(6 * size_t(len));
    uint32 written = 6 * len;
    const uint32 used =
        ConvertStringEncoding(src.Data(), len, srcCP, scratch.data(), written, GetCurrentFrameworkCodePage());
    out.FromChar(reinterpret_cast<const char*>(scratch.data()), written);
    return used == len;
}

bool ConvertStringEncoding(const cIKWString& src, cIKWString& out, int32 dstCP) {
    dstCP = ResolveCodePage(dstCP);
    if (dstCP == GetCurrentFrameworkCodePage()) {
        if (&src != &out)
            out.FromChar(src.Data(), src.Strlen());
        return true;
    }
    const uint32 len = src.Strlen();
    cScratchBuffer<512> scratch(6 * size_t(len));
    uint32 written = 6 * len / UnitSize(dstCP);
    const uint32 used =
        ConvertStringEncoding(src.Data(), len, GetCurrentFrameworkCodePage(), scratch.data(), written, dstCP);
    out.FromChar(reinterpret_cast<const char*>(scratch.data()), written * UnitSize(dstCP));
    return used == len;
}

uint32 GetCharLength(const void* p, uint32 len, int32 cp) {
    if (len == 0)
        return 0;
    cp = ResolveCodePage(cp);
    const auto* s = static_cast<const uint8*>(p);
    if (cp == kJNCodePageASCII || cp == kJNCodePageUTF16)
        return 1;
    if (cp == kJNCodePageUTF8) {
        const uint8 b = s[0];
        if (b < 0xC0 || b >= 0xFE || len < 2 || !IsFollowByte(s[1]))
            return 1;
        const uint32 n = std::min(b <= 0xDF ? 2u : b <= 0xEF ? 3u : b <= 0xF7 ? 4u : b <= 0xFB ? 5u : 6u, len);
        // A sequence cut short ends at the first byte that is no follow byte: that byte starts a
        // character of its own (as the walk to a character's start has it).
        uint32 k = 2;
        while (k < n && IsFollowByte(s[k]))
            ++k;
        return k;
    }
    return MBCSIsLeadByte(static_cast<char>(s[0]), cp) ? std::min<uint32>(2, len) : 1;
}

uint32 GetCharStart(const void* p, uint32 len, uint32 index, int32 cp, uint32 from) {
    if (index >= len)
        return len;
    cp = ResolveCodePage(cp);
    if (cp == kJNCodePageASCII || cp == kJNCodePageUTF16)
        return index;
    const auto* s = static_cast<const uint8*>(p);
    if (cp == kJNCodePageUTF8 && !IsFollowByte(s[index]))
        return index;
    uint32 at = std::min(from, index);
    for (;;) {
        const uint32 n = std::max<uint32>(GetCharLength(s + at, len - at, cp), 1);
        if (at + n > index)
            return at;
        at += n;
    }
}

uint32 GetPreviousCharLength(const void* p, uint32 len, int32 cp) {
    if (len == 0)
        return 0;
    cp = ResolveCodePage(cp);
    const auto* end = static_cast<const uint8*>(p);
    if (cp == kJNCodePageASCII || cp == kJNCodePageUTF16)
        return 1;
    if (cp == kJNCodePageUTF8) {
        uint32 n = 1;
        while (n < len && IsFollowByte(end[-static_cast<ptrdiff_t>(n)]))
            ++n;
        return n; // the follow bytes and the byte before them, within len
    }
    // Double-byte text can only be split from a known character start: walk from the front.
    const uint8* s = end - len;
    bool lastIsTrail = false;
    for (uint32 i = 0; i < len; ++i) {
        if (MBCSIsLeadByte(static_cast<char>(s[i]), cp) && i + 1 < len) {
            ++i;
            lastIsTrail = i == len - 1;
        } else {
            lastIsTrail = false;
        }
    }
    return lastIsTrail ? 2 : 1;
}

uint16 GetUTF16Character(const void* p, uint32& len, int32 cp) {
    if (len == 0)
        return 0;
    cp = ResolveCodePage(cp);
    const auto* s = static_cast<const uint8*>(p);
    if (cp != kJNCodePageUTF16 && s[0] < 0x7F) {
        len = 1;
        return s[0];
    }
    // A UTF-8 character is at most 6 bytes; looking at more would only slow the ASCII test down.
    const uint32 avail = cp == kJNCodePageUTF8 ? std::min<uint32>(len, 6) : len;
    uint8 unit[2] = {0, 0};
    uint32 cap = 1;
    len = ConvertStringEncoding(p, avail, cp, unit, cap, kJNCodePageUTF16);
    return len ? LoadUnit(unit) : 0;
}

uint16 GetPreviousUTF16Character(const void* p, uint32& len, int32 cp) {
    if (len == 0)
        return 0;
    cp = ResolveCodePage(cp);
    const auto* end = static_cast<const uint8*>(p);
    if (cp != kJNCodePageUTF16 && end[-1] < 0x7F) {
        len = 1;
        return end[-1];
    }
    const uint32 k = GetPreviousCharLength(p, len, cp);
    uint8 unit[2] = {0, 0};
    uint32 cap = 1;
    len = ConvertStringEncoding(end - size_t(k) * UnitSize(cp), k, cp, unit, cap, kJNCodePageUTF16);
    return len ? LoadUnit(unit) : 0;
}

uint32 GetGlyphCountFromString(const void* p, uint32 len, int32 cp) {
    if (len == 0)
        return 0;
    cp = ResolveCodePage(cp);
    const auto* s = static_cast<const uint8*>(p);
    if (cp == kJNCodePageASCII || cp == kJNCodePageUTF16)
        return len;
    uint32 count = 0;
    if (cp == kJNCodePageUTF8) {
        for (uint32 i = 0; i < len; ++i)
            count += !IsFollowByte(s[i]);
        return count;
    }
    for (uint32 i = 0; i < len; ++count)
        i += MBCSIsLeadByte(static_cast<char>(s[i]), cp) ? 2 : 1;
    return count;
}

uint32 LengthFromGlyphCount(const void* p, uint32 count, int32 cp) {
    cp = ResolveCodePage(cp);
    if (cp == kJNCodePageASCII || cp == kJNCodePageUTF16)
        return count;
    const auto* s = static_cast<const uint8*>(p);
    uint32 pos = 0;
    for (uint32 i = 0; i < count; ++i)
        pos += GetCharLength(s + pos, kJNInvalidSize, cp);
    return pos;
}

bool IsLeadByte(char b, int32 cp) {
    cp = ResolveCodePage(cp);
    const auto u = static_cast<uint8>(b);
    if (cp == kJNCodePageUTF8)
        return u >= 0xC0 && u <= 0xFD;
    if (cp < 100)
        return false;
    return MBCSIsLeadByte(b, cp);
}

uint32 GetFollowByteCount(char b, int32 cp) {
    cp = ResolveCodePage(cp);
    if (cp == kJNCodePageUTF8)
        return UTF8GetFollowByteCount(static_cast<uint8>(b));
    if (cp < 100)
        return 0;
    return MBCSGetFollowByteCount(b, cp);
}

uint32 UTF8GetFollowByteCount(unsigned char b) {
    if (b <= 0xC1 || b >= 0xFE)
        return 0;
    if (b <= 0xDF)
        return 1;
    if (b <= 0xEF)
        return 2;
    if (b <= 0xF7)
        return 3;
    if (b <= 0xFB)
        return 4;
    return 5;
}

bool MBCSIsLeadByte(char b, int32 cp) {
    const auto u = static_cast<uint8>(b);
    switch (cp) {
    case kJNCodePageGBK:
        return u >= 0xA1 && u <= 0xFC;
    case kJNCodePageShiftJIS:
        return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
    case kJNCodePageKorean:
        return u >= 0xB0 && u <= 0xC8;
    case kJNCodePageBig5:
        return u >= 0x81 && u <= 0xFE;
    default:
        return false;
    }
}

uint32 MBCSGetFollowByteCount(char b, int32 cp) {
    return MBCSIsLeadByte(b, cp) ? 1 : 0;
}

bool IsStringValid(const void* p, uint32 len, int32 cp) {
    cp = ResolveCodePage(cp);
    switch (cp) {
    case kJNCodePageUTF8:
        return UTF8IsStringValid(p, len);
    case kJNCodePageUTF16:
        return UTF16IsStringValid(p, len);
    case kJNCodePageASCII:
        return ASCIIIsStringValid(p, len);
    default:
        return MBCSIsStringValid(p, len, cp);
    }
}

bool ASCIIIsStringValid(const void* p, uint32 len) {
    return AllASCII(static_cast<const uint8*>(p), len);
}

bool UTF8IsStringValid(const void* p, uint32 len) {
    return UTF8ValidPrefixLength(p, len) == len;
}

bool UTF16IsStringValid(const void* p, uint32 len) {
    const auto* s = static_cast<const uint8*>(p);
    for (uint32 i = 0; i < len; ++i) {
        const uint16 u = LoadUnit(s + 2 * i);
        if (u == 0 || u >= 0xFFFE)
            return false;
    }
    return true;
}

bool MBCSIsStringValid(const void* p, uint32 len, int32 cp) {
    return true;
}
