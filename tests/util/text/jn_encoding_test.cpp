#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

struct Converted {
    uint32 result;
    std::vector<uint8> bytes; // what was written: dstLen units
};

// Runs the raw conversion with the given destination capacity in units.
Converted Convert(const void* src, uint32 srcLen, int32 srcCP, int32 dstCP, uint32 capacity) {
    std::vector<uint8> buf(size_t(capacity) * 2 + 8, 0xCC);
    uint32 dstLen = capacity;
    Converted c;
    c.result = ConvertStringEncoding(src, srcLen, srcCP, buf.data(), dstLen, dstCP);
    const size_t unit = dstCP == kJNCodePageUTF16 ? 2 : 1;
    c.bytes.assign(buf.begin(), buf.begin() + dstLen * unit);
    return c;
}

Converted Convert(const std::string& src, int32 srcCP, int32 dstCP, uint32 capacity = 64) {
    return Convert(src.data(), uint32(src.size()), srcCP, dstCP, capacity);
}

std::u16string Units(const Converted& c) {
    std::u16string u(c.bytes.size() / 2, u'\0');
    std::memcpy(u.data(), c.bytes.data(), c.bytes.size());
    return u;
}

std::string Bytes(const Converted& c) {
    return std::string(c.bytes.begin(), c.bytes.end());
}

Converted ConvertUnits(const std::u16string& src, int32 dstCP, uint32 capacity = 64) {
    return Convert(src.data(), uint32(src.size()), kJNCodePageUTF16, dstCP, capacity);
}

// The UTF-8 decoding rules written out plainly: what the conversion to UTF-16 must give for any
// text and capacity. A text of ASCII bytes only is copied up to the capacity.
Converted DecodeByTheRules(const std::vector<uint8>& s, uint32 capacity) {
    Converted c{0, {}};
    std::u16string units;
    const uint32 n = uint32(s.size());
    uint32 i = 0;
    while (i < n && units.size() < capacity) {
        const uint8 b = s[i];
        uint32 follow = 0, value = b;
        if (b >= 0x80) {
            if (b >= 0xC2 && b <= 0xDF)
                follow = 1, value = b & 0x1F;
            else if (b >= 0xE0 && b <= 0xEF)
                follow = 2, value = b & 0x0F;
            else if (b >= 0xF0 && b <= 0xF7)
                follow = 3, value = b & 0x07;
            else if (b >= 0xF8 && b <= 0xFB)
                follow = 4, value = b & 0x03;
            else if (b >= 0xFC && b <= 0xFD)
                follow = 5, value = b & 0x01;
            else
                break;
            if (i + follow >= n)
                break;
            bool ok = true;
            for (uint32 k = 1; k <= follow && ok; ++k) {
                ok = s[i + k] >= 0x80 && s[i + k] <= 0xBF;
                value = (value << 6) | (s[i + k] & 0x3F);
            }
            const uint8 second = s[i + 1];
            if (!ok || (b == 0xE0 && second < 0xA0) || (b == 0xF0 && second < 0x90) ||
                (b == 0xF8 && second < 0x88) || (b == 0xFC && second < 0x84))
                break;
        }
        units.push_back(char16_t(value & 0xFFFF));
        i += follow + 1;
    }
    c.result = i;
    c.bytes.resize(units.size() * 2);
    if (!units.empty())
        std::memcpy(c.bytes.data(), units.data(), c.bytes.size());
    return c;
}

} // namespace

