#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "util/text/line_break.h"
#include "util/text/composed_char_length.h"
#include "util/text/jn_encoding.h"
#include "util/text/thai_chars.h"

namespace {

// Cuts a text into its unbreakable words, as word wrapping does.
std::vector<std::u16string> Words(const std::u16string& s) {
    const std::vector<uint16> units(s.begin(), s.end());
    std::vector<std::u16string> out;
    for (uint32 pos = 0; pos < units.size();) {
        const uint32 n = UTF16GetWord(units.data() + pos, static_cast<uint32>(units.size()) - pos);
        EXPECT_GT(n, 0u);
        if (n == 0)
            break;
        out.push_back(s.substr(pos, n));
        pos += n;
    }
    return out;
}

uint32 FirstWord(const std::u16string& s) {
    const std::vector<uint16> units(s.begin(), s.end());
    return UTF16GetWord(units.data(), static_cast<uint32>(units.size()));
}

using WordList = std::vector<std::u16string>;

} // namespace

TEST(LineBreak, BeginAndEndSets) {
    EXPECT_FALSE(UTF16IsAllowedToBeginLine('!'));
    EXPECT_FALSE(UTF16IsAllowedToBeginLine(0x3002));
    EXPECT_FALSE(UTF16IsAllowedToBeginLine(0x00B0));
    EXPECT_FALSE(UTF16IsAllowedToBeginLine(0xFFE0));
    EXPECT_FALSE(UTF16IsAllowedToBeginLine(0x30FE));
    EXPECT_TRUE(UTF16IsAllowedToBeginLine('a'));
    EXPECT_TRUE(UTF16IsAllowedToBeginLine('('));
    EXPECT_TRUE(UTF16IsAllowedToBeginLine(0x3042));
    EXPECT_TRUE(UTF16IsAllowedToBeginLine(0xFFFF));
    EXPECT_FALSE(UTF16IsAllowedToEndLine('$'));
    EXPECT_FALSE(UTF16IsAllowedToEndLine(0x300C));
    EXPECT_FALSE(UTF16IsAllowedToEndLine(0xFFE5));
    EXPECT_TRUE(UTF16IsAllowedToEndLine('a'));
    EXPECT_TRUE(UTF16IsAllowedToEndLine(0x300D));

    // The sizes of the sets, counted through the tests themselves.
    uint32 noBeginLow = 0, noBeginHigh = 0, noEndLow = 0, noEndHigh = 0;
    for (uint32 c = 0; c <= 0xFFFF; ++c) {
        const auto u = static_cast<uint16>(c);
        (c < 0x100 ? noBeginLow : noBeginHigh) += UTF16IsAllowedToBeginLine(u) ? 0 : 1;
        (c < 0x100 ? noEndLow : noEndHigh) += UTF16IsAllowedToEndLine(u) ? 0 : 1;
    }
    EXPECT_EQ(noBeginLow, 15u);
    EXPECT_EQ(noBeginHigh, 208u);
    EXPECT_EQ(noEndLow, 7u);
    EXPECT_EQ(noEndHigh, 21u);
}

TEST(LineBreak, CharacterClasses) {
    EXPECT_TRUE(IsCharWordBreaking('\t'));
    EXPECT_TRUE(IsCharWordBreaking(' '));
    EXPECT_TRUE(IsCharWordBreaking('-'));
    EXPECT_TRUE(IsCharWordBreaking(0x0000));
    EXPECT_TRUE(IsCharWordBreaking(0x0082));
    EXPECT_TRUE(IsCharWordBreaking(0x3000));
    EXPECT_TRUE(IsCharWordBreaking(0x200B));
    EXPECT_FALSE(IsCharWordBreaking('\n'));
    EXPECT_FALSE(IsCharWordBreaking('\r'));
    EXPECT_FALSE(IsCharWordBreaking('a'));
    EXPECT_FALSE(IsCharWordBreaking(0x2011)); // the non-breaking hyphen
    EXPECT_FALSE(IsCharWordBreaking(0x00A0)); // the no-break space

    for (uint16 c : {0x000A, 0x000D, 0x0085, 0x2028, 0x2029})
        EXPECT_TRUE(IsCharNewline(c)) << std::hex << c;
    EXPECT_FALSE(IsCharNewline(0x000B));
    EXPECT_FALSE(IsCharNewline(' '));

    EXPECT_TRUE(UTF16IsAsianCJKVChar(0x2E80));
    EXPECT_TRUE(UTF16IsAsianCJKVChar(0x65E5)); // 日
    EXPECT_TRUE(UTF16IsAsianCJKVChar(0xAC00)); // 가
    EXPECT_TRUE(UTF16IsAsianCJKVChar(0xE000));
    EXPECT_FALSE(UTF16IsAsianCJKVChar(0xE001));
    EXPECT_TRUE(UTF16IsAsianCJKVChar(0xFF10));
    EXPECT_FALSE(UTF16IsAsianCJKVChar(0xFF0F));
    EXPECT_FALSE(UTF16IsAsianCJKVChar(0xFFEF));
    EXPECT_FALSE(UTF16IsAsianCJKVChar(0x0E01));
}

TEST(LineBreak, FirstWord) {
    EXPECT_EQ(UTF16GetWord(nullptr, 0), 0u);
    EXPECT_EQ(FirstWord(u"hello world"), 6u);
    EXPECT_EQ(FirstWord(u"\na"), 1u);
    EXPECT_EQ(FirstWord(u"a\n"), 1u);
    EXPECT_EQ(FirstWord(u"日本語"), 1u);
    EXPECT_EQ(FirstWord(u"\u3042\u3002"), 2u); // the ideographic full stop may not begin a line
    EXPECT_EQ(FirstWord(u"(\u3042"), 2u);      // '(' may not end a line
    EXPECT_EQ(FirstWord(u"x"), 1u);
}

