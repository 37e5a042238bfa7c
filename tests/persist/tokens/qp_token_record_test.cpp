#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_base.h"
#include "persist/tokens/qp_token_record.h"
#include "persist/tokens/qp_token_resource_factory.h"
#include "persist/tokens/qp_token_serial_record_io_text.h"
#include "scoped_locale.h"

namespace {

using Bytes = std::vector<uint8>;

const cKWPersistTokenDef kSpeed(16, kQPTokenTypeUint32, 2);

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Writes a record through `fill` in the given form and returns its bytes.
template <typename F> Bytes Write(bool text, F&& fill, bool* written = nullptr) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    cJNAutoRefCount<cQPTokenRecord> tokens(new cQPTokenRecord);
    EXPECT_TRUE(text ? tokens->InitWriteText(*record) : tokens->InitWriteBinary(*record));
    fill(*tokens);
    bool ok = tokens->Shutdown();
    if (written)
        *written = ok;
    return record->mBytes;
}

// A token record read from the bytes; null when the read fails.
cJNAutoRefCount<cQPTokenRecord> Read(const Bytes& bytes) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    cJNAutoRefCount<cQPTokenRecord> tokens(new cQPTokenRecord);
    if (!tokens->InitRead(*record))
        return nullptr;
    return tokens;
}

void SetName(cIKWPersistTokenRecord& r, const cKWPersistTokenDef& def, const char* name) {
    cJNString text(name);
    EXPECT_TRUE(r.SetTokenString(def, text));
}

} // namespace