TEST(JNEncoding, CodePages) {
    EXPECT_EQ(GetCurrentFrameworkCodePage(), 8);
    EXPECT_EQ(JNCodePageFromLocaleName("en_US.UTF-8"), 0);
    EXPECT_EQ(JNCodePageFromLocaleName("ja_JP.932"), 932);
    EXPECT_EQ(JNCodePageFromLocaleName("de_DE.28591@euro"), 28591);
    EXPECT_EQ(JNCodePageFromLocaleName("C"), 0);
    EXPECT_EQ(JNCodePageFromLocaleName(""), 0);
    EXPECT_EQ(JNCodePageFromLocaleName(nullptr), 0);
    EXPECT_EQ(JNCodePageFromLocaleName("x.99999999999999999999"), 0);
    // Computed once: the environment changed afterwards does not change it.
    const int32 first = GetCurrentSystemCodePage();
    const char* was = std::getenv("LC_ALL");
    const std::string saved = was ? was : "";
    setenv("LC_ALL", first == 932 ? "zh_TW.950" : "ja_JP.932", 1);
    EXPECT_NE(JNCodePageFromEnvironment(), first);
    EXPECT_EQ(GetCurrentSystemCodePage(), first);
    if (was)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(JNEncoding, SystemCodePageFromTheEnvironment) {
    // Saves and restores the three variables around the test.
    struct sSaved {
        const char* name;
        bool set;
        std::string value;
    } saved[] = {{"LC_ALL", false, {}}, {"LC_CTYPE", false, {}}, {"LANG", false, {}}};
    for (auto& v : saved) {
        if (const char* e = std::getenv(v.name)) {
            v.set = true;
            v.value = e;
        }
    }
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "ja_JP.932", 1);
    setenv("LANG", "ko_KR.949", 1);
    EXPECT_EQ(JNCodePageFromEnvironment(), 932); // an empty variable does not count
    setenv("LC_ALL", "zh_TW.950", 1);
    EXPECT_EQ(JNCodePageFromEnvironment(), 950);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    EXPECT_EQ(JNCodePageFromEnvironment(), 949);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(JNCodePageFromEnvironment(), 0);
    unsetenv("LANG");
    EXPECT_EQ(JNCodePageFromEnvironment(), 0);
    for (const auto& v : saved) {
        if (v.set)
            setenv(v.name, v.value.c_str(), 1);
        else
            unsetenv(v.name);
    }
}

TEST(JNEncoding, UTF8ToUTF16) {
    auto c = Convert("\xC3\xA9", 8, 16);
    EXPECT_EQ(c.result, 2u);
    EXPECT_EQ(Units(c), u"\u00e9");

    // Overlong forms and stray bytes convert nothing.
    for (const char* bad :
         {"\xC0\xA9", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF8\x87\xBF\xBF\xBF",
          "\xFC\x83\xBF\xBF\xBF\xBF", "\x80", "\xBF", "\xFE", "\xFF", "\xC3\x41"}) {
        auto b = Convert(bad, 8, 16);
        EXPECT_EQ(b.result, 0u) << bad;
        EXPECT_TRUE(b.bytes.empty()) << bad;
    }

    // Decoding stops before a sequence cut by the end.
    c = Convert("ab\xE2\x82", 8, 16);
    EXPECT_EQ(c.result, 2u);
    EXPECT_EQ(Units(c), u"ab");

    // And before a malformed sequence in the middle; the rest is not looked at.
    c = Convert("0123456789\xE2\x28\xA1xyz", 8, 16);
    EXPECT_EQ(c.result, 10u);
    EXPECT_EQ(Units(c), u"0123456789");

    // Characters above U+FFFF keep their low 16 bits; 5- and 6-byte forms decode the same way.
    c = Convert("\xF0\x9F\x98\x80", 8, 16);
    EXPECT_EQ(c.result, 4u);
    EXPECT_EQ(Units(c), std::u16string(1, char16_t(0xF600)));
    c = Convert("\xF8\x88\x80\x80\x80", 8, 16); // U+200000
    EXPECT_EQ(c.result, 5u);
    EXPECT_EQ(Units(c), std::u16string(1, char16_t(0)));
    c = Convert("\xFD\xBF\xBF\xBF\xBF\xBF", 8, 16); // 0x7FFFFFFF
    EXPECT_EQ(c.result, 6u);
    EXPECT_EQ(Units(c), std::u16string(1, char16_t(0xFFFF)));

    // Stops when the destination is full, also inside an ASCII run.
    c = Convert("abcdefghijklmnop\xC3\xA9", 8, 16, 10);
    EXPECT_EQ(c.result, 10u);
    EXPECT_EQ(Units(c), u"abcdefghij");
    c = Convert("abcdefghijklmnop\xC3\xA9q", 8, 16, 17);
    EXPECT_EQ(c.result, 18u);
    EXPECT_EQ(Units(c), u"abcdefghijklmnop\u00e9");
}

