#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "util/text/composed_char_length.h"
#include "util/text/jn_encoding.h"

TEST(ComposedCharLength, UTF16) {
    const std::u16string kiAm = u"\u0E01\u0E34\u0E48\u0E33x";
    EXPECT_EQ(GetComposedCharLength(kiAm.data(), 5, kJNCodePageUTF16), 4u);
    EXPECT_EQ(GetComposedCharLength(kiAm.data(), 2, kJNCodePageUTF16), 2u);
    EXPECT_EQ(GetComposedCharLength(kiAm.data(), 0, kJNCodePageUTF16), 0u);
    EXPECT_EQ(GetComposedCharLength(kiAm.data() + 4, 1, kJNCodePageUTF16), 1u);
    const std::u16string cjk = u"日本";
    EXPECT_EQ(GetComposedCharLength(cjk.data(), 2, kJNCodePageUTF16), 1u);

    const std::u16string kii = u"\u0E01\u0E34\u0E48";
    EXPECT_EQ(GetPreviousComposedCharLength(kii.data() + 3, 3, kJNCodePageUTF16), 3u);
    EXPECT_EQ(GetPreviousComposedCharLength(kii.data() + 3, 2, kJNCodePageUTF16), 2u); // base not available
    EXPECT_EQ(GetPreviousComposedCharLength(kii.data() + 1, 1, kJNCodePageUTF16), 1u);
    EXPECT_EQ(GetPreviousComposedCharLength(kii.data(), 0, kJNCodePageUTF16), 0u);
    const std::u16string ab = u"ab";
    EXPECT_EQ(GetPreviousComposedCharLength(ab.data() + 2, 2, kJNCodePageUTF16), 1u);
}

TEST(ComposedCharLength, UTF8) {
    const std::string kMai = "\xE0\xB8\x81\xE0\xB9\x89"; // ก้
    EXPECT_EQ(GetComposedCharLength(kMai.data(), 6, kJNCodePageUTF8), 6u);
    EXPECT_EQ(GetComposedCharLength("ab", 2, kJNCodePageUTF8), 1u);
    EXPECT_EQ(GetComposedCharLength("", 0, kJNCodePageUTF8), 0u);

    // "น้ำใจ": the first group is three characters, nine bytes; then one character at a time.
    const std::string namjai = "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3\xE0\xB9\x83\xE0\xB8\x88";
    const auto n = static_cast<uint32>(namjai.size());
    EXPECT_EQ(GetComposedCharLength(namjai.data(), n, kJNCodePageUTF8), 9u);
    EXPECT_EQ(GetComposedCharLength(namjai.data() + 9, n - 9, kJNCodePageUTF8), 3u);
    // Four-character groups are whole in UTF-8 as in UTF-16.
    const std::string kiAm = "\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB9\x88\xE0\xB8\xB3";
    EXPECT_EQ(GetComposedCharLength(kiAm.data(), 12, kJNCodePageUTF8), 12u);
    // Non-Thai and malformed text steps by plain characters.
    EXPECT_EQ(GetComposedCharLength("\xC3\xA9x", 3, kJNCodePageUTF8), 2u);
    EXPECT_EQ(GetComposedCharLength("\xE0\xB8", 2, kJNCodePageUTF8), 2u);
    EXPECT_EQ(GetComposedCharLength("\xFF", 1, kJNCodePageUTF8), 1u);

    // Backwards: the marks before the end and the base they stand on.
    const std::string kii = "\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB9\x88"; // กิ่
    EXPECT_EQ(GetPreviousComposedCharLength(kii.data() + 9, 9, kJNCodePageUTF8), 9u);
    EXPECT_EQ(GetPreviousComposedCharLength(kii.data() + 9, 6, kJNCodePageUTF8), 6u);
    EXPECT_EQ(GetPreviousComposedCharLength(namjai.data() + 9, 9, kJNCodePageUTF8), 3u); // SARA AM alone
    EXPECT_EQ(GetPreviousComposedCharLength(namjai.data() + n, n, kJNCodePageUTF8), 3u);
    const std::string xa = "xa";
    EXPECT_EQ(GetPreviousComposedCharLength(xa.data() + 2, 2, kJNCodePageUTF8), 1u);
    const std::string stray = "\x80\x80"; // follow bytes without a lead: one step, no overrun
    EXPECT_EQ(GetPreviousComposedCharLength(stray.data() + 2, 2, kJNCodePageUTF8), 2u);
}