TEST(TokenRecord, TheTextFormHasTheExactBytes) {
    Bytes bytes = Write(true, [](cQPTokenRecord& r) {
        EXPECT_TRUE(r.SetFieldUint32(kSpeed, 7, 0));
        EXPECT_TRUE(r.SetFieldUint32(kSpeed, 9, 1));
        SetName(r, kSpeed, "Speed");
    });
    EXPECT_EQ(bytes, Text("1TKT\r\nSpeed[ 16, 3, 2 ]= 7, 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, "));
    Bytes binary = Write(false, [](cQPTokenRecord& r) { r.SetFieldUint32(kSpeed, 7, 0); });
    EXPECT_EQ(binary, (Bytes{'1', 'B', 'K', 'T', 16, 0, 0, 0, 3, 0, 2, 0, 7, 0, 0, 0,
                             0,   0,   0,   0,   1,  0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(TokenRecord, EveryTypeRoundTripsInBothForms) {
    const cKWPersistTokenDef u8(10, kQPTokenTypeUint8, 2), u16(11, kQPTokenTypeUint16, 1),
        s32(13, kQPTokenTypeSint32, 1), f32(14, kQPTokenTypeFloat32, 1), s64(15, kQPTokenTypeSint64, 1),
        str(17, kQPTokenTypeString, 2), key(18, kQPTokenTypeResKey, 1),
        big(0x80000001, kQPTokenTypeUint32, 1);
    const cKWPersistResourceKey k(0x6534284A, 0xE7E2C2DB, 0xE9590E52);
    auto fill = [&](cQPTokenRecord& r) {
        r.SetFieldUint8(u8, 200, 0);
        r.SetFieldSint8(u8, -3, 1);
        r.SetFieldUint16(u16, 65000, 0);
        r.SetFieldSint32(s32, -123456, 0);
        r.SetFieldFloat32(f32, 0.25f, 0);
        r.SetFieldSint64(s64, -5000000000LL, 0);
        r.SetFieldString(str, cJNString("Elm street"), 0);
        r.SetFieldString(str, cJNString(""), 1);
        r.SetFieldResKey(key, k, 0);
        r.SetFieldUint32(big, 42, 0);
        r.SetFieldUint32(kSpeed, 0xFFFFFFFF, 1);
    };
    for (bool text : {true, false}) {
        bool written = false;
        auto r = Read(Write(text, fill, &written));
        ASSERT_TRUE(written);
        ASSERT_NE(r, nullptr) << text;
        EXPECT_EQ(r->IsRecordFormatText(), text);
        EXPECT_EQ(r->GetCookie(), text ? kQPTokenRecordTextV1Cookie : kQPTokenRecordBinaryV1Cookie);
        uint8 b = 0;
        int8 sb = 0;
        uint16 w = 0;
        int32 i = 0;
        float f = 0;
        int64 l = 0;
        uint32 u = 0;
        cJNString s("x");
        cKWPersistResourceKey rk;
        EXPECT_TRUE(r->GetFieldUint8(u8, b, 0));
        EXPECT_EQ(b, 200);
        EXPECT_TRUE(r->GetFieldSint8(u8, sb, 1));
        EXPECT_EQ(sb, -3);
        EXPECT_TRUE(r->GetFieldUint16(u16, w, 0));
        EXPECT_EQ(w, 65000);
        EXPECT_TRUE(r->GetFieldSint32(s32, i, 0));
        EXPECT_EQ(i, -123456);
        EXPECT_TRUE(r->GetFieldFloat32(f32, f, 0));
        EXPECT_EQ(f, 0.25f);
        EXPECT_TRUE(r->GetFieldSint64(s64, l, 0));
        EXPECT_EQ(l, -5000000000LL);
        EXPECT_TRUE(r->GetFieldString(str, s, 0));
        EXPECT_EQ(s.str(), "Elm street");
        EXPECT_TRUE(r->GetFieldString(str, s, 1));
        EXPECT_EQ(s.str(), "");
        EXPECT_TRUE(r->GetFieldResKey(key, rk, 0));
        EXPECT_EQ(rk, k);
        EXPECT_TRUE(r->GetFieldUint32(big, u, 0)) << "an id at or above 0x80000000 comes back";
        EXPECT_EQ(u, 42u);
        EXPECT_TRUE(r->GetFieldUint32(kSpeed, u, 1));
        EXPECT_EQ(u, 0xFFFFFFFFu);
        EXPECT_TRUE(r->GetFieldUint32(kSpeed, u, 0));
        EXPECT_EQ(u, 0u);
        EXPECT_EQ(r->TokenCount(), 9u);
    }
}

TEST(TokenRecord, TextFormNumbersKeepTheirPointUnderADecimalCommaLocale) {
    // The text form separates values by commas: a decimal comma would split one value in two.
    ScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << german.Missing();
    const cKWPersistTokenDef f32(14, kQPTokenTypeFloat32, 1);
    const Bytes bytes = Write(true, [&](cQPTokenRecord& r) { EXPECT_TRUE(r.SetFieldFloat32(f32, 2.5f, 0)); });
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("[ 14, 5, 1 ]= 2.500000, \r\n"), std::string::npos) << text;
    auto r = Read(bytes);
    ASSERT_NE(r.get(), nullptr);
    float f = 0;
    EXPECT_TRUE(r->GetFieldFloat32(f32, f, 0));
    EXPECT_EQ(f, 2.5f);

    // Doubles have no accessors: they go through the text form's writer and reader directly.
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    {
        cQPTokenSerialRecordIO_Text out(*record);
        for (double d : {-0.125, 1e-7, 1234567.0})
            EXPECT_TRUE(out.Write(d));
        EXPECT_TRUE(out.Write(uint32(7)));
    }
    EXPECT_EQ(record->mBytes, Text("-0.125, 1e-07, 1.23457e+06, 7, "));
    Bytes withCookie = Text("1TKT");
    withCookie.insert(withCookie.end(), record->mBytes.begin(), record->mBytes.end());
    cJNAutoRefCount<cRamRecord> written(new cRamRecord(withCookie));
    uint32 cookie = 0;
    ASSERT_TRUE(written->GetFieldUint32(cookie)); // the reader starts after the cookie
    cQPTokenSerialRecordIO_Text in(*written);
    for (double expected : {-0.125, 1e-7, 1234570.0}) {
        double d = 0;
        EXPECT_TRUE(in.Read(d)) << expected;
        EXPECT_EQ(d, expected);
    }
}

TEST(TokenRecord, AccessorsAnswerOnlyTheirOwnType) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    cJNAutoRefCount<cQPTokenRecord> r(new cQPTokenRecord);
    ASSERT_TRUE(r->InitWriteBinary(*record));
    const cKWPersistTokenDef pair(20, kQPTokenTypeUint32, 2), s32(21, kQPTokenTypeSint32, 1);
    EXPECT_FALSE(r->SetFieldUint32(pair, 5, 2)) << "index beyond the count";
    EXPECT_TRUE(r->IsTokenAvailable(pair)) << "the token made by the setter remains";
    uint32 u = 1;
    EXPECT_TRUE(r->GetFieldUint32(pair, u, 0));
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(r->SetFieldSint32(s32, -1, 0));
    EXPECT_FALSE(r->GetFieldUint32(s32, u, 0));
    EXPECT_FALSE(r->GetFieldUint32(cKWPersistTokenDef(21, kQPTokenTypeUint32, 1), u, 0))
        << "definition differs";
    double d = 0;
    EXPECT_FALSE(r->SetFieldFloat64(cKWPersistTokenDef(22, kQPTokenTypeFloat64, 1), 1.5, 0));
    EXPECT_FALSE(r->GetFieldFloat64(cKWPersistTokenDef(22, kQPTokenTypeFloat64, 1), d, 0));
    EXPECT_FALSE(r->SetFieldUint32(cKWPersistTokenDef(23, kQPTokenTypeUint32, 0), 1, 0)) << "count 0";
    EXPECT_FALSE(r->SetFieldUint32(cKWPersistTokenDef(24, 99, 1), 1, 0)) << "unknown type";
    cJNString name("n");
    EXPECT_FALSE(r->SetTokenString(cKWPersistTokenDef(25, kQPTokenTypeUint32, 1), name));
    EXPECT_FALSE(r->InitWriteText(*record)) << "bound once";
    cKWPersistResourceKey key;
    EXPECT_TRUE(r->GetKey(key));
}

TEST(TokenRecord, MalformedRecordsFailToReadAndLeaveItEmpty) {
    Bytes good = Write(false, [](cQPTokenRecord& r) { r.SetFieldUint32(kSpeed, 7, 0); });
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"stops before the end marker", Bytes(good.begin(), good.begin() + 20)},
        {"last byte would be read", Bytes(good.begin(), good.end() - 4)},
        {"count 0", {'1', 'B', 'K', 'T', 16, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0}},
        {"unknown type",
         {'1', 'B', 'K', 'T', 16, 0, 0, 0, 77, 0, 1, 0, 0, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0}},
        {"same definition twice", {'1', 'B', 'K', 'T', 16, 0, 0, 0, 1, 0, 1, 0, 5, 16, 0, 0, 0,
                                   1,   0,   1,   0,   6,  1, 0, 0, 0, 3, 0, 1, 0, 0,  0, 0, 0}},
        {"count beyond the record",
         {'1', 'B', 'K', 'T', 16, 0, 0, 0, 7, 0, 0xFF, 0xFF, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0}},
        {"other cookie", {'X', 'B', 'K', 'T', 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0}},
        {"empty", {}},
        {"text without end", Text("1TKT\r\nSpeed[ 16, 3, 2 ]= 7, 9, ")},
        {"text bad number", Text("1TKT\r\nSpeed[ 16, x, 2 ]= 7, 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ")},
        {"text bad value", Text("1TKT\r\nSpeed[ 16, 3, 2 ]= 7, nine, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ")},
        // Type and count are 16-bit: 65539 and 65538 must not read as type 3 and count 2.
        {"text type past 16 bits", Text("1TKT\r\nSpeed[ 16, 65539, 2 ]= 7, 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ")},
        {"text count past 16 bits", Text("1TKT\r\nSpeed[ 16, 3, 65538 ]= 7, 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ")},
        {"text negative count", Text("1TKT\r\nSpeed[ 16, 3, -65534 ]= 7, 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ")},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cRamRecord> record(new cRamRecord(c.bytes));
        cJNAutoRefCount<cQPTokenRecord> r(new cQPTokenRecord);
        EXPECT_FALSE(r->InitRead(*record)) << c.what;
        EXPECT_EQ(r->TokenCount(), 0u) << c.what;
        EXPECT_EQ(r->GetCookie(), 0u) << c.what;
        cKWPersistResourceKey key;
        EXPECT_FALSE(r->GetKey(key)) << "unbound after a failed read: " << c.what;
    }
}

