#include <gtest/gtest.h>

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