TEST(JNEncoding, UTF8ToUTF16FollowsTheRulesForAnyShortTextAndCapacity) {
    // Lead bytes at the edges of their ranges, follow bytes at the overlong limits and bytes that
    // never belong, mixed at random, converted into destinations from empty to roomy.
    const uint8 pool[] = {'a',  0x7F, 0x80, 0x83, 0x84, 0x87, 0x88, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                          0xC1, 0xC2, 0xDF, 0xE0, 0xEF, 0xF0, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    std::mt19937 engine(7);
    for (int round = 0; round < 100000; ++round) {
        std::vector<uint8> text(engine() % 12);
        bool ascii = true;
        for (uint8& b : text) {
            b = pool[engine() % std::size(pool)];
            ascii = ascii && b < 0x80;
        }
        const uint32 capacity = engine() % 14;
        Converted want = DecodeByTheRules(text, capacity);
        if (ascii && !text.empty())
            ASSERT_EQ(want.result, std::min<uint32>(capacity, uint32(text.size())));
        const Converted got = Convert(text.data(), uint32(text.size()), 8, 16, capacity);
        std::string shown;
        for (uint8 b : text)
            shown += " " + std::to_string(b);
        ASSERT_EQ(got.result, want.result) << "bytes" << shown << ", capacity " << capacity;
        ASSERT_EQ(got.bytes, want.bytes) << "bytes" << shown << ", capacity " << capacity;
        // A whole text is valid exactly when all of it decodes.
        const bool whole = DecodeByTheRules(text, uint32(text.size())).result == text.size();
        ASSERT_EQ(UTF8IsStringValid(text.data(), uint32(text.size())), whole) << "bytes" << shown;
    }
}

TEST(JNEncoding, UTF16ToUTF8) {
    auto c = ConvertUnits(u"A\u00e9\u20ac", 8, 5);
    EXPECT_EQ(c.result, 2u);
    EXPECT_EQ(Bytes(c), "A\xC3\xA9");
    c = ConvertUnits(u"A\u00e9\u20ac", 8, 6);
    EXPECT_EQ(c.result, 3u);
    EXPECT_EQ(Bytes(c), "A\xC3\xA9\xE2\x82\xAC");
    // A lone surrogate is encoded on its own.
    c = ConvertUnits(std::u16string(1, char16_t(0xD800)), 8);
    EXPECT_EQ(Bytes(c), "\xED\xA0\x80");
}

TEST(JNEncoding, RoundTripsEveryUnit) {
    std::u16string all;
    for (uint32 u = 1; u <= 0xFFFF; ++u)
        all += char16_t(u);
    const uint32 n = uint32(all.size());
    std::vector<uint8> utf8(size_t(n) * 3);
    uint32 len8 = uint32(utf8.size());
    ASSERT_EQ(ConvertStringEncoding(all.data(), n, 16, utf8.data(), len8, 8), n);
    EXPECT_TRUE(UTF8IsStringValid(utf8.data(), len8));
    EXPECT_EQ(GetGlyphCountFromString(utf8.data(), len8, 8), n);
    std::u16string back(n, u'\0');
    uint32 len16 = n;
    ASSERT_EQ(ConvertStringEncoding(utf8.data(), len8, 8, back.data(), len16, 16), len8);
    EXPECT_EQ(len16, n);
    EXPECT_EQ(back, all);
}

TEST(JNEncoding, CopiesAndASCII) {
    // Pure ASCII converts from any code page as a copy; other non-ASCII text converts nothing.
    auto c = Convert("abc", 1252, 8);
    EXPECT_EQ(c.result, 3u);
    EXPECT_EQ(Bytes(c), "abc");
    c = Convert("ab\xE9", 1252, 8);
    EXPECT_EQ(c.result, 0u);
    EXPECT_TRUE(c.bytes.empty());
    c = Convert("\x82\xA0", 932, 16);
    EXPECT_EQ(c.result, 0u);

    // UTF-8 to ASCII copies the bytes; UTF-16 to ASCII keeps the low 8 bits.
    c = Convert("\xC3\xA9", 8, 0);
    EXPECT_EQ(Bytes(c), "\xC3\xA9");
    c = ConvertUnits(u"\u20ac", 0);
    EXPECT_EQ(c.result, 1u);
    EXPECT_EQ(Bytes(c), "\xAC");

    // Copies are cut at the capacity; ASCII to UTF-16 widens.
    c = Convert("abcdef", 8, 8, 4);
    EXPECT_EQ(c.result, 4u);
    EXPECT_EQ(Bytes(c), "abcd");
    c = Convert("abc", 0, 16);
    EXPECT_EQ(Units(c), u"abc");
    c = ConvertUnits(u"\u00e9x", 16, 1);
    EXPECT_EQ(c.result, 1u);
    EXPECT_EQ(Units(c), u"\u00e9");

    // The framework and system code pages resolve.
    c = Convert("\xC3\xA9", -2, 16);
    EXPECT_EQ(Units(c), u"\u00e9");

    // Empty source.
    uint32 dstLen = 10;
    char dst[10];
    EXPECT_EQ(ConvertStringEncoding("", 0, 8, dst, dstLen, 16), 0u);
    EXPECT_EQ(dstLen, 0u);
}

TEST(JNEncoding, SameBufferCopiesOnlyInPlace) {
    char buf[8] = "ab\xC3\xA9";
    uint32 dstLen = 2; // the text is already there: the whole length is reported
    EXPECT_EQ(ConvertStringEncoding(buf, 4, 8, buf, dstLen, 8), 4u);
    EXPECT_EQ(dstLen, 4u);
    dstLen = 8;
    EXPECT_EQ(ConvertStringEncoding(buf, 4, 8, buf, dstLen, 16), 0u);
    EXPECT_EQ(dstLen, 0u);
}

TEST(JNEncoding, Latin1) {
    auto c = Convert("\xE9", kJNCodePageLatin1, 8);
    EXPECT_EQ(c.result, 1u);
    EXPECT_EQ(Bytes(c), "\xC3\xA9");
    c = Convert("a\xFF\x80", kJNCodePageLatin1, 16);
    EXPECT_EQ(c.result, 3u);
    EXPECT_EQ(Units(c), u"a\u00ff\u0080");
    // A short destination reports what was taken, not the whole source.
    c = Convert("\xE9\xE8\xE7", kJNCodePageLatin1, 16, 2);
    EXPECT_EQ(c.result, 2u);
    EXPECT_EQ(Units(c), u"\u00e9\u00e8");
    // UTF-8 to Latin-1 is not supported: nothing.
    c = Convert("\xC3\xA9", 8, kJNCodePageLatin1);
    EXPECT_EQ(c.result, 0u);
    EXPECT_TRUE(c.bytes.empty());
}

TEST(JNEncoding, ViaUTF16IsAllOrNothing) {
    uint32 dstLen = 8;
    char dst[8];
    EXPECT_EQ(ConvertStringEncoding_via_UTF16("\xE9\xE8", 2, kJNCodePageLatin1, dst, dstLen, 8), 2u);
    EXPECT_EQ(dstLen, 4u);
    EXPECT_EQ(std::string(dst, 4), "\xC3\xA9\xC3\xA8");
    dstLen = 3; // the second character does not fit
    EXPECT_EQ(ConvertStringEncoding_via_UTF16("\xE9\xE8", 2, kJNCodePageLatin1, dst, dstLen, 8), 0u);
    EXPECT_EQ(dstLen, 0u);
    // A long source takes the heap path.
    std::string longText(3000, '\xE9');
    std::vector<char> out(6000);
    dstLen = 6000;
    EXPECT_EQ(
        ConvertStringEncoding_via_UTF16(longText.data(), 3000, kJNCodePageLatin1, out.data(), dstLen, 8),
        3000u);
    EXPECT_EQ(dstLen, 6000u);
}

TEST(JNEncoding, StringForms) {
    cJNString out("old");
    const std::u16string units = u"caf\u00e9";
    EXPECT_EQ(ConvertStringEncoding(units.data(), 4, 16, out), 4u);
    EXPECT_EQ(out, cJNString("caf\xC3\xA9"));
    EXPECT_EQ(ConvertStringEncoding("x\xC3", 2, -2, out), 2u); // framework code page: bytes as they are
    EXPECT_EQ(out, cJNString("x\xC3"));

    // Reinterpreting Latin-1 bytes, in place.
    cJNString s("caf\xE9");
    EXPECT_TRUE(ConvertStringEncoding(s, kJNCodePageLatin1, s));
    EXPECT_EQ(s, cJNString("caf\xC3\xA9"));
    cJNString bad("\xE9");
    cJNString keep("keep");
    EXPECT_FALSE(ConvertStringEncoding(bad, 16, keep));
    EXPECT_EQ(keep, cJNString("keep"));
    EXPECT_FALSE(ConvertStringEncoding(bad, 1252, keep));
    EXPECT_TRUE(keep.empty());
    EXPECT_TRUE(ConvertStringEncoding(s, 8, keep));
    EXPECT_EQ(keep, s);

    // From the framework code page to another.
    cJNString name("dir/caf\xC3\xA9");
    cJNString sys;
    EXPECT_TRUE(ConvertStringEncoding(name, sys, 0));
    EXPECT_EQ(sys, name); // ASCII target: copied byte for byte
    EXPECT_FALSE(ConvertStringEncoding(name, sys, kJNCodePageLatin1));
    EXPECT_TRUE(ConvertStringEncoding(cJNString("plain"), sys, kJNCodePageLatin1));
    EXPECT_EQ(sys, cJNString("plain"));
    EXPECT_TRUE(ConvertStringEncoding(name, sys, 16));
    EXPECT_EQ(sys.Strlen(), 16u); // eight 16-bit units

    // Into a raw buffer.
    char16_t wide[4];
    uint32 dstLen = 4;
    EXPECT_EQ(ConvertStringEncoding(cJNString("\xC3\xA9!"), wide, dstLen, 16), 3u);
    EXPECT_EQ(dstLen, 2u);
    EXPECT_EQ(std::u16string(wide, 2), u"\u00e9!");
    char bytes[4];
    dstLen = 2;
    EXPECT_EQ(ConvertStringEncoding(cJNString("abc"), bytes, dstLen, -2), 2u);
    EXPECT_EQ(dstLen, 2u);

    // Long text (heap scratch).
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "\xC3\xA9";
    cJNString wideOut;
    EXPECT_TRUE(ConvertStringEncoding(cJNString(longText), wideOut, 16));
    cJNString back;
    EXPECT_EQ(ConvertStringEncoding(wideOut.Data(), wideOut.Strlen() / 2, 16, back), 300u);
    EXPECT_EQ(back.str(), longText);
}

TEST(JNEncoding, CharLength) {
    EXPECT_EQ(GetCharLength("\xE2\x82\xAC", 3, 8), 3u);
    EXPECT_EQ(GetCharLength("\xE2\x82\xAC", 2, 8), 2u);
    EXPECT_EQ(GetCharLength("\xC3"
                            "a",
                            2, 8),
              1u);
    EXPECT_EQ(GetCharLength("\xC3", 1, 8), 1u);
    EXPECT_EQ(GetCharLength("\xFC\x80\x80\x80\x80\x80", 6, 8), 6u);
    EXPECT_EQ(GetCharLength("\xFE\x80", 2, 8), 1u);
    EXPECT_EQ(GetCharLength("\x80\x80", 2, 8), 1u);
    EXPECT_EQ(GetCharLength("a", 0, 8), 0u);
    EXPECT_EQ(GetCharLength("\xE9\xE9", 2, 0), 1u);
    EXPECT_EQ(GetCharLength("\x82\xA0", 2, 932), 2u);
    EXPECT_EQ(GetCharLength("\x82", 1, 932), 1u);
    EXPECT_EQ(GetCharLength("\x82\xA0", 2, 936), 1u);

    EXPECT_EQ(GetPreviousCharLength(&"a\xC3\xA9"[3], 3, 8), 2u);
    EXPECT_EQ(GetPreviousCharLength(&"\x80\x80\x80"[3], 3, 8), 3u);
    EXPECT_EQ(GetPreviousCharLength(&"\xE2\x82\xAC"[3], 2, 8), 2u);
    EXPECT_EQ(GetPreviousCharLength(&"ab"[2], 2, 8), 1u);
    EXPECT_EQ(GetPreviousCharLength(&"ab"[2], 0, 8), 0u);
    // Double-byte: the pairing is found from the front of the available range.
    EXPECT_EQ(GetPreviousCharLength(&"\x82\x82\x82"[3], 3, 932), 1u); // lead+trail, then a lone lead
    EXPECT_EQ(GetPreviousCharLength(&"a\x82\x82"[3], 3, 932), 2u);
    EXPECT_EQ(GetPreviousCharLength(&"\x82\x82\x82\x82"[4], 4, 932), 2u);
}

// The start of the character holding a byte: a position inside a whole character goes to its
// start; a byte that is no follow byte starts a character in UTF-8 even after a cut-short
// sequence; stray follow bytes are one byte each; single-byte code pages keep every position.
TEST(JNEncoding, CharStart) {
    const struct {
        const char* text;
        uint32 index;
        int32 cp;
        uint32 from;
        uint32 start;
    } cases[] = {
        {"a\xC3\xA9z", 0, 8, 0, 0},
        {"a\xC3\xA9z", 1, 8, 0, 1},
        {"a\xC3\xA9z", 2, 8, 0, 1}, // inside "\xC3\xA9"
        {"a\xC3\xA9z", 3, 8, 0, 3},
        {"a\xC3\xA9z", 4, 8, 0, 4}, // the end stays the end
        {"a\xC3\xA9z", 9, 8, 0, 4}, // past it too
        {"x\xE2\x82\xAC", 3, 8, 0, 1},
        {"x\xE2\x82\xAC", 3, -2, 0, 1}, // the framework code page is UTF-8
        // A lead byte and one follow byte, then a letter: the letter starts a character, and the
        // follow byte belongs to the lead byte.
        {"\xE2\x82"
         "a",
         2, 8, 0, 2},
        {"\xE2\x82"
         "a",
         1, 8, 0, 0},
        {"\xC3"
         "a",
         1, 8, 0, 1},
        // Follow bytes that nothing leads.
        {"ab\x80\x80", 2, 8, 0, 2},
        {"ab\x80\x80", 3, 8, 0, 3},
        {"\x80\xC3\xA9", 2, 8, 0, 1},
        // The walk starts where it is told to.
        {"\xC3\xA9\xC3\xA9", 3, 8, 2, 2},
        {"\xC3\xA9\xC3\xA9", 1, 8, 5, 1}, // a start past the index is taken as the index itself
        // Single-byte code pages, and double-byte ones found from the front.
        {"\xC3\xA9", 1, kJNCodePageLatin1, 0, 1},
        {"\xC3\xA9", 1, kJNCodePageASCII, 0, 1},
        {"\x82\xA0x", 1, 932, 0, 0},
        {"\x82\xA0x", 2, 932, 0, 2},
        {"\x82\x82\x82", 2, 932, 0, 2},
        {"", 0, 8, 0, 0},
    };
    for (const auto& c : cases) {
        const uint32 length = uint32(std::strlen(c.text));
        EXPECT_EQ(GetCharStart(c.text, length, c.index, c.cp, c.from), c.start)
            << testing::PrintToString(std::string(c.text)) << " at " << c.index << " cp " << c.cp << " from "
            << c.from;
    }
}

TEST(JNEncoding, GlyphCounts) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(GetGlyphCountFromString(text, 6, 8), 3u);
    EXPECT_EQ(LengthFromGlyphCount(text, 2, 8), 3u);
    EXPECT_EQ(LengthFromGlyphCount(text, 3, 8), 6u);
    EXPECT_EQ(GetGlyphCountFromString(text, 6, 0), 6u);
    EXPECT_EQ(GetGlyphCountFromString(text, 0, 8), 0u);
    EXPECT_EQ(GetGlyphCountFromString("\x82\xA0x\x82", 4, 932), 3u);
    EXPECT_EQ(LengthFromGlyphCount("\x82\xA0x", 2, 932), 3u);
    EXPECT_EQ(LengthFromGlyphCount(u"abc", 2, 16), 2u);
}