TEST(LineBreak, LatinWords) {
    EXPECT_EQ(Words(u"The city grows."), (WordList{u"The ", u"city ", u"grows."}));
    EXPECT_EQ(Words(u"well-known  (sic) $5"), (WordList{u"well-", u"known  ", u"(sic) ", u"$5"}));
    EXPECT_EQ(Words(u"one\r\ntwo"), (WordList{u"one", u"\r", u"\n", u"two"}));
}

TEST(LineBreak, JapaneseAndChineseText) {
    // Opening brackets stay with what follows, closing punctuation and small kana with what comes
    // before; elsewhere any two characters may be parted.
    EXPECT_EQ(Words(u"今日は「晴れ」です。"),
              (WordList{u"今", u"日", u"は", u"「晴", u"れ」", u"で", u"す。"}));
    EXPECT_EQ(Words(u"ちょっと待って！"), (WordList{u"ちょっ", u"と", u"待っ", u"て！"}));
    // The full-width parentheses may neither begin nor end a line, so they hold on to both sides.
    EXPECT_EQ(Words(u"城市，人口（万）。"), (WordList{u"城", u"市，", u"人", u"口（万）。"}));
    // Latin text inside CJK text keeps its own words; a blank after CJK is a word of its own.
    EXPECT_EQ(Words(u"Hello 世界!"), (WordList{u"Hello ", u"世", u"界!"}));
    EXPECT_EQ(Words(u"서울 시"), (WordList{u"서", u"울", u" ", u"시"}));
}

TEST(LineBreak, ThaiText) {
    // Thai has no blanks between words and no other breaking characters: a run stays one word,
    // except that MAIYAMOK (ๆ, repetition) ends a word after itself.
    EXPECT_EQ(Words(u"สวัสดีครับ"), (WordList{u"สวัสดีครับ"}));
    EXPECT_EQ(Words(u"เด็กๆเล่นกัน"), (WordList{u"เด็กๆ", u"เล่นกัน"}));
    EXPECT_EQ(Words(u"ไปๆมาๆ"), (WordList{u"ไปๆ", u"มาๆ"}));
    EXPECT_EQ(Words(u"เมือง ใหม่"), (WordList{u"เมือง ", u"ใหม่"}));
}

// Text wrapping and caret movement step through a text by these lengths, so for any text, however
// odd (marks without a base, cut UTF-8, lone surrogates, control codes), each step must move at
// least one unit and never past the end, or the caller loops forever or reads beyond the text.
TEST(LineBreak, EveryStepMovesForwardAndStaysInsideTheText) {
    const uint16 pool[] = {u'a', u' ', u'\t', u'\n', u'\r', u'(', u'!', u'$', u'-', 0x0000, 0x0082, 0x00A0,
                           0x0E01, 0x0E32, 0x0E33, 0x0E34, 0x0E38, 0x0E40, 0x0E46, 0x0E47, 0x0E48, 0x0E4C,
                           0x3000, 0x3002, 0x300C, 0x3042, 0x4E00, 0xFF01, 0xD83D, 0xDE00, 0xFFFF, 0x2014};
    std::mt19937 engine(7);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint16> text(1 + engine() % 12);
        for (uint16& unit : text)
            unit = pool[engine() % std::size(pool)];
        const uint32 count = static_cast<uint32>(text.size());
        std::string utf8;
        for (uint16 unit : text)
            utf8 += unit < 0x80 ? std::string(1, static_cast<char>(unit)) : std::string("\xE0\xB8\x81\xE0\xB9\xC3", 1 + engine() % 6);
        const uint32 bytes = static_cast<uint32>(utf8.size());
        auto where = [&] {
            std::string hex;
            for (uint16 unit : text)
                hex += std::to_string(unit) + " ";
            return hex;
        };
        for (uint32 at = 0; at < count; ++at) {
            const uint32 word = UTF16GetWord(text.data() + at, count - at);
            ASSERT_GE(word, 1u) << where() << "at " << at;
            ASSERT_LE(word, count - at) << where() << "at " << at;
            const uint32 group = UTF16ThaiCharGroupLength(text.data() + at, count - at);
            ASSERT_GE(group, 1u) << where() << "at " << at;
            ASSERT_LE(group, count - at) << where() << "at " << at;
            const uint32 next = GetComposedCharLength(text.data() + at, count - at, kJNCodePageUTF16);
            ASSERT_GE(next, 1u) << where() << "at " << at;
            ASSERT_LE(next, count - at) << where() << "at " << at;
            const uint32 back = GetPreviousComposedCharLength(text.data() + at + 1, at + 1, kJNCodePageUTF16);
            ASSERT_GE(back, 1u) << where() << "at " << at;
            ASSERT_LE(back, at + 1) << where() << "at " << at;
        }
        for (uint32 at = 0; at < bytes; ++at) {
            const uint32 next = GetComposedCharLength(utf8.data() + at, bytes - at, kJNCodePageUTF8);
            ASSERT_GE(next, 1u) << "byte " << at;
            ASSERT_LE(next, bytes - at) << "byte " << at;
            const uint32 back = GetPreviousComposedCharLength(utf8.data() + at + 1, at + 1, kJNCodePageUTF8);
            ASSERT_GE(back, 1u) << "byte " << at;
            ASSERT_LE(back, at + 1) << "byte " << at;
        }
    }
}
