// Text of a font's code page turned into UTF-16 units, one unit per character, with the offset of
// each unit's character in the source text, so that a count of units can always be turned back
// into a length of the source exactly (a character never splits, and a length never runs past
// the text).
//
// Code pages: 8 UTF-8 (also -1 and -2, the system and framework code pages, which are UTF-8 here),
// 16 UTF-16, 0 single bytes (bytes of 128 and above read as ISO-8859-1, as 28591 does), and the
// Windows code pages 874, 932, 936, 949, 950 and 1250 to 1258 through the C library's iconv. A
// byte that does not decode, a character cut by the end of the text and a character above U+FFFF
// each become U+FFFD, the replacement character, so nothing is silently lost. Another code page
// reads its ASCII bytes and replaces the rest.
#pragma once

#include <vector>

#include "ground/types.h"

class cCodePageDecoder {
public:
    static constexpr uint16 kReplacement = 0xFFFD;

    cCodePageDecoder() = default;
    ~cCodePageDecoder();
    cCodePageDecoder(const cCodePageDecoder&) = delete;
    cCodePageDecoder& operator=(const cCodePageDecoder&) = delete;

    // Replaces units and starts: units[i] is one character, starts[i] the offset (in source
    // units) where it begins; starts has one entry more, the length.
    void Decode(const void* text, uint32 length, int32 codePage, std::vector<uint16>& units,
                std::vector<uint32>& starts);

    // The name iconv knows a code page by; null for code pages decoded without it.
    static const char* CharsetName(int32 codePage);

private:
    void DecodeWithIconv(const uint8* text, uint32 length, int32 codePage, std::vector<uint16>& units,
                         std::vector<uint32>& starts);

    void* mConverter = nullptr; // the converter for mCodePage (os/charset_converter.h)
    int32 mCodePage = 0;
    bool mConverterFailed = false;
};