TEST(JNEncoding, UTF16Characters) {
    uint32 len = 10;
    EXPECT_EQ(GetUTF16Character("abcdefghij", len, 8), u'a');
    EXPECT_EQ(len, 1u);
    len = 5;
    EXPECT_EQ(GetUTF16Character("\xE2\x82\xAC!!", len, 8), 0x20AC);
    EXPECT_EQ(len, 3u);
    len = 2;
    EXPECT_EQ(GetUTF16Character("\xE2\x82", len, 8), 0);
    EXPECT_EQ(len, 0u);
    len = 0;
    EXPECT_EQ(GetUTF16Character("a", len, 8), 0);
    len = 3;
    EXPECT_EQ(GetUTF16Character("\xE9xy", len, kJNCodePageLatin1), 0xE9);
    EXPECT_EQ(len, 1u);
    const std::u16string units = u"\u20acz";
    len = 2;
    EXPECT_EQ(GetUTF16Character(units.data(), len, 16), 0x20AC);
    EXPECT_EQ(len, 1u);

    const char* text = "x\xC3\xA9";
    len = 3;
    EXPECT_EQ(GetPreviousUTF16Character(text + 3, len, 8), 0xE9);
    EXPECT_EQ(len, 2u);
    len = 1;
    EXPECT_EQ(GetPreviousUTF16Character(text + 1, len, 8), u'x');
    EXPECT_EQ(len, 1u);
    len = 2;
    EXPECT_EQ(GetPreviousUTF16Character(units.data() + 2, len, 16), u'z');
    EXPECT_EQ(len, 1u);
    len = 2;
    EXPECT_EQ(GetPreviousUTF16Character(units.data() + 1, len, 16), 0x20AC);
}

