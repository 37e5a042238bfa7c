// The fonts decode their text with their own decoder; the rest of the game steps through text and
// converts it with the text library. For random text in UTF-8 (characters of one to three bytes
// and of four, which the fonts show as the replacement character) and in single bytes, both find
// the same characters at the same places: the decoder's units are the characters the library
// decodes one at a time, its starts are where the library's steps land, its count is the library's
// count, and the library's length of the first n characters is the decoder's start of character n.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/fonts/code_page_decoder.h"
#include "util/text/jn_encoding.h"

namespace codepagedecoderagainsttextstepping {

std::string RandomUTF8(std::mt19937& rng) {
    std::string text;
    const int count = int(rng() % 24);
    for (int i = 0; i < count; ++i) {
        uint32 c = 0;
        switch (rng() % 5) {
        case 0:
            c = 0x20 + rng() % 0x5F;
            break;
        case 1:
            c = 0x80 + rng() % 0x780;
            break;
        case 2:
            do
                c = 0x800 + rng() % 0xF800;
            while (c >= 0xD800 && c < 0xE000);
            break;
        case 3:
            c = 0x10000 + rng() % 0x100000;
            break;
        default:
            c = 1 + rng() % 0x7F;
        }
        uint8 bytes[4];
        const uint32 n = UTF8EncodeCodePoint(c, bytes);
        text.append(reinterpret_cast<const char*>(bytes), n);
    }
    return text;
}

TEST(CodePageDecoderAgainstTextStepping, BothFindTheSameCharactersInValidText) {
    std::mt19937 rng(41);
    cCodePageDecoder decoder;
    for (int trial = 0; trial < 300; ++trial) {
        const bool utf8 = trial % 3 != 0;
        const int32 cp = utf8 ? kJNCodePageUTF8 : kJNCodePageLatin1;
        std::string text;
        if (utf8) {
            text = RandomUTF8(rng);
        } else {
            for (uint32 n = rng() % 20; n > 0; --n)
                text += char(1 + rng() % 255);
        }
        SCOPED_TRACE(testing::Message() << "code page " << cp << ", trial " << trial);
        std::vector<uint16> units;
        std::vector<uint32> starts;
        decoder.Decode(text.data(), uint32(text.size()), cp, units, starts);
        ASSERT_EQ(starts.size(), units.size() + 1);
        EXPECT_EQ(GetGlyphCountFromString(text.data(), uint32(text.size()), cp), units.size());
        uint32 at = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(starts[i], at) << "character " << i;
            EXPECT_EQ(LengthFromGlyphCount(text.data(), uint32(i), cp), starts[i]) << "character " << i;
            uint32 length = uint32(text.size()) - at;
            const uint16 unit = GetUTF16Character(text.data() + at, length, cp);
            EXPECT_EQ(length, GetCharLength(text.data() + at, uint32(text.size()) - at, cp))
                << "character " << i;
            // The fonts show a character past U+FFFF as the replacement character.
            if (starts[i + 1] - starts[i] < 4)
                EXPECT_EQ(unit, units[i]) << "character " << i;
            else
                EXPECT_EQ(units[i], cCodePageDecoder::kReplacement) << "character " << i;
            at += length;
        }
        EXPECT_EQ(at, text.size());
        EXPECT_EQ(starts.back(), text.size());
    }
}

} // namespace codepagedecoderagainsttextstepping
