// The code-page conversion the font system decodes text through: a known code page converts, a
// character cut by the end of the input is told from bytes that do not convert, and an unknown
// character set yields no converter (the decoder then falls back to ASCII) instead of a handle that
// would fail later.
#include "os/charset_converter.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(CharsetConverter, ConvertsTellsCutInputAndRefusesUnknownSets) {
    EXPECT_EQ(platform::OpenCharsetConverter("UTF-16LE", "NO-SUCH-CHARSET"), nullptr);
    platform::CloseCharsetConverter(nullptr); // nothing to let go of

    void* latin = platform::OpenCharsetConverter("UTF-16LE", "CP1252");
    ASSERT_NE(latin, nullptr);
    char in[] = "\xE9\x80"; // e acute, the euro sign
    char* at = in;
    size_t inLeft = 2;
    unsigned char out[8] = {};
    char* outAt = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    ASSERT_TRUE(platform::ConvertCharset(latin, &at, &inLeft, &outAt, &outLeft));
    EXPECT_EQ(inLeft, 0u);
    EXPECT_EQ(sizeof out - outLeft, 4u);
    EXPECT_EQ(out[0] | out[1] << 8, 0x00E9);
    EXPECT_EQ(out[2] | out[3] << 8, 0x20AC);
    platform::CloseCharsetConverter(latin);

    void* japanese = platform::OpenCharsetConverter("UTF-16LE", "CP932");
    ASSERT_NE(japanese, nullptr);
    char lead[] = "\x82"; // the first byte of a two-byte character
    at = lead;
    inLeft = 1;
    outAt = reinterpret_cast<char*>(out);
    outLeft = sizeof out;
    errno = 0;
    EXPECT_FALSE(platform::ConvertCharset(japanese, &at, &inLeft, &outAt, &outLeft));
    EXPECT_EQ(errno, EINVAL) << "cut by the end of the input";
    platform::ResetCharsetConverter(japanese);
    char whole[] = "\x82\xA0"; // hiragana a
    at = whole;
    inLeft = 2;
    outAt = reinterpret_cast<char*>(out);
    outLeft = sizeof out;
    ASSERT_TRUE(platform::ConvertCharset(japanese, &at, &inLeft, &outAt, &outLeft));
    platform::FlushCharsetConverter(japanese, &outAt, &outLeft);
    EXPECT_EQ(sizeof out - outLeft, 2u);
    EXPECT_EQ(out[0] | out[1] << 8, 0x3042);
    platform::CloseCharsetConverter(japanese);
}

} // namespace