TEST(TokenRecord, ReadingRulesOfTheTextForm) {
    // A later definition of the same id with another type wins; id 1 ends reading; comments,
    // commas and blanks in strings; negative ids; tiny floats.
    auto r = Read(Text("1TKT\r\n; a comment, with [brackets]\r\n"
                       "Old[ 16, 4, 1 ]= -5, \r\n"
                       "Speed[ 16, 3, 2 ]= 7, 9, \r\n"
                       "Name[ 17, 7, 3 ]=  a b , c;gone\r\n, d , \r\n"
                       "Neg[ -2147483647, 5, 1 ]= 0.0000001, \r\n"
                       "Signs[ 50, 5, 4 ]= 5, +2.5, -.5, .25, \r\n"
                       "TK_TKR_End[ 1, 3, 1 ]= 0, \r\n"
                       "After[ 30, 3, 1 ]= 1, "));
    ASSERT_NE(r, nullptr);
    uint32 u = 0;
    EXPECT_TRUE(r->GetFieldUint32(kSpeed, u, 1));
    EXPECT_EQ(u, 9u);
    EXPECT_FALSE(r->IsTokenAvailable(cKWPersistTokenDef(16, 4, 1)));
    const cKWPersistTokenDef names(17, kQPTokenTypeString, 3);
    cJNString s;
    EXPECT_TRUE(r->GetFieldString(names, s, 0));
    EXPECT_EQ(s.str(), "a b");
    EXPECT_TRUE(r->GetFieldString(names, s, 1));
    EXPECT_EQ(s.str(), "c");
    EXPECT_TRUE(r->GetFieldString(names, s, 2));
    EXPECT_EQ(s.str(), "d");
    float f = 1;
    EXPECT_TRUE(r->GetFieldFloat32(cKWPersistTokenDef(0x80000001, kQPTokenTypeFloat32, 1), f, 0));
    EXPECT_EQ(f, 1e-7f) << "reading keeps what is written";
    // A float may be one digit, may have a sign, and may begin at its point.
    const cKWPersistTokenDef signs(50, kQPTokenTypeFloat32, 4);
    const float expected[4] = {5.0f, 2.5f, -0.5f, 0.25f};
    for (uint32 i = 0; i < 4; ++i) {
        f = 1;
        EXPECT_TRUE(r->GetFieldFloat32(signs, f, i)) << i;
        EXPECT_EQ(f, expected[i]) << i;
    }
    EXPECT_FALSE(r->IsTokenAvailable(cKWPersistTokenDef(30, 3, 1)));

    // A float below 0.0000005 is written as 0.000000 and reads back as 0.
    const cKWPersistTokenDef tiny(40, kQPTokenTypeFloat32, 1);
    auto t = Read(Write(true, [&](cQPTokenRecord& w) { w.SetFieldFloat32(tiny, 4e-7f, 0); }));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->GetFieldFloat32(tiny, f, 0));
    EXPECT_EQ(f, 0.0f);
}

