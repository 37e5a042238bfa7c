#include "util/io/jn_text_ostream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "util/text/jn_string.h"

namespace {

// Records every text the stream puts out; the write numbered `failAt` (from 0) and all after it fail.
class cRecordingTextStream : public cJNTextOStream {
public:
    bool SetJNCharStr(const char* text) override {
        if (texts.size() >= failAt)
            return false;
        texts.emplace_back(text);
        return true;
    }
    bool Flush() override { return true; }

    std::string All() const {
        std::string all;
        for (const auto& t : texts)
            all += t;
        return all;
    }

    std::vector<std::string> texts;
    size_t failAt = std::numeric_limits<size_t>::max();
};

template <typename T> std::string Printf(const char* format, T value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

TEST(TextOStream, IntegersAsDecimalTextOneWriteEach) {
    cRecordingTextStream s;
    EXPECT_TRUE(s.SetSint8(-128));
    EXPECT_TRUE(s.SetUint8(200));
    EXPECT_TRUE(s.SetSint16(-32768));
    EXPECT_TRUE(s.SetUint16(65535));
    EXPECT_TRUE(s.SetSint32(std::numeric_limits<int32>::min()));
    EXPECT_TRUE(s.SetUint32(std::numeric_limits<uint32>::max()));
    EXPECT_TRUE(s.SetSint64(std::numeric_limits<int64>::min()));
    EXPECT_TRUE(s.SetUint64(std::numeric_limits<uint64>::max()));
    EXPECT_TRUE(s.SetSint32(0));
    const std::vector<std::string> expected = {"-128",
                                               "200",
                                               "-32768",
                                               "65535",
                                               "-2147483648",
                                               "4294967295",
                                               "-9223372036854775808",
                                               "18446744073709551615",
                                               "0"};
    EXPECT_EQ(s.texts, expected) << "no separators: one text per value";

    // The named formats print the same text.
    EXPECT_EQ(Printf(cJNTextOStream::kSignedDecimalIntegerFormat, -2147483647 - 1), expected[4]);
    EXPECT_EQ(Printf(cJNTextOStream::kUnsignedDecimalIntegerFormat, 4294967295u), expected[5]);
    EXPECT_EQ(Printf(cJNTextOStream::kSignedLongDecimalIntegerFormat, std::numeric_limits<long long>::min()),
              expected[6]);
    EXPECT_EQ(Printf(cJNTextOStream::kUnsignedLongDecimalIntegerFormat,
                     std::numeric_limits<unsigned long long>::max()),
              expected[7]);
}

TEST(TextOStream, FloatsInTheFloatFormatAndDoublesAtFullRange) {
    struct Case {
        float value;
        const char* text;
    } floats[] = {
        {0.5f, "0.5"},
        {1e-5f, "1e-05"},
        {100000.0f, "100000"},
        {1e6f, "1e+06"},
        {1.0f / 3.0f, "0.333333"},
        {-2.25f, "-2.25"},
        {0.0f, "0"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const Case& c : floats) {
        cRecordingTextStream s;
        EXPECT_TRUE(s.SetFloat32(c.value));
        EXPECT_EQ(s.All(), c.text);
        EXPECT_EQ(s.All(), Printf(cJNTextOStream::kFloatFormat, static_cast<double>(c.value)));
    }

    struct DoubleCase {
        double value;
        const char* text;
    } doubles[] = {
        {1e39, "1e+39"}, // beyond single precision: not an infinity
        {1e-300, "1e-300"},
        {0.1, "0.1"},
        {123456789.0, "1.23457e+08"},
        {-std::numeric_limits<double>::max(), "-1.79769e+308"},
    };
    for (const DoubleCase& c : doubles) {
        cRecordingTextStream s;
        EXPECT_TRUE(s.SetFloat64(c.value));
        EXPECT_EQ(s.All(), c.text);
        EXPECT_EQ(s.All(), Printf(cJNTextOStream::kFloatFormat, c.value));
    }
}

TEST(TextOStream, StringsAndFailures) {
    cRecordingTextStream s;
    EXPECT_TRUE(s.SetKWStr(cJNString("a b\n")));
    EXPECT_TRUE(s.SetKWStr(cJNString("")));
    EXPECT_EQ(s.All(), "a b\n") << "the characters alone, no count";
    EXPECT_TRUE(s.GetError()) << "a text stream without a destination counts as failed";

    s.failAt = 0;
    EXPECT_FALSE(s.SetUint32(1)) << "each value returns the result of its write";
    EXPECT_FALSE(s.SetFloat64(1.0));
    EXPECT_FALSE(s.SetKWStr(cJNString("x")));
}

TEST(TextOStream, HexDumpPutsTwentyFiveBytesOnALine) {
    std::vector<uint8> bytes(26);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8>(i * 11);
    std::string row;
    for (size_t i = 0; i < 25; ++i)
        row += Printf("%02x ", static_cast<unsigned>(bytes[i]));

    cRecordingTextStream s;
    EXPECT_TRUE(s.SetVoid(bytes.data(), 26));
    EXPECT_EQ(s.All(), "\nHEXDUMP:\n" + row + "\n" + "13 " + "\n");
    EXPECT_EQ(s.texts.size(), 1u + 26u + 1u + 1u);

    cRecordingTextStream exact;
    EXPECT_TRUE(exact.SetVoid(bytes.data(), 25));
    EXPECT_EQ(exact.All(), "\nHEXDUMP:\n" + row + "\n\n") << "a full last line ends with an empty one";

    cRecordingTextStream empty;
    EXPECT_TRUE(empty.SetVoid(nullptr, 0));
    EXPECT_EQ(empty.All(), "\nHEXDUMP:\n\n");

    cRecordingTextStream failing;
    failing.failAt = 3; // the header and two bytes get through
    EXPECT_FALSE(failing.SetVoid(bytes.data(), 26));
    EXPECT_EQ(failing.All(), "\nHEXDUMP:\n00 0b ") << "the dump stops at the first failed write";
}