TEST(ComposedCharLength, OtherCodePagesStepByCharacters) {
    const std::string kMai = "\xE0\xB8\x81\xE0\xB9\x89";
    // -2 and -1 are not resolved here: they step by plain characters.
    EXPECT_EQ(GetComposedCharLength(kMai.data(), 6, kJNCodePageFramework), 3u);
    EXPECT_EQ(GetPreviousComposedCharLength(kMai.data() + 6, 6, kJNCodePageFramework), 3u);
    const std::string sjis = "\x82\xA0"
                             "a"; // a double-byte character in code page 932
    EXPECT_EQ(GetComposedCharLength(sjis.data(), 3, kJNCodePageShiftJIS), 2u);
    EXPECT_EQ(GetPreviousComposedCharLength(sjis.data() + 2, 2, kJNCodePageShiftJIS), 2u);
}

TEST(ComposedCharLength, StepsThroughAnyTextReachBothEndsExactly) {
    // Thai bases, stacked marks and SARA AM in any order, other text, and UTF-8 with bytes cut out
    // or stray follow bytes put in: every step forwards and backwards is at least one unit and stays
    // inside the text. The texts lie in buffers of exactly their size.
    const uint16 pool[] = {0x0E01, 0x0E33, 0x0E34, 0x0E38, 0x0E48, 0x0E4C, 0x0E47, 0x0E31, 0x0E40,
                           0x0E46, 0x0E24, 0x0E45, 0x0E3A, 0x0E4E, 'a', ' ', 0x4E2D, 0xD800};
    std::mt19937 engine(9);
    auto walk = [](const auto* text, uint32 length, int32 cp) {
        uint32 forward = 0;
        while (forward < length) {
            const uint32 step = GetComposedCharLength(text + forward, length - forward, cp);
            ASSERT_GE(step, 1u) << "at " << forward;
            ASSERT_LE(step, length - forward) << "at " << forward;
            forward += step;
        }
        uint32 backward = length;
        while (backward > 0) {
            const uint32 step = GetPreviousComposedCharLength(text + backward, backward, cp);
            ASSERT_GE(step, 1u) << "at " << backward;
            ASSERT_LE(step, backward) << "at " << backward;
            backward -= step;
        }
    };
    for (int round = 0; round < 50000; ++round) {
        const uint32 count = engine() % 10;
        std::unique_ptr<uint16[]> units(new uint16[count]);
        std::string bytes;
        for (uint32 i = 0; i < count; ++i) {
            const uint16 c = units[i] = pool[engine() % std::size(pool)];
            if (c < 0x80) {
                bytes += char(c);
            } else {
                bytes += char(0xE0 | c >> 12);
                bytes += char(0x80 | ((c >> 6) & 0x3F));
                bytes += char(0x80 | (c & 0x3F));
            }
        }
        if (!bytes.empty() && engine() % 3 == 0)
            bytes.erase(engine() % bytes.size(), 1);
        if (engine() % 5 == 0)
            bytes.insert(bytes.empty() ? 0 : engine() % bytes.size(), 1, char(0x80 | (engine() & 0x3F)));
        std::unique_ptr<char[]> utf8(new char[bytes.size()]);
        std::memcpy(utf8.get(), bytes.data(), bytes.size());
        SCOPED_TRACE("round " + std::to_string(round));
        walk(units.get(), count, kJNCodePageUTF16);
        walk(utf8.get(), uint32(bytes.size()), kJNCodePageUTF8);
        if (HasFatalFailure())
            return;
    }
}
