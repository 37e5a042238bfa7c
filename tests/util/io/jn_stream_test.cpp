// The byte layouts of the binary streams, read and written through the base classes' own typed
// operations and through the memory streams' inline ones, in both byte orders.

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/io/jn_mem_stream.h"
#include "util/io/recording_streams.h"
#include "util/text/jn_string.h"

namespace {

using Bytes = std::vector<uint8>;

struct ValueCase {
    const char* name;
    std::function<bool(cIKWOStream&)> write;
    // Reads the value back and tells whether it came back bit for bit.
    std::function<bool(cIKWIStream&)> readsBack;
    Bytes littleEndian;
};

template <typename T>
ValueCase Value(const char* name, bool (cIKWOStream::*set)(T), bool (cIKWIStream::*get)(T&), T value,
                Bytes littleEndian) {
    return {name, [=](cIKWOStream& s) { return (s.*set)(value); },
            [=](cIKWIStream& s) {
                T read{};
                return (s.*get)(read) && std::memcmp(&read, &value, sizeof(T)) == 0;
            },
            std::move(littleEndian)};
}

std::vector<ValueCase> ValueCases() {
    using O = cIKWOStream;
    using I = cIKWIStream;
    return {
        Value<int8>("Sint8", &O::SetSint8, &I::GetSint8, -2, {0xFE}),
        Value<uint8>("Uint8", &O::SetUint8, &I::GetUint8, 0xAB, {0xAB}),
        Value<int16>("Sint16", &O::SetSint16, &I::GetSint16, -2, {0xFE, 0xFF}),
        Value<uint16>("Uint16", &O::SetUint16, &I::GetUint16, 0x1234, {0x34, 0x12}),
        Value<int32>("Sint32", &O::SetSint32, &I::GetSint32, -123456789, {0xEB, 0x32, 0xA4, 0xF8}),
        Value<uint32>("Uint32", &O::SetUint32, &I::GetUint32, 0x01020304u, {0x04, 0x03, 0x02, 0x01}),
        Value<int64>("Sint64", &O::SetSint64, &I::GetSint64, -2,
                     {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        Value<uint64>("Uint64", &O::SetUint64, &I::GetUint64, 0x0102030405060708ull,
                      {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}),
        Value<float>("Float32 1", &O::SetFloat32, &I::GetFloat32, 1.0f, {0x00, 0x00, 0x80, 0x3F}),
        Value<float>("Float32 -2.5", &O::SetFloat32, &I::GetFloat32, -2.5f, {0x00, 0x00, 0x20, 0xC0}),
        // A NaN with a payload keeps its bits: floats are never converted on the way.
        Value<float>("Float32 NaN", &O::SetFloat32, &I::GetFloat32, std::bit_cast<float>(0x7FC00001u),
                     {0x01, 0x00, 0xC0, 0x7F}),
        Value<double>("Float64 1", &O::SetFloat64, &I::GetFloat64, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}),
        Value<double>("Float64 -2.5", &O::SetFloat64, &I::GetFloat64, -2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}),
        Value<double>("Float64 0.1", &O::SetFloat64, &I::GetFloat64, 0.1,
                      {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}),
    };
}

TEST(JNStreamLayout, TypedValuesInBothOrdersThroughBaseAndMemoryStreams) {
    for (const ValueCase& c : ValueCases()) {
        for (const bool little : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (little ? " little-endian" : " big-endian"));
            const Bytes expected =
                little ? c.littleEndian : Bytes(c.littleEndian.rbegin(), c.littleEndian.rend());

            cRecordingOStream base(little);
            ASSERT_TRUE(c.write(base));
            EXPECT_EQ(base.bytes, expected);
            EXPECT_EQ(base.calls, std::vector<uint32>{static_cast<uint32>(expected.size())});

            cJNMemOStream memory(little);
            ASSERT_TRUE(c.write(memory));
            EXPECT_EQ(Bytes(memory.GetData(), memory.GetData() + memory.GetSize()), expected);

            cChunkedIStream baseIn(expected, true, little);
            EXPECT_TRUE(c.readsBack(baseIn));
            cJNMemIStream memoryIn(expected.data(), static_cast<uint32>(expected.size()), little);
            EXPECT_TRUE(c.readsBack(memoryIn));
            EXPECT_EQ(memoryIn.GetAvailable(), 0u);
        }
    }
}