namespace {

// A resource stored as a token record: a speed pair, a name and a key, in either form.
class cTokenTestResource : public cKWPersistResource, public cIKWPersistTokenResource {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWPersistTokenResourceIID) {
            *out = static_cast<cIKWPersistTokenResource*>(this);
            AddRef();
            return true;
        }
        return cKWPersistResource::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    bool ReadFromTokenRecord(cIKWPersistTokenRecord& r) override {
        return r.GetFieldUint32(kSpeed, speed[0], 0) && r.GetFieldUint32(kSpeed, speed[1], 1) &&
               r.GetFieldString(kName, name, 0) && r.GetFieldResKey(kKey, key, 0);
    }
    bool WriteToTokenRecord(cIKWPersistTokenRecord& r) override {
        cJNString speedName("Speed"), nameName("Name"), keyName("Key");
        return r.SetFieldUint32(kSpeed, speed[0], 0) && r.SetFieldUint32(kSpeed, speed[1], 1) &&
               r.SetFieldString(kName, name, 0) && r.SetFieldResKey(kKey, key, 0) &&
               r.SetTokenString(kSpeed, speedName) && r.SetTokenString(kName, nameName) &&
               r.SetTokenString(kKey, keyName);
    }
    bool Reserved() override { return false; }
    bool UsesTextTokenFormat() override { return text; }

    static constexpr cKWPersistTokenDef kName{17, kQPTokenTypeString, 1};
    static constexpr cKWPersistTokenDef kKey{18, kQPTokenTypeResKey, 1};
    uint32 speed[2] = {0, 0};
    cJNString name;
    cKWPersistResourceKey key;
    bool text = true;
};

} // namespace

