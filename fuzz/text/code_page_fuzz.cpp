// Arbitrary bytes as text in one code page converted into another, and stepped through character
// by character: no conversion writes past its buffer or claims more than it was given, every step
// moves forward within the text, and valid UTF-8 inside the basic plane comes back the same through
// UTF-16.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

constexpr int32 kCodePages[] = {kJNCodePageFramework,
                                kJNCodePageSystem,
                                kJNCodePageASCII,
                                kJNCodePageUTF8,
                                kJNCodePageUTF16,
                                kJNCodePageShiftJIS,
                                kJNCodePageGBK,
                                kJNCodePageKorean,
                                kJNCodePageBig5,
                                kJNCodePageLatin1,
                                1252,
                                437};

uint32 UnitSize(int32 cp) {
    return cp == kJNCodePageUTF16 ? 2 : 1;
}

void Convert(const uint8_t* bytes, uint32 size, int32 from, int32 to, uint32 capacity) {
    const uint32 units = size / UnitSize(from);
    // The buffer is exactly as long as it says, so that a write past it is caught.
    std::vector<uint8_t> out(size_t(capacity) * UnitSize(to) + 1);
    uint32 written = capacity;
    const uint32 consumed = ConvertStringEncoding(bytes, units, from, out.data(), written, to);
    Require(consumed <= units);
    Require(written <= capacity);
    written = capacity;
    const uint32 whole = ConvertStringEncoding_via_UTF16(bytes, units, from, out.data(), written, to);
    Require(whole == 0 || whole == units);
    Require(written <= capacity);
    if (whole == 0)
        Require(written == 0);

    cJNString text;
    Require(ConvertStringEncoding(bytes, units, from, text) <= units);
    cJNString back;
    ConvertStringEncoding(text, back, to);
    if (from != kJNCodePageUTF16) {
        const cJNString raw(reinterpret_cast<const char*>(bytes), size);
        cJNString again;
        ConvertStringEncoding(raw, from, again);
    }
}

void Step(const uint8_t* bytes, uint32 size, int32 cp) {
    const uint32 units = size / UnitSize(cp);
    const uint8_t* end = bytes + size_t(units) * UnitSize(cp);
    uint32 left = units;
    const uint8_t* at = bytes;
    uint32 characters = 0;
    while (left > 0) {
        const uint32 step = GetCharLength(at, left, cp);
        Require(step >= 1 && step <= left);
        at += size_t(step) * UnitSize(cp);
        left -= step;
        ++characters;
    }
    Require(at == end);
    Require(GetGlyphCountFromString(bytes, units, cp) <= units);
    // Backwards from the end, never past the start.
    uint32 before = units;
    const uint8_t* back = end;
    while (before > 0) {
        const uint32 step = GetPreviousCharLength(back, before, cp);
        Require(step >= 1 && step <= before);
        back -= size_t(step) * UnitSize(cp);
        before -= step;
    }
    if (units > 0) {
        uint32 length = units;
        GetUTF16Character(bytes, length, cp);
        Require(length <= units);
    }
    IsStringValid(bytes, units, cp);
    (void)characters;
}

// Valid UTF-8 of characters in the basic plane (none a surrogate, a NUL or U+FFFE/U+FFFF) comes back
// the same through UTF-16.
void RoundTrip(const uint8_t* bytes, uint32 size) {
    if (!UTF8IsStringValid(bytes, size))
        return;
    for (uint32 at = 0; at < size;) {
        uint32 value = 0;
        const uint32 step = UTF8DecodeSequence(bytes + at, size - at, &value);
        Require(step >= 1);
        if (value == 0 || value >= 0xFFFE || (value >= 0xD800 && value < 0xE000) || step > 3)
            return;
        at += step;
    }
    std::vector<uint16> wide(size + 1);
    uint32 units = size;
    Require(ConvertStringEncoding(bytes, size, kJNCodePageUTF8, wide.data(), units, kJNCodePageUTF16) ==
            size);
    std::vector<uint8_t> narrow(size_t(units) * 3 + 1);
    uint32 length = units * 3;
    Require(ConvertStringEncoding(wide.data(), units, kJNCodePageUTF16, narrow.data(), length,
                                  kJNCodePageUTF8) == units);
    Require(length == size && std::memcmp(narrow.data(), bytes, size) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 20))
        return 0;
    constexpr size_t kCount = sizeof kCodePages / sizeof kCodePages[0];
    const int32 from = kCodePages[data[0] % kCount];
    const int32 to = kCodePages[data[1] % kCount];
    const uint32 capacity = data[2] < 128 ? data[2] : static_cast<uint32>(size) * 4;
    const uint32 length = static_cast<uint32>(size - 3);
    // Aligned for 16-bit units, as a caller's UTF-16 text would be.
    std::vector<uint16> aligned(length / 2 + 1);
    std::memcpy(aligned.data(), data + 3, length);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(aligned.data());
    Convert(text, length, from, to, capacity);
    Step(text, length, from);
    RoundTrip(text, length);
    return 0;
}