TEST(JNStreamLayout, ByteOrderCanChangeBetweenValues) {
    cJNMemOStream out;
    out.SetUint16(0x0102);
    out.Init(false);
    out.SetUint16(0x0102);
    EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), (Bytes{0x02, 0x01, 0x01, 0x02}));
}

TEST(JNStreamLayout, TruncatedValueFailsAndLeavesVariableAlone) {
    const Bytes three = {1, 2, 3};
    for (const bool memory : {true, false}) {
        cJNMemIStream m(three.data(), 3);
        cChunkedIStream c(three, true);
        cIKWIStream& in = memory ? static_cast<cIKWIStream&>(m) : c;
        uint32 value = 77;
        EXPECT_FALSE(in.GetUint32(value));
        EXPECT_EQ(value, 77u);
        EXPECT_TRUE(in.GetError());
        // The error stays: even a read that would fit now fails.
        uint8 byte = 9;
        EXPECT_FALSE(in.GetUint8(byte));
        EXPECT_EQ(byte, 9);
    }
}

struct CountCase {
    uint32 value;
    Bytes encoded;
};

const CountCase kCountCases[] = {
    {0, {0x00}},
    {1, {0x01}},
    {127, {0x7F}},
    {128, {0x80, 0x01}},
    {300, {0xAC, 0x02}},
    {16383, {0xFF, 0x7F}},
    {16384, {0x80, 0x80, 0x01}},
    {2097152, {0x80, 0x80, 0x80, 0x01}},
    {268435456, {0x80, 0x80, 0x80, 0x80, 0x01}},
    {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
};

TEST(JNStreamLayout, VariableLengthCounts) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.value);
        cRecordingOStream out;
        ASSERT_TRUE(out.EncodeStringLength(c.value));
        EXPECT_EQ(out.bytes, c.encoded);
        // One byte per call.
        EXPECT_EQ(out.calls, std::vector<uint32>(c.encoded.size(), 1));

        cJNMemIStream in(c.encoded.data(), static_cast<uint32>(c.encoded.size()));
        uint32 n = 12345;
        ASSERT_TRUE(in.DecodeStringLength(n));
        EXPECT_EQ(n, c.value);
        EXPECT_EQ(in.GetAvailable(), 0u);
    }
}

TEST(JNStreamLayout, MalformedCountsReadAtMostFiveBytesAndFail) {
    const Bytes cases[] = {
        {},                                   // nothing at all
        {0x80},                               // ends inside the count
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, // a sixth count byte would follow
        {0x80, 0x80, 0x80, 0x80, 0x10},       // does not fit in 32 bits
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        cChunkedIStream in(bytes, false);
        uint32 n = 7;
        EXPECT_FALSE(in.DecodeStringLength(n));
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(in.GetError());
        EXPECT_LE(in.position, 5u);
    }
}

Bytes Counted(const std::string& text) {
    cRecordingOStream out;
    out.SetJNCharStr(text.c_str());
    return out.bytes;
}

TEST(JNStreamStrings, EmptyAndLongStrings) {
    EXPECT_EQ(Counted(""), Bytes{0x00});
    const std::string text128(128, 'x');
    Bytes expected = {0x80, 0x01};
    expected.insert(expected.end(), text128.begin(), text128.end());
    EXPECT_EQ(Counted(text128), expected);

    // The string class writes the same bytes, embedded zeros included.
    cRecordingOStream out;
    ASSERT_TRUE(out.SetKWStr(cJNString("a\0b", 3)));
    EXPECT_EQ(out.bytes, (Bytes{0x03, 'a', 0x00, 'b'}));

    const Bytes empty = {0x00};
    cJNMemIStream in(empty.data(), 1);
    char buffer[4] = "zz";
    EXPECT_TRUE(in.GetJNCharStr(buffer, 3));
    EXPECT_STREQ(buffer, "");
}

TEST(JNStreamStrings, CountWriteFailureIsReported) {
    for (const char* text : {"", "abc"}) {
        cRecordingOStream out;
        out.failWrites = true;
        EXPECT_FALSE(out.SetJNCharStr(text)) << '"' << text << '"';
        EXPECT_FALSE(out.SetKWStr(cJNString(text)));
    }
}