TEST(JNEncoding, LeadAndFollowBytes) {
    EXPECT_TRUE(MBCSIsLeadByte('\x81', 932));
    EXPECT_TRUE(MBCSIsLeadByte('\x81', 950));
    EXPECT_FALSE(MBCSIsLeadByte('\x81', 936));
    EXPECT_FALSE(MBCSIsLeadByte('\x81', 949));
    EXPECT_TRUE(MBCSIsLeadByte('\xB0', 949));
    EXPECT_FALSE(MBCSIsLeadByte('\xA0', 932));
    EXPECT_EQ(MBCSGetFollowByteCount('\xE0', 932), 1u);

    EXPECT_TRUE(IsLeadByte('\xC0', 8));
    EXPECT_TRUE(IsLeadByte('\xFD', 8));
    EXPECT_FALSE(IsLeadByte('\xFE', 8));
    EXPECT_FALSE(IsLeadByte('\x81', 0));
    EXPECT_FALSE(IsLeadByte('\x81', 16));
    EXPECT_TRUE(IsLeadByte('\x81', 932));

    const struct {
        uint8 byte;
        uint32 follow;
    } table[] = {{0x41, 0}, {0xBF, 0}, {0xC1, 0}, {0xC2, 1}, {0xDF, 1}, {0xE0, 2}, {0xEF, 2},
                 {0xF0, 3}, {0xF7, 3}, {0xF8, 4}, {0xFB, 4}, {0xFC, 5}, {0xFD, 5}, {0xFE, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(UTF8GetFollowByteCount(row.byte), row.follow) << int(row.byte);
        EXPECT_EQ(GetFollowByteCount(char(row.byte), -2), row.follow) << int(row.byte);
    }
    EXPECT_EQ(GetFollowByteCount('\xE0', 0), 0u);
    EXPECT_EQ(GetFollowByteCount('\xE0', 932), 1u);
}

// Cutting to a byte limit backs off over the continuation bytes of the sequence the limit splits,
// but never over more than a sequence can hold.
TEST(JNEncoding, CodePointsEncodeAsUTF8) {
    const struct {
        uint32 value;
        std::string bytes; // empty: no character
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, ""},
        {0xDFFF, ""},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F3D9, "\xF0\x9F\x8F\x99"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& c : cases) {
        uint8 out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        const uint32 n = UTF8EncodeCodePoint(c.value, out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), c.bytes) << std::hex << c.value;
        uint32 decoded = 0;
        if (n != 0) {
            EXPECT_EQ(UTF8DecodeSequence(out, n, &decoded), n) << std::hex << c.value;
            EXPECT_EQ(decoded, c.value);
        }
        for (uint32 i = n; i < 4; ++i)
            EXPECT_EQ(out[i], 0xAA) << "wrote past the character, " << std::hex << c.value;
    }
}

