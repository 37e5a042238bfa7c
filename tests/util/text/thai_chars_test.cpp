#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text/thai_chars.h"

namespace {

std::vector<uint16> Units(const std::u16string& s) {
    return std::vector<uint16>(s.begin(), s.end());
}

// Splits a text into Thai character groups, as the caret steps over it.
std::vector<std::u16string> Groups(const std::u16string& s) {
    const auto units = Units(s);
    std::vector<std::u16string> out;
    for (uint32 pos = 0; pos < units.size();) {
        const uint32 n =
            UTF16ThaiCharGroupLength(units.data() + pos, static_cast<uint32>(units.size()) - pos);
        EXPECT_GT(n, 0u);
        if (n == 0)
            break;
        out.push_back(s.substr(pos, n));
        pos += n;
    }
    return out;
}

} // namespace

TEST(ThaiChars, TypesAndDecorations) {
    const struct {
        uint16 c;
        uint32 type;
    } cases[] = {
        {0x0E00, 0},  {0x0E01, 1},  {0x0E23, 1},  {0x0E24, 5},  {0x0E25, 1},  {0x0E26, 5},  {0x0E2E, 1},
        {0x0E2F, 17}, {0x0E30, 3},  {0x0E31, 14}, {0x0E32, 3},  {0x0E33, 3},  {0x0E34, 13}, {0x0E35, 15},
        {0x0E36, 14}, {0x0E37, 15}, {0x0E38, 6},  {0x0E39, 7},  {0x0E3A, 8},  {0x0E3B, 0},  {0x0E3F, 17},
        {0x0E40, 2},  {0x0E44, 2},  {0x0E45, 4},  {0x0E46, 17}, {0x0E47, 11}, {0x0E48, 9},  {0x0E4B, 9},
        {0x0E4C, 10}, {0x0E4D, 10}, {0x0E4E, 12}, {0x0E4F, 17}, {0x0E50, 16}, {0x0E59, 16}, {0x0E5A, 17},
        {0x0E5B, 17}, {0x0E5C, 0},  {0x0E7F, 0},  {'A', 0},     {0x3042, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF16GetThaiCharType(c.c), c.type) << std::hex << c.c;

    // Over all code points: only Thai characters have a type, and the marks are exactly types 6-15.
    for (uint32 c = 0; c <= 0xFFFF; ++c) {
        const auto u = static_cast<uint16>(c);
        const uint32 t = UTF16GetThaiCharType(u);
        if (!UTF16IsThaiChar(u)) {
            ASSERT_EQ(t, 0u) << std::hex << c;
        }
        ASSERT_EQ(UTF16IsThaiDecorationChar(u), t >= 6 && t <= 15) << std::hex << c;
    }
    EXPECT_TRUE(UTF16IsThaiChar(0x0E00));
    EXPECT_TRUE(UTF16IsThaiChar(0x0E7F));
    EXPECT_FALSE(UTF16IsThaiChar(0x0DFF));
    EXPECT_FALSE(UTF16IsThaiChar(0x0E80));
}

TEST(ThaiChars, Levels) {
    const uint16 ko = 0x0E01, saraI = 0x0E34, saraE = 0x0E40, saraAa = 0x0E32, saraAm = 0x0E33;
    const uint16 maiEk = 0x0E48, saraU = 0x0E38, thanthakhat = 0x0E4C, maitaikhu = 0x0E47;
    const struct {
        uint16 c, previous, next;
        uint32 level;
    } cases[] = {
        // Tone marks: directly above a consonant, raised over an upper vowel or a following SARA AM.
        {maiEk, ko, 0, 3},
        {maiEk, saraI, 0, 2},
        {maiEk, ko, saraAm, 2},
        {maiEk, saraE, 0, 0},
        {maiEk, saraU, 0, 3},
        {maiEk, maiEk, 0, 0},
        // Below vowels only under a consonant.
        {saraU, ko, 0, 5},
        {saraU, saraAa, 0, 0},
        {0x0E3A, ko, 0, 5},
        // SARA AM after a consonant or a tone mark.
        {saraAm, ko, 0, 4},
        {saraAm, maiEk, 0, 4},
        {saraAm, saraAa, 0, 0},
        // Base-line characters.
        {'A', 0, 0, 4},
        {saraE, 'x', 0, 4},
        {0x0E50, 0, 0, 4},
        // THANTHAKHAT and MAITAIKHU.
        {thanthakhat, ko, 0, 3},
        {thanthakhat, 0x0E39, 0, 3},
        {thanthakhat, 0x0E35, 0, 2},
        {maitaikhu, saraAa, 0, 0},
        // Upper vowels and YAMAKKAN only on a consonant.
        {saraI, ko, 0, 3},
        {saraI, saraU, 0, 0},
        {0x0E4E, ko, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF16GetThaiCharLevel(c.c, c.previous, c.next), c.level)
            << std::hex << c.c << " after " << c.previous;
}

TEST(ThaiChars, GroupLengths) {
    const auto kiAm = Units(u"\u0E01\u0E34\u0E48\u0E33");
    EXPECT_EQ(UTF16ThaiCharGroupLength(kiAm.data(), 4), 4u);
    EXPECT_EQ(UTF16ThaiCharGroupLength(kiAm.data(), 3), 3u);
    EXPECT_EQ(UTF16ThaiCharGroupLength(kiAm.data(), 2), 2u);
    EXPECT_EQ(UTF16ThaiCharGroupLength(kiAm.data(), 1), 1u);
    EXPECT_EQ(UTF16ThaiCharGroupLength(kiAm.data(), 0), 0u);
    const auto kam = Units(u"\u0E01\u0E33");
    EXPECT_EQ(UTF16ThaiCharGroupLength(kam.data(), 2), 2u);
    const auto kaa = Units(u"\u0E01\u0E32");
    EXPECT_EQ(UTF16ThaiCharGroupLength(kaa.data(), 2), 1u);
    // At most two marks belong to one base.
    const auto three = Units(u"\u0E01\u0E34\u0E48\u0E4C");
    EXPECT_EQ(UTF16ThaiCharGroupLength(three.data(), 4), 3u);

    // Caret stops in real text: "น้ำใจดีมาก" (kindness is great), "กี่โมง" (what time).
    EXPECT_EQ(Groups(u"น้ำใจดีมาก"), (std::vector<std::u16string>{u"น้ำ", u"ใ", u"จ", u"ดี", u"ม", u"า", u"ก"}));
    EXPECT_EQ(Groups(u"กี่โมง"), (std::vector<std::u16string>{u"กี่", u"โ", u"ม", u"ง"}));
}