TEST(JNStreamStrings, ShortBufferTakesThePrefixAndSkipsTheRest) {
    Bytes bytes = Counted("abcdefghijklmnopqrstuvwxy");
    bytes.push_back(0x5A);
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    char buffer[11];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(in.GetJNCharStr(buffer, 10));
    EXPECT_STREQ(buffer, "abcdefghij");
    uint8 next = 0;
    EXPECT_TRUE(in.GetUint8(next));
    EXPECT_EQ(next, 0x5A);
}

TEST(JNStreamStrings, KWStrReadsInChunksOf255) {
    const std::string text(600, 'q');
    cChunkedIStream in(Counted(text), false);
    cJNString read("old");
    EXPECT_TRUE(in.GetKWStr(read));
    EXPECT_EQ(read.str(), text);
    // One byte of each of the two count bytes, then the chunks.
    EXPECT_EQ(in.calls, (std::vector<uint32>{1, 1, 255, 255, 90}));
}

struct HostileCase {
    const char* name;
    Bytes bytes;
};

// Counts that claim more than the stream holds, and bodies cut short.
std::vector<HostileCase> HostileCases() {
    Bytes truncated = Counted("hello world");
    truncated.resize(6);
    return {
        {"no count", {}},
        {"count cut short", {0x80}},
        {"body cut short", truncated},
        {"4 GiB claimed", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c'}},
        {"count longer than 5 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}},
    };
}

TEST(JNStreamStrings, HostileCountsFailWithoutReadingOrAllocating) {
    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        {
            cJNMemIStream in(c.bytes.data(), static_cast<uint32>(c.bytes.size()));
            cJNString text("previous");
            EXPECT_FALSE(in.GetKWStr(text));
            EXPECT_TRUE(in.GetError());
            EXPECT_EQ(text.Strlen(), 0u);
        }
        {
            cJNMemIStream in(c.bytes.data(), static_cast<uint32>(c.bytes.size()));
            char buffer[64];
            std::memset(buffer, '#', sizeof buffer);
            EXPECT_FALSE(in.GetJNCharStr(buffer, 63));
            EXPECT_TRUE(in.GetError());
            EXPECT_STREQ(buffer, "");
        }
        {
            // A stream that cannot tell its length delivers what it has, then fails; the string
            // grows only by what was actually delivered.
            cChunkedIStream in(c.bytes, false);
            cJNString text("previous");
            EXPECT_FALSE(in.GetKWStr(text));
            EXPECT_TRUE(in.GetError());
            EXPECT_LE(text.Strlen(), c.bytes.size());
        }
    }
}

TEST(JNStreamCounts, CheckCountAgainstWhatIsLeft) {
    const Bytes eight(8, 0);
    cJNMemIStream in(eight.data(), 8);
    EXPECT_TRUE(in.CheckCount(2, 4));
    EXPECT_TRUE(in.CheckCount(0, 8));
    EXPECT_FALSE(in.GetError());
    // 0x80000000 × 8 overflows 32 bits and must still be refused.
    EXPECT_FALSE(in.CheckCount(0x80000000u, 8));
    EXPECT_TRUE(in.GetError());

    cJNMemIStream again(eight.data(), 8);
    EXPECT_FALSE(again.CheckCount(3, 4));
    EXPECT_TRUE(again.GetError());
    uint8 byte;
    EXPECT_FALSE(again.GetUint8(byte));

    cChunkedIStream unknown(eight, false);
    EXPECT_TRUE(unknown.CheckCount(1000, 4));
}

class cPairSerializable : public cJNUnknown, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool Write(cIKWOStream& s) const override { return s.SetUint16(number) && s.SetKWStr(name); }
    bool Read(cIKWIStream& s) override { return s.GetUint16(number) && s.GetKWStr(name); }
    uint32 GetKWCLSID() const override { return 0x1234; }

    uint16 number = 0;
    cJNString name;
};

TEST(JNStreamSerializable, StreamAddsNothingAroundTheObject) {
    cPairSerializable object;
    object.number = 0x0102;
    object.name = "ab";
    cJNMemOStream out;
    ASSERT_TRUE(out.SetKWSerializable(object));
    ASSERT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), (Bytes{0x02, 0x01, 0x02, 'a', 'b'}));

    cPairSerializable copy;
    cJNMemIStream in(out.GetData(), out.GetSize());
    ASSERT_TRUE(in.GetKWSerializable(copy));
    EXPECT_EQ(copy.number, 0x0102);
    EXPECT_EQ(copy.name.str(), "ab");
}

} // namespace