TEST(JNEncoding, CutLengthKeepsSequencesWhole) {
    const struct {
        std::string text;
        size_t limit, cut;
    } cases[] = {
        {"abc", 3, 3},                              // within the limit
        {"abc", 10, 3},                             // well within
        {"ab\xC3\xA9", 3, 2},                       // a two-byte sequence split after its lead
        {"a\xF0\x9F\x98\x80z", 4, 1},               // a four-byte sequence split before its last byte
        {"a\xF0\x9F\x98\x80z", 5, 5},               // cut just after it
        {"\xE2\x82\xAC\xE2\x82\xAC", 2, 0},         // the first character does not fit
        {std::string(10, '\x80'), 6, 6},            // no UTF-8: cut as it stands, not to nothing
        {"a" + std::string(6, '\x80') + "b", 6, 6}, // a run of six follow bytes is no sequence
        {"\xFC" + std::string(5, '\x80') + "b", 5, 0}, // five may end a sequence: backed off to its start
        // Stray follow bytes after a whole character: the character is kept.
        {"a" + std::string(5, '\x80') + "b", 5, 5},
        {"a\x80\x80", 2, 2},
        {"ab\xC3\xA9\x80\x80", 5, 5},
        {"ab\xE2\x82\xAC\x80", 4, 2}, // the character itself split: backed off to its start
        {"\x80\x80", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF8CutLength(c.text.data(), c.text.size(), c.limit), c.cut)
            << testing::PrintToString(c.text) << " to " << c.limit;

    // Text of every sequence length the decoder takes, 1 to 6 bytes, cut at every limit: what is
    // kept is whole sequences, as long as fits.
    const std::string text =
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80z";
    ASSERT_TRUE(UTF8IsStringValid(text.data(), uint32(text.size())));
    const size_t ends[] = {0, 1, 3, 6, 10, 15, 21, 22}; // where each sequence ends
    for (size_t limit = 0; limit <= text.size(); ++limit) {
        const size_t expected = *(std::upper_bound(std::begin(ends), std::end(ends), limit) - 1);
        EXPECT_EQ(UTF8CutLength(text.data(), text.size(), limit), expected) << "limit " << limit;
    }
}

TEST(JNEncoding, Validity) {
    EXPECT_TRUE(UTF8IsStringValid("a\xC3\xA9\xF0\x9F\x98\x80", 8));
    EXPECT_TRUE(UTF8IsStringValid("", 0));
    EXPECT_FALSE(UTF8IsStringValid("a\xC3", 2));
    EXPECT_FALSE(UTF8IsStringValid("\xC0\x80", 2));
    EXPECT_FALSE(UTF8IsStringValid("abcdefgh\x80", 9));
    EXPECT_TRUE(IsStringValid("abc", 3, 0));
    EXPECT_FALSE(IsStringValid("ab\x80", 3, 0));
    EXPECT_TRUE(IsStringValid("\xFF\xFF", 2, 932));
    const std::u16string ok = u"a\u20ac\ufffd";
    EXPECT_TRUE(IsStringValid(ok.data(), 3, 16));
    const char16_t withFFFE[] = {u'a', 0xFFFE};
    EXPECT_FALSE(UTF16IsStringValid(withFFFE, 2));
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_FALSE(UTF16IsStringValid(withZero, 3));
}