TEST(TokenResourceFactory, TextAndBinaryConvertIntoEachOther) {
    cJNAutoRefCount<cQPTokenResourceFactory> factory(new cQPTokenResourceFactory);
    cJNAutoRefCount<cTokenTestResource> original(new cTokenTestResource);
    original->speed[0] = 7;
    original->speed[1] = 0x80000000;
    original->name = "North Elm";
    original->key = cKWPersistResourceKey(1, 2, 3);

    cJNAutoRefCount<cRamRecord> text(new cRamRecord);
    ASSERT_TRUE(factory->SerialWrite(*original, *text));

    // Text read, written as binary, binary read, written as text: the same record.
    cJNAutoRefCount<cTokenTestResource> middle(new cTokenTestResource);
    text->SeekAbsolute(0);
    ASSERT_TRUE(factory->SerialRead(*middle, *text));
    middle->text = false;
    cJNAutoRefCount<cRamRecord> binary(new cRamRecord);
    ASSERT_TRUE(factory->SerialWrite(*middle, *binary));
    EXPECT_EQ(binary->mBytes[0], '1');
    EXPECT_EQ(binary->mBytes[1], 'B');

    cJNAutoRefCount<cTokenTestResource> back(new cTokenTestResource);
    binary->SeekAbsolute(0);
    ASSERT_TRUE(factory->SerialRead(*back, *binary));
    cJNAutoRefCount<cRamRecord> again(new cRamRecord);
    ASSERT_TRUE(factory->SerialWrite(*back, *again));
    EXPECT_EQ(again->mBytes, text->mBytes);
    EXPECT_EQ(back->speed[1], 0x80000000u);
    EXPECT_EQ(back->name.str(), "North Elm");
    EXPECT_EQ(back->key, cKWPersistResourceKey(1, 2, 3));
}

TEST(TokenResourceFactory, EmptyRecordsFailedWritesAndOtherResources) {
    cJNAutoRefCount<cQPTokenResourceFactory> factory(new cQPTokenResourceFactory);
    cJNAutoRefCount<cTokenTestResource> resource(new cTokenTestResource);
    cJNAutoRefCount<cRamRecord> empty(new cRamRecord);
    EXPECT_TRUE(factory->SerialRead(*resource, *empty)) << "an empty record reads as nothing";
    EXPECT_EQ(resource->speed[0], 0u);

    cJNAutoRefCount<cRamRecord> readOnly(new cRamRecord);
    readOnly->mReadOnly = true;
    EXPECT_FALSE(factory->SerialWrite(*resource, *readOnly)) << "the write's failure is reported";

    cJNAutoRefCount<cKWPersistResource> plain(new cKWPersistResource);
    EXPECT_FALSE(factory->SerialRead(*plain, *empty));
    EXPECT_FALSE(factory->SerialWrite(*plain, *empty));
    void* out = nullptr;
    EXPECT_FALSE(factory->CreateInstance(0x12345678, kIKWPersistResourceIID, &out)) << "no such class";
}

