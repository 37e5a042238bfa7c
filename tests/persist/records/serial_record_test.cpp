#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/records/kw_persist_db_variant_type.h"
#include "util/data/jn_variant.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

namespace {

using Bytes = std::vector<uint8>;

cJNAutoRefCount<cRamRecord> Record(Bytes bytes = {}, bool littleEndian = true) {
    return cJNAutoRefCount<cRamRecord>(new cRamRecord(std::move(bytes), littleEndian));
}

// Little-endian u32 bytes.
Bytes U32(uint32 v) {
    return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SerialRecord, ScalarFieldLayouts) {
    struct Case {
        const char* name;
        std::function<bool(cIKWPersistDBSerialRecord&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"u8", [](auto& r) { return r.SetFieldUint8(0xAB); }, {0xAB}},
        {"s8", [](auto& r) { return r.SetFieldSint8(-2); }, {0xFE}},
        {"u16", [](auto& r) { return r.SetFieldUint16(0x1234); }, {0x34, 0x12}},
        {"s16", [](auto& r) { return r.SetFieldSint16(-2); }, {0xFE, 0xFF}},
        {"u32", [](auto& r) { return r.SetFieldUint32(0x11223344); }, {0x44, 0x33, 0x22, 0x11}},
        {"s32", [](auto& r) { return r.SetFieldSint32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"u64", [](auto& r) { return r.SetFieldUint64(0x0102030405060708ull); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"s64",
         [](auto& r) { return r.SetFieldSint64(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"f32", [](auto& r) { return r.SetFieldFloat32(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"f64", [](auto& r) { return r.SetFieldFloat64(-2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
        {"key",
         [](auto& r) {
             return r.SetFieldResKey({0x6534284A, 0x10, 0xFFFFFFFF});
         },
         Cat({U32(0x6534284A), U32(0x10), U32(0xFFFFFFFF)})},
        {"u16[]",
         [](auto& r) {
             const uint16 v[] = {0x0102, 0x0304};
             return r.SetFieldUint16(v, 2);
         },
         {0x02, 0x01, 0x04, 0x03}},
        {"s32[]",
         [](auto& r) {
             const int32 v[] = {-1, 2};
             return r.SetFieldSint32(v, 2);
         },
         Cat({U32(0xFFFFFFFF), U32(2)})},
        {"f32[]",
         [](auto& r) {
             const float v[] = {1.0f, -1.0f};
             return r.SetFieldFloat32(v, 2);
         },
         {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF}},
        {"u64[]",
         [](auto& r) {
             const uint64 v[] = {1};
             return r.SetFieldUint64(v, 1);
         },
         {1, 0, 0, 0, 0, 0, 0, 0}},
        {"void", [](auto& r) { return r.SetFieldVoid("\x01\x02\x03", 3); }, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = Record();
        ASSERT_TRUE(c.write(*rec));
        EXPECT_EQ(rec->mBytes, c.bytes);
    }
}

TEST(SerialRecord, ScalarAndArrayFieldsReadBack) {
    auto rec = Record();
    const int16 s16[] = {-300, 300, 0x7FFF};
    const uint32 u32[] = {0, 0xFFFFFFFF, 0x12345678};
    const double f64[] = {3.5, -0.0, 1e300};
    const int8 s8[] = {-128, 127};
    ASSERT_TRUE(rec->SetFieldUint8(200) && rec->SetFieldSint8(-100) && rec->SetFieldUint16(65535) &&
                rec->SetFieldSint16(-32768) && rec->SetFieldUint32(0xDEADBEEF) &&
                rec->SetFieldSint32(-123456) && rec->SetFieldUint64(~0ull) &&
                rec->SetFieldSint64(-(1ll << 40)) && rec->SetFieldFloat32(0.25f) &&
                rec->SetFieldFloat64(-1.5) && rec->SetFieldSint16(s16, 3) && rec->SetFieldUint32(u32, 3) &&
                rec->SetFieldFloat64(f64, 3) && rec->SetFieldSint8(s8, 2) && rec->SetFieldResKey({1, 2, 3}));
    ASSERT_TRUE(rec->SeekAbsolute(0));

    uint8 u8;
    int8 i8;
    uint16 u16;
    int16 i16;
    uint32 u32v;
    int32 i32;
    uint64 u64;
    int64 i64;
    float f;
    double d;
    int16 s16r[3];
    uint32 u32r[3];
    double f64r[3];
    int8 s8r[2];
    cKWPersistResourceKey key;
    ASSERT_TRUE(rec->GetFieldUint8(u8) && rec->GetFieldSint8(i8) && rec->GetFieldUint16(u16) &&
                rec->GetFieldSint16(i16) && rec->GetFieldUint32(u32v) && rec->GetFieldSint32(i32) &&
                rec->GetFieldUint64(u64) && rec->GetFieldSint64(i64) && rec->GetFieldFloat32(f) &&
                rec->GetFieldFloat64(d) && rec->GetFieldSint16(s16r, 3) && rec->GetFieldUint32(u32r, 3) &&
                rec->GetFieldFloat64(f64r, 3) && rec->GetFieldSint8(s8r, 2) && rec->GetFieldResKey(key));
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i8, -100);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(i16, -32768);
    EXPECT_EQ(u32v, 0xDEADBEEFu);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(u64, ~0ull);
    EXPECT_EQ(i64, -(1ll << 40));
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(d, -1.5);
    EXPECT_EQ(std::memcmp(s16r, s16, sizeof(s16)), 0);
    EXPECT_EQ(std::memcmp(u32r, u32, sizeof(u32)), 0);
    EXPECT_EQ(std::memcmp(f64r, f64, sizeof(f64)), 0);
    EXPECT_EQ(std::memcmp(s8r, s8, sizeof(s8)), 0);
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    EXPECT_EQ(rec->GetPosition(), rec->GetSize());
}

TEST(SerialRecord, OtherByteOrderEncodesAroundTheCallersArray) {
    // Large enough for several encoding chunks; the caller's array must stay as it was.
    std::vector<uint16> values(1000);
    for (uint32 i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16>(0x0100 + i);
    const std::vector<uint16> copy = values;
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian);
        auto rec = Record({}, littleEndian);
        ASSERT_TRUE(rec->SetFieldUint16(values.data(), 1000));
        EXPECT_EQ(values, copy);
        ASSERT_EQ(rec->mBytes.size(), 2000u);
        const uint8 lo = rec->mBytes[2 * 999], hi = rec->mBytes[2 * 999 + 1];
        EXPECT_EQ(littleEndian ? lo | (hi << 8) : hi | (lo << 8), 0x0100 + 999);
        ASSERT_TRUE(rec->SeekAbsolute(0));
        std::vector<uint16> back(1000);
        ASSERT_TRUE(rec->GetFieldUint16(back.data(), 1000));
        EXPECT_EQ(back, copy);
    }
}

TEST(SerialRecord, FailedReadsAreReportedAndDoNotMove) {
    auto rec = Record({1, 2, 3});
    uint32 v = 0x55555555;
    EXPECT_FALSE(rec->GetFieldUint32(v));
    EXPECT_EQ(rec->GetPosition(), 0u);
    EXPECT_TRUE(rec->GetError());
    uint16 arr[2];
    EXPECT_FALSE(rec->GetFieldUint16(arr, 2));
    // An element count whose byte size does not fit in 32 bits is refused before any read.
    uint64 big[1];
    EXPECT_FALSE(rec->GetFieldUint64(big, 0x20000001));
    EXPECT_EQ(rec->GetPosition(), 0u);
    rec->ClearError();
    EXPECT_FALSE(rec->GetError());
}

// ---- strings -----------------------------------------------------------------------------------

TEST(SerialRecordString, WrittenLayouts) {
    auto rec = Record();
    cJNString abc("abc"), empty;
    ASSERT_TRUE(rec->SetFieldString(abc));
    ASSERT_TRUE(rec->SetFieldString(empty));
    EXPECT_EQ(rec->mBytes, (Bytes{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));
}

TEST(SerialRecordString, ReadsTable) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::string text;
        uint32 endPosition;
    };
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {"8-bit", {3, 0, 0, 0, 'a', 'b', 'c', 'z'}, true, "abc", 7},
        {"empty", {0, 0, 0, 0}, true, "", 4},
        {"embedded zero kept", {3, 0, 0, 0, 'a', 0, 'b'}, true, nul, 7},
        {"utf-16", {2, 0, 0, 0x10, 'A', 0, 'B', 0}, true, "AB", 8},
        {"utf-16 non-ascii", {1, 0, 0, 0x10, 0xE9, 0x00}, true, "\xC3\xA9", 6},
        // A character past U+FFFF is one surrogate pair and one 4-byte UTF-8 sequence; a surrogate
        // without its partner is no character and reads as U+FFFD.
        {"utf-16 surrogate pair",
         {3, 0, 0, 0x10, 0x3D, 0xD8, 0x00, 0xDE, '!', 0},
         true,
         "\xF0\x9F\x98\x80!",
         10},
        {"utf-16 lone surrogates",
         {3, 0, 0, 0x10, 0x00, 0xDE, 'a', 0, 0x3D, 0xD8},
         true,
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD",
         10},
        // 11 bytes of bare text whose fourth byte is printable: no header, the whole record is text.
        {"bare text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, true, "hello world", 11},
        {"short bare text", {'h', 'i'}, true, "hi", 2},
        {"length past the end", {5, 0, 0, 0, 'a', 'b'}, false, "unchanged", 4},
        {"utf-16 past the end", {2, 0, 0, 0x10, 'A', 0, 'B'}, false, "unchanged", 4},
        {"at the end", {}, false, "unchanged", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = Record(c.bytes);
        cJNString text("unchanged");
        EXPECT_EQ(rec->GetFieldString(text), c.ok);
        EXPECT_EQ(std::string(text.Data(), text.Strlen()), c.text);
        EXPECT_EQ(rec->GetPosition(), c.endPosition);
        EXPECT_EQ(rec->GetError(), !c.ok);
    }
}

// A C string read takes at most `size` bytes and a zero after them (the buffer holds size + 1),
// steps over the rest of the field, and leaves an empty string where no field can be read.
TEST(SerialRecordString, CStringReadsStopAtTheBufferSize) {
    auto rec = Record(Cat({U32(25), Bytes(25, 'x'), U32(2), Bytes{'o', 'k'}}));
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_TRUE(rec->GetJNCharStr(buffer, 10));
    EXPECT_EQ(std::string(buffer), std::string(10, 'x'));
    EXPECT_EQ(buffer[11], '#');
    ASSERT_TRUE(rec->GetJNCharStr(buffer, 10));
    EXPECT_STREQ(buffer, "ok");
    std::memset(buffer, '#', sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    EXPECT_FALSE(rec->GetJNCharStr(buffer, 10));
    EXPECT_STREQ(buffer, "");
}

TEST(SerialRecordString, LengthLimitOnReading) {
    // 200,000 is accepted, 200,001 refused before anything is read; a hostile 24-bit length in a
    // short record is refused without allocating.
    for (uint32 length : {200000u, 200001u}) {
        SCOPED_TRACE(length);
        auto rec = Record(Cat({U32(length), Bytes(length, 'x')}));
        cJNString text("unchanged");
        const bool ok = rec->GetFieldString(text);
        EXPECT_EQ(ok, length == 200000u);
        EXPECT_EQ(text.Strlen(), ok ? length : 9u);
    }
    auto hostile = Record(Cat({U32(0x0000FFFF | (0x10u << 24)), Bytes(16, 'x')}));
    cJNString text;
    EXPECT_FALSE(hostile->GetFieldString(text));
    EXPECT_EQ(hostile->GetPosition(), 4u);
}

TEST(SerialRecordString, LongStringsWriteButDoNotReadBack) {
    auto rec = Record();
    cJNString longText;
    longText.FromChar(std::string(200001, 'q').c_str());
    ASSERT_TRUE(rec->SetFieldString(longText));
    EXPECT_EQ(rec->mBytes.size(), 4u + 200001u);
    ASSERT_TRUE(rec->SeekAbsolute(0));
    cJNString back;
    EXPECT_FALSE(rec->GetFieldString(back));

    // A length the 24-bit header cannot hold is refused instead of spilling into the mark.
    auto big = Record();
    cJNString huge;
    huge.FromChar(std::string(0x1000000, 'z').c_str());
    EXPECT_FALSE(big->SetFieldString(huge));
    EXPECT_TRUE(big->mBytes.empty());
}

// ---- variants ----------------------------------------------------------------------------------

TEST(SerialRecordVariant, WrittenLayouts) {
    struct Case {
        const char* name;
        std::function<void(cJNVariant&)> set;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", [](cJNVariant&) {}, U32(0)},
        {"sint32 -2", [](cJNVariant& v) { v.SetValSint32(-2); }, {7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"bool true", [](cJNVariant& v) { v.SetValBool(true); }, {0x0B, 0, 0, 0, 1}},
        {"uint8", [](cJNVariant& v) { v.SetValUint8(9); }, {1, 0, 0, 0, 9}},
        {"sint8", [](cJNVariant& v) { v.SetValSint8(-1); }, {5, 0, 0, 0, 0xFF}},
        {"uint16", [](cJNVariant& v) { v.SetValUint16(0x0102); }, {2, 0, 0, 0, 2, 1}},
        {"sint16", [](cJNVariant& v) { v.SetValSint16(-2); }, {6, 0, 0, 0, 0xFE, 0xFF}},
        {"uint32", [](cJNVariant& v) { v.SetValUint32(0x01020304); }, {3, 0, 0, 0, 4, 3, 2, 1}},
        {"uint64", [](cJNVariant& v) { v.SetValUint64(1); }, {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"sint64", [](cJNVariant& v) { v.SetValSint64(-1); }, Cat({U32(8), Bytes(8, 0xFF)})},
        {"float32", [](cJNVariant& v) { v.SetValFloat32(1.0f); }, {9, 0, 0, 0, 0, 0, 0x80, 0x3F}},
        {"float64", [](cJNVariant& v) { v.SetValFloat64(2.0); }, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        {"jnchar", [](cJNVariant& v) { v.SetValJNChar('q'); }, {12, 0, 0, 0, 'q'}},
        {"char", [](cJNVariant& v) { v.SetValChar('c'); }, {17, 0, 0, 0, 'c'}},
        {"unicode char", [](cJNVariant& v) { v.SetValJNUnicodeChar(u'\x263A'); }, {16, 0, 0, 0, 0x3A, 0x26}},
        {"text ab", [](cJNVariant& v) { v.RefJNChar("ab", 2); }, {0x0C, 0x80, 0, 0, 2, 0, 0, 0, 'a', 'b'}},
        {"uint16 array",
         [](cJNVariant& v) {
             const uint16 a[] = {1, 0x0203};
             v.RefUint16(a, 2);
         },
         {0x02, 0x80, 0, 0, 2, 0, 0, 0, 1, 0, 3, 2}},
        {"bool array",
         [](cJNVariant& v) {
             const bool a[] = {true, false, true};
             v.RefBool(a, 3);
         },
         {0x0B, 0x80, 0, 0, 3, 0, 0, 0, 1, 0, 1}},
        {"byte block",
         [](cJNVariant& v) { v.RefVoid("xyz", 3); },
         {0, 0x80, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'}},
        {"unicode array",
         [](cJNVariant& v) {
             const char16_t a[] = {u'A', u'\x20AC'};
             v.RefJNUnicodeChar(a, 2);
         },
         {0x10, 0x80, 0, 0, 2, 0, 0, 0, 'A', 0, 0xAC, 0x20}},
        {"char array", [](cJNVariant& v) { v.RefChar("hi", 2); }, {0x11, 0x80, 0, 0, 2, 0, 0, 0, 'h', 'i'}},
        {"empty uint32 array", [](cJNVariant& v) { v.RefUint32(nullptr, 0); }, {3, 0x80, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cJNVariant v;
        c.set(v);
        auto rec = Record();
        ASSERT_TRUE(rec->SetFieldVariant(&v));
        EXPECT_EQ(rec->mBytes, c.bytes);

        // And it reads back as the same type and value.
        ASSERT_TRUE(rec->SeekAbsolute(0));
        cIKWVariant* back = nullptr;
        ASSERT_TRUE(rec->GetFieldVariant(&back));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetType(), v.GetType());
        EXPECT_EQ(back->GetCount(), v.GetCount());
        auto again = Record();
        ASSERT_TRUE(again->SetFieldVariant(back));
        EXPECT_EQ(again->mBytes, c.bytes);
        back->Release();
        EXPECT_EQ(rec->GetPosition(), rec->GetSize());
    }
}

TEST(SerialRecordVariant, NumericArraysRoundTrip) {
    const int64 s64[] = {-1, 1ll << 62, 0};
    const float f32[] = {0.5f, -8.0f};
    cJNVariant a, b;
    a.RefSint64(s64, 3);
    b.RefFloat32(f32, 2);
    auto rec = Record();
    ASSERT_TRUE(rec->SetFieldVariant(&a) && rec->SetFieldVariant(&b));
    ASSERT_TRUE(rec->SeekAbsolute(0));
    cIKWVariant* x = nullptr;
    cIKWVariant* y = nullptr;
    ASSERT_TRUE(rec->GetFieldVariant(&x) && rec->GetFieldVariant(&y));
    ASSERT_EQ(x->GetCount(), 3u);
    ASSERT_NE(x->RefSint64(), nullptr);
    EXPECT_EQ(std::memcmp(x->RefSint64(), s64, sizeof(s64)), 0);
    ASSERT_EQ(y->GetCount(), 2u);
    ASSERT_NE(y->RefFloat32(), nullptr);
    EXPECT_EQ(std::memcmp(y->RefFloat32(), f32, sizeof(f32)), 0);
    x->Release();
    y->Release();
}

// A bool array longer than the reader's chunk and an empty text read back as written.
TEST(SerialRecordVariant, LongBoolArraysAndEmptyTextsRoundTrip) {
    bool flags[600];
    for (uint32 i = 0; i < 600; ++i)
        flags[i] = i % 3 == 0;
    cJNVariant many, empty;
    many.RefBool(flags, 600);
    empty.RefJNChar("", 0);
    auto rec = Record();
    ASSERT_TRUE(rec->SetFieldVariant(&many));
    ASSERT_TRUE(rec->SetFieldVariant(&empty));
    ASSERT_TRUE(rec->SeekAbsolute(0));
    cIKWVariant* x = nullptr;
    ASSERT_TRUE(rec->GetFieldVariant(&x));
    ASSERT_EQ(x->GetCount(), 600u);
    ASSERT_NE(x->RefBool(), nullptr);
    EXPECT_TRUE(std::equal(flags, flags + 600, x->RefBool()));
    x->Release();
    cIKWVariant* y = nullptr;
    ASSERT_TRUE(rec->GetFieldVariant(&y));
    EXPECT_EQ(y->GetCount(), 0u);
    EXPECT_EQ(rec->GetPosition(), rec->mBytes.size());
    y->Release();
}

TEST(SerialRecordVariant, ValuesWithoutStoredFormAreRefused) {
    // An object writes the code 13 and fails; a pointer writes 18 and fails; nothing else follows.
    cJNVariant object;
    cJNVariant* inner = new cJNVariant();
    object.SetValUnknown(inner);
    auto rec = Record();
    EXPECT_FALSE(rec->SetFieldVariant(&object));
    EXPECT_EQ(rec->mBytes, U32(13));

    int dummy = 0;
    cJNVariant pointer;
    pointer.SetValVoidPtr(&dummy);
    auto rec2 = Record();
    EXPECT_FALSE(rec2->SetFieldVariant(&pointer));
    EXPECT_EQ(rec2->mBytes, U32(18)); // the code only: no address reaches the record
}

TEST(SerialRecordVariant, RefusedReadsMakeNoVariant) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"at the end", {}},
        {"code cut short", {7, 0}},
        {"object code", U32(13)},
        {"pointer code", U32(18)},
        {"codes 14, 15, 19", U32(14)},
        {"unknown array code", U32(0x800D)},
        {"top bit code", U32(0x80000003)},
        {"value cut short", {7, 0, 0, 0, 1, 2}},
        {"hostile u32 array count", Cat({U32(0x8003), U32(0x40000000), U32(1)})},
        {"hostile u64 array count", Cat({U32(0x8004), U32(0xFFFFFFFF)})},
        {"hostile byte block count", Cat({U32(0x8000), U32(100), Bytes(99, 0)})},
        {"hostile bool array count", Cat({U32(0x800B), U32(5), Bytes(4, 1)})},
        {"hostile unicode count", Cat({U32(0x8010), U32(3), Bytes(5, 0)})},
        {"text longer than the record", Cat({U32(0x800C), U32(10), Bytes(3, 'a')})},
        {"array count cut short", Cat({U32(0x8001), Bytes(2, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = Record(c.bytes);
        cIKWVariant* out = reinterpret_cast<cIKWVariant*>(uintptr_t(0x1234));
        EXPECT_FALSE(rec->GetFieldVariant(&out));
        EXPECT_EQ(out, reinterpret_cast<cIKWVariant*>(uintptr_t(0x1234)));
        EXPECT_TRUE(rec->GetError());
    }
}

TEST(SerialRecordVariant, BoolArrayBytesNormalise) {
    auto rec = Record(Cat({U32(0x800B), U32(3), Bytes{0, 7, 1}}));
    cIKWVariant* out = nullptr;
    ASSERT_TRUE(rec->GetFieldVariant(&out));
    ASSERT_EQ(out->GetCount(), 3u);
    EXPECT_FALSE(out->RefBool()[0]);
    EXPECT_TRUE(out->RefBool()[1]);
    EXPECT_TRUE(out->RefBool()[2]);
    out->Release();
}

TEST(SerialRecordVariant, ScalarReadsKeepTheirType) {
    auto rec = Record(Cat({U32(17), Bytes{'c'}, U32(11), Bytes{2}, U32(3), U32(77)}));
    cIKWVariant* v = nullptr;
    ASSERT_TRUE(rec->GetFieldVariant(&v));
    EXPECT_EQ(v->GetType(), tagJNVariant::Char);
    EXPECT_EQ(v->GetValChar(), 'c');
    v->Release();
    ASSERT_TRUE(rec->GetFieldVariant(&v));
    EXPECT_EQ(v->GetType(), tagJNVariant::Bool);
    EXPECT_TRUE(v->GetValBool());
    v->Release();
    ASSERT_TRUE(rec->GetFieldVariant(&v));
    EXPECT_EQ(v->GetType(), tagJNVariant::Uint32);
    EXPECT_EQ(v->GetValUint32(), 77u);
    v->Release();
}

// ---- stream faces ------------------------------------------------------------------------------

class cPoint : public cJNUnknown, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool Write(cIKWOStream& s) const override { return s.SetSint32(x) && s.SetKWStr(name); }
    bool Read(cIKWIStream& s) override { return s.GetSint32(x) && s.GetKWStr(name); }
    uint32 GetKWCLSID() const override { return 0x1234; }
    int32 x = 0;
    cJNString name;
};

TEST(SerialRecordStream, FacesWriteTheFieldLayout) {
    auto rec = Record();
    cIKWOStream* out = nullptr;
    ASSERT_TRUE(rec->QueryInterface(kIKWOStreamIID, reinterpret_cast<void**>(&out)));
    cPoint p;
    p.x = -2;
    p.name.FromChar("ab");
    ASSERT_TRUE(out->SetUint32(0x11223344) && out->SetKWSerializable(p) && out->SetJNCharStr("c"));
    EXPECT_FALSE(out->GetError());
    out->Release();
    EXPECT_EQ(rec->mBytes,
              Cat({U32(0x11223344), U32(0xFFFFFFFE), U32(2), Bytes{'a', 'b'}, U32(1), Bytes{'c'}}));

    ASSERT_TRUE(rec->SeekAbsolute(0));
    cIKWIStream* in = nullptr;
    ASSERT_TRUE(rec->QueryInterface(kIKWIStreamIID, reinterpret_cast<void**>(&in)));
    uint32 v = 0;
    cPoint q;
    char c[4];
    ASSERT_TRUE(in->GetUint32(v) && in->GetKWSerializable(q) && in->GetJNCharStr(c, 3));
    EXPECT_EQ(v, 0x11223344u);
    EXPECT_EQ(q.x, -2);
    EXPECT_STREQ(q.name.ToChar(), "ab");
    EXPECT_STREQ(c, "c");
    EXPECT_FALSE(in->GetError());
    // Reading past the end is an error the stream keeps reporting.
    EXPECT_FALSE(in->GetUint32(v));
    EXPECT_TRUE(in->GetError());
    in->Release();
}

TEST(SerialRecordStream, CountsAreCheckedAgainstTheRecord) {
    auto rec = Record(Bytes(10, 0));
    cIKWIStream* in = nullptr;
    ASSERT_TRUE(rec->QueryInterface(kIKWIStreamIID, reinterpret_cast<void**>(&in)));
    EXPECT_EQ(in->GetAvailable(), 10u);
    EXPECT_TRUE(in->CheckCount(5, 2));
    EXPECT_FALSE(in->CheckCount(3, 4));
    EXPECT_TRUE(in->GetError());
    rec->ClearError();
    EXPECT_TRUE(in->Skip(4));
    EXPECT_FALSE(in->Skip(7));
    EXPECT_EQ(rec->GetPosition(), 4u);
    in->Release();
}

TEST(SerialRecordStream, WriteFailuresAreReported) {
    auto rec = Record();
    rec->mReadOnly = true;
    EXPECT_FALSE(rec->SetFieldUint32(1));
    EXPECT_TRUE(rec->GetError());
}

TEST(SerialRecord, AnswersItsInterfaces) {
    auto rec = Record();
    const uint32 ids[] = {kIKWPersistDBSerialRecordIID, kIKWOStreamIID, kIKWIStreamIID,
                          kIKWPersistDBRecordIID, kIKWUnknownIID};
    for (uint32 id : ids) {
        void* face = nullptr;
        ASSERT_TRUE(rec->QueryInterface(id, &face)) << std::hex << id;
        static_cast<cIKWUnknown*>(face)->Release();
    }
    void* none = nullptr;
    EXPECT_FALSE(rec->QueryInterface(0x12345678, &none));
    // All faces share one count: the holder's reference is all that is left.
    EXPECT_EQ(rec->AddRef(), 2u);
    rec->Release();
    EXPECT_EQ(rec->AsIKWPersistDBRecord(), static_cast<cIKWPersistDBRecord*>(rec.get()));
}

} // namespace