// Signed 8- and 16-bit, unsigned 64-bit and 64-bit float tokens answer no accessor, so they travel
// only in whole records: each form must step over their values by their own widths, and a token
// made by a setter is written with values 0.
TEST(TokenRecord, TokensWithoutAccessorsTravelInBothForms) {
    const cKWPersistTokenDef s8(30, kQPTokenTypeSint8, 2), s16(31, kQPTokenTypeSint16, 1),
        u64(32, kQPTokenTypeUint64, 1), f64(33, kQPTokenTypeFloat64, 1), after(34, kQPTokenTypeUint32, 1);
    const Bytes binary = {'1', 'B', 'K', 'T', 30, 0, 0, 0, 9, 0, 2, 0, 0xFD, 5,
                          31, 0, 0, 0, 10, 0, 1, 0, 0xFE, 0xFF,
                          32, 0, 0, 0, 11, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 0xFF,
                          33, 0, 0, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                          34, 0, 0, 0, 3, 0, 1, 0, 77, 0, 0, 0,
                          1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0};
    const Bytes text = Text("1TKT\r\nA[ 30, 9, 2 ]= -3, 5, \r\nB[ 31, 10, 1 ]= -2, "
                            "\r\nC[ 32, 11, 1 ]= 18446744073709551615, \r\nD[ 33, 12, 1 ]= 1.5, "
                            "\r\nE[ 34, 3, 1 ]= 77, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ");
    for (const Bytes* bytes : {&binary, &text}) {
        const bool isText = bytes == &text;
        auto r = Read(*bytes);
        ASSERT_NE(r.get(), nullptr) << isText;
        for (const cKWPersistTokenDef* d : {&s8, &s16, &u64, &f64})
            EXPECT_TRUE(r->IsTokenAvailable(*d)) << isText << " token " << d->mId;
        uint32 value = 0;
        EXPECT_TRUE(r->GetFieldUint32(after, value, 0)) << isText;
        EXPECT_EQ(value, 77u) << isText;
    }
    const Bytes written = Write(false, [&](cQPTokenRecord& r) {
        EXPECT_FALSE(r.SetFieldSint8(s8, -1, 0));
        EXPECT_FALSE(r.SetFieldFloat64(f64, 2.5, 0));
    });
    EXPECT_EQ(written, (Bytes{'1', 'B', 'K', 'T', 30, 0, 0, 0, 9, 0, 2, 0, 0, 0,
                              33, 0, 0, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0}));
    const Bytes writtenText = Write(true, [&](cQPTokenRecord& r) {
        r.SetFieldSint16(s16, -2, 0);
        r.SetFieldUint64(u64, 9, 0);
        SetName(r, s16, "B");
        SetName(r, u64, "C");
    });
    EXPECT_EQ(writtenText, Text("1TKT\r\nB[ 31, 10, 1 ]= 0, \r\nC[ 32, 11, 1 ]= 0, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, "));
    EXPECT_NE(Read(writtenText).get(), nullptr);
}

TEST(TokenRecord, FloatsBeyondTheFiniteRangeComeBackFromTheTextForm) {
    // Written as "inf", "-inf" and "nan": the reader takes them back as the C library's "%lf"
    // would, instead of refusing the whole record.
    const cKWPersistTokenDef f32(14, kQPTokenTypeFloat32, 4), after(15, kQPTokenTypeUint32, 1);
    const float values[4] = {INFINITY, -INFINITY, NAN, -3.5f};
    bool written = false;
    const Bytes bytes = Write(
        true,
        [&](cQPTokenRecord& r) {
            for (uint32 i = 0; i < 4; ++i)
                EXPECT_TRUE(r.SetFieldFloat32(f32, values[i], i));
            EXPECT_TRUE(r.SetFieldUint32(after, 12, 0));
        },
        &written);
    ASSERT_TRUE(written);
    auto r = Read(bytes);
    ASSERT_NE(r, nullptr) << std::string(bytes.begin(), bytes.end());
    float f = 0;
    EXPECT_TRUE(r->GetFieldFloat32(f32, f, 0));
    EXPECT_EQ(f, INFINITY);
    EXPECT_TRUE(r->GetFieldFloat32(f32, f, 1));
    EXPECT_EQ(f, -INFINITY);
    EXPECT_TRUE(r->GetFieldFloat32(f32, f, 2));
    EXPECT_TRUE(std::isnan(f));
    EXPECT_TRUE(r->GetFieldFloat32(f32, f, 3));
    EXPECT_EQ(f, -3.5f);
    uint32 u = 0;
    EXPECT_TRUE(r->GetFieldUint32(after, u, 0));
    EXPECT_EQ(u, 12u);

    // Doubles, in the spellings "%lf" reads: any letter case, "infinity" in full.
    struct Case {
        const char* text;
        double value; // NaN for a NaN
    };
    const Case cases[] = {{"inf", INFINITY},        {"-inf", -INFINITY}, {"+INF", INFINITY},
                          {"Infinity", INFINITY},   {"nan", NAN},        {"-nan", NAN},
                          {" NaN", NAN},            {"1e999", INFINITY}};
    for (const Case& c : cases) {
        double d = 0;
        EXPECT_TRUE(cQPTokenSerialRecordIO_Text::ScanDouble(cJNString(c.text), d)) << c.text;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(d)) << c.text;
        else
            EXPECT_EQ(d, c.value) << c.text;
    }
    double d = 0;
    for (const char* bad : {"in", "na", "-", "x"})
        EXPECT_FALSE(cQPTokenSerialRecordIO_Text::ScanDouble(cJNString(bad), d)) << bad;
}
