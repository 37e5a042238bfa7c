#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "at_scope_end.h"
#include "persist/packed/packed_file_segment.h"
#include "props/props_world.h"
#include "props/vx_res_property.h"
#include "util/text/jn_string.h"

namespace {

using namespace propstest;

std::vector<uint8> Le32(uint32 v) {
    return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
}

void Append(std::vector<uint8>& out, const std::vector<uint8>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

class ExemplarForms : public PropsWorld {
protected:
    // An exemplar with every value type that has a stored form, as scalars and arrays, with values
    // that break naive text: tiny and extreme floats, texts with braces, quotes and line breaks.
    cJNAutoRefCount<cVXResExemplar> EveryType(const Key& key) {
        auto e = NewExemplar(key);
        uint32 id = 0x1000;
        auto add = [&](auto set) {
            cJNAutoRefCount<cVXProperty> p(new cVXProperty(id++));
            set(*p);
            e->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
        };
        add([](cVXProperty& v) { v.SetValBool(true); });
        add([](cVXProperty& v) { v.SetValUint8(0xFF); });
        add([](cVXProperty& v) { v.SetValSint8(-1); });
        add([](cVXProperty& v) { v.SetValUint16(0xFFFF); });
        add([](cVXProperty& v) { v.SetValSint16(-32768); });
        add([](cVXProperty& v) { v.SetValUint32(0xFFFFFFFF); });
        add([](cVXProperty& v) { v.SetValSint32(std::numeric_limits<int32>::min()); });
        add([](cVXProperty& v) { v.SetValUint64(0xFEDCBA9876543210ull); });
        add([](cVXProperty& v) { v.SetValSint64(std::numeric_limits<int64>::min()); });
        add([](cVXProperty& v) { v.SetValFloat32(1e-7f); });
        add([](cVXProperty& v) { v.SetValFloat32(FLT_MAX); });
        add([](cVXProperty& v) { v.SetValFloat32(-FLT_TRUE_MIN); });
        add([](cVXProperty& v) { v.SetValFloat32(-0.0f); });
        add([](cVXProperty& v) { v.SetValFloat32(std::numeric_limits<float>::infinity()); });
        add([](cVXProperty& v) { v.SetValFloat64(0.1); });
        add([](cVXProperty& v) { v.SetValFloat64(DBL_MIN); });
        add([](cVXProperty& v) { v.SetValChar('}'); });
        add([](cVXProperty& v) { v.SetValJNChar('"'); });
        add([](cVXProperty& v) { v.SetValJNUnicodeChar(u'\u20AC'); });
        add([](cVXProperty& v) { v.SetValString(cJNString("a } b \"q\" \\ c\r\nline2\t\x01=x")); });
        add([](cVXProperty& v) { v.SetValString(cJNString("")); });
        const bool bools[] = {true, false, true};
        add([&](cVXProperty& v) { v.RefBool(bools, 3); });
        const uint8 u8s[] = {0, 0x7F, 0xFF};
        add([&](cVXProperty& v) { v.RefUint8(u8s, 3); });
        const int8 s8s[] = {-128, 0, 127};
        add([&](cVXProperty& v) { v.RefSint8(s8s, 3); });
        const uint16 u16s[] = {1, 0xFFFF};
        add([&](cVXProperty& v) { v.RefUint16(u16s, 2); });
        const int16 s16s[] = {-1, 32767};
        add([&](cVXProperty& v) { v.RefSint16(s16s, 2); });
        const uint32 u32s[] = {1, 2, 3};
        add([&](cVXProperty& v) { v.RefUint32(u32s, 3); });
        add([&](cVXProperty& v) { v.RefUint32(u32s, 1); });
        add([&](cVXProperty& v) { v.RefUint32(nullptr, 0); });
        const int32 s32s[] = {-5, 5};
        add([&](cVXProperty& v) { v.RefSint32(s32s, 2); });
        const uint64 u64s[] = {0, 0xFFFFFFFFFFFFFFFFull};
        add([&](cVXProperty& v) { v.RefUint64(u64s, 2); });
        const int64 s64s[] = {-1, 2, std::numeric_limits<int64>::max()};
        add([&](cVXProperty& v) { v.RefSint64(s64s, 3); });
        const float f32s[] = {1e-7f, -2.5f, 3.4028235e38f, 0.1f};
        add([&](cVXProperty& v) { v.RefFloat32(f32s, 4); });
        const double f64s[] = {1e-300, -0.0, 1.0 / 3.0};
        add([&](cVXProperty& v) { v.RefFloat64(f64s, 3); });
        const char chars[] = {'{', '}', ','};
        add([&](cVXProperty& v) { v.RefChar(chars, 3); });
        add([](cVXProperty&) {}); // an empty value
        const uint8 block[] = {0, '}', '\n'};
        add([&](cVXProperty& v) { v.RefVoid(block, 3); });
        const char16_t wide[] = {u'a', u'\u00E9', u'\uFFFF'};
        add([&](cVXProperty& v) { v.RefJNUnicodeChar(wide, 3); });
        // A resource-key property referring to another stored exemplar.
        cJNAutoRefCount<cIVXResExemplar> target = LoadExemplar(ExemplarKey(0x77));
        EXPECT_TRUE(target);
        auto* keyed = new cVXResProperty(id++, ExemplarKey(0x77));
        cJNAutoRefCount<cIVXProperty> held(static_cast<cIVXProperty*>(keyed));
        keyed->SetPropertyValue(
            static_cast<cIKWPersistResource*>(static_cast<cVXResExemplar*>(target.get())));
        e->AddProperty(held.get(), false);
        return e;
    }

    void SetUp() override {
        auto target = NewExemplar(ExemplarKey(0x77));
        target->AddProperty(0x1, 1u, false);
        Store(ExemplarKey(0x77), Bytes(*target));
    }
};

TEST_F(ExemplarForms, BinaryRecordHasTheExactLayout) {
    auto parent = NewCohort(CohortKey(0x55, 0x66));
    Store(CohortKey(0x55, 0x66), Bytes(*parent));
    auto e = NewExemplar(ExemplarKey(1));
    e->SetCohort(parent.get(), false);
    e->AddProperty(0x20, 0xA1B2C3D4u, false);
    std::vector<uint8> expected(std::begin("EQZB1###"), std::end("EQZB1###") - 1);
    for (uint32 word : {kExemplarCohortTypeID, 0x66u, 0x55u, 1u, 0x20u})
        Append(expected, Le32(word));
    expected.push_back(0);     // a value property
    Append(expected, Le32(3)); // the stored code of an unsigned 32-bit value
    Append(expected, Le32(0xA1B2C3D4));
    EXPECT_EQ(Bytes(*e), expected);
}

TEST_F(ExemplarForms, EveryTypeRoundTripsBinaryTextBinary) {
    auto original = EveryType(ExemplarKey(1));
    const std::vector<uint8> binary = Bytes(*original);
    ASSERT_FALSE(binary.empty());
    const std::vector<uint8> text = Bytes(*original, true);
    ASSERT_FALSE(text.empty()) << "every type has a text form";

    Store(ExemplarKey(2), text);
    cJNAutoRefCount<cIVXResExemplar> fromText = LoadExemplar(ExemplarKey(2));
    ASSERT_TRUE(fromText) << Text(text);
    auto& back = *dynamic_cast<cVXExemplarResource*>(fromText->AsIVXPropertyHolder());
    EXPECT_EQ(Bytes(back), binary) << Text(text);
    EXPECT_EQ(Bytes(back, true), text) << "the text form is stable";

    Store(ExemplarKey(3), binary);
    cJNAutoRefCount<cIVXResExemplar> fromBinary = LoadExemplar(ExemplarKey(3));
    ASSERT_TRUE(fromBinary);
    auto& again = *dynamic_cast<cVXExemplarResource*>(fromBinary->AsIVXPropertyHolder());
    EXPECT_EQ(Bytes(again), binary);
    float tiny = 0;
    ASSERT_TRUE(again.GetProperty(0x1009)->GetPropertyValue()->GetValFloat32(tiny));
    EXPECT_EQ(tiny, 1e-7f);
}

TEST_F(ExemplarForms, TextLinesAreWrittenAsDocumented) {
    auto e = NewExemplar(ExemplarKey(1));
    EXPECT_EQ(Text(Bytes(*e, true)),
              "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\nPropCount=0x00000000\r\n");
    e->AddProperty(0x20, cJNString("abc"), false);
    const uint32 words[] = {1, 2, 3};
    cJNAutoRefCount<cVXProperty> array(new cVXProperty(0x21));
    array->RefUint32(words, 3);
    e->AddProperty(static_cast<cIVXProperty*>(array.get()), false);
    const int64 wide[] = {1, 2};
    cJNAutoRefCount<cVXProperty> sint64(new cVXProperty(0x22));
    sint64->RefSint64(wide, 2);
    e->AddProperty(static_cast<cIVXProperty*>(sint64.get()), false);
    cJNAutoRefCount<cVXProperty> half(new cVXProperty(0x23));
    half->SetValFloat32(2.5f);
    e->AddProperty(static_cast<cIVXProperty*>(half.get()), false);
    const std::string text = Text(Bytes(*e, true));
    EXPECT_NE(text.find("\r\n0x00000020:{\"unknown\"}=String:0:{\"abc\"}\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("=Uint32:3:{0x00000001,0x00000002,0x00000003}\r\n"), std::string::npos);
    EXPECT_NE(text.find("=Sint64:2:{0000000000000001,0x0000000000000002}\r\n"), std::string::npos);
    EXPECT_NE(text.find("=Float32:0:{2.5}\r\n"), std::string::npos);
}

// Each type's value as a property line writes it: the type word, the count (0 for a scalar, the
// element count for an array, also of one element) and the elements; narrow signed values from
// their sign-extended 32-bit form.
TEST_F(ExemplarForms, EachTypeIsWrittenInItsTextForm) {
    auto e = NewExemplar(ExemplarKey(1));
    uint32 id = 0x40;
    const auto add = [&](auto set) {
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(id++));
        set(*p);
        e->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
    };
    add([](cVXProperty& v) { v.SetValBool(true); });
    add([](cVXProperty& v) { v.SetValUint8(0x05); });
    add([](cVXProperty& v) { v.SetValSint8(-1); });
    add([](cVXProperty& v) { v.SetValUint16(0x1234); });
    add([](cVXProperty& v) { v.SetValSint16(-2); });
    add([](cVXProperty& v) { v.SetValUint32(0xABCDEF01u); });
    add([](cVXProperty& v) { v.SetValSint32(-3); });
    add([](cVXProperty& v) { v.SetValUint64(0x0000000100000002ull); });
    add([](cVXProperty& v) { v.SetValSint64(-1); });
    add([](cVXProperty& v) { v.SetValFloat32(1.5f); });
    const bool flags[] = {true, false};
    add([&](cVXProperty& v) { v.RefBool(flags, 2); });
    const uint8 one[] = {7};
    add([&](cVXProperty& v) { v.RefUint8(one, 1); });
    const uint16 halves[] = {1, 0xFFFF};
    add([&](cVXProperty& v) { v.RefUint16(halves, 2); });
    const float floats[] = {2.0f, 0.25f};
    add([&](cVXProperty& v) { v.RefFloat32(floats, 2); });
    const std::string text = Text(Bytes(*e, true));
    for (const char* line : {
             "\r\n0x00000040:{\"unknown\"}=Bool:0:{True}\r\n",
             "\r\n0x00000041:{\"unknown\"}=Uint8:0:{0x05}\r\n",
             "\r\n0x00000042:{\"unknown\"}=Sint8:0:{0xffffffff}\r\n",
             "\r\n0x00000043:{\"unknown\"}=Uint16:0:{0x1234}\r\n",
             "\r\n0x00000044:{\"unknown\"}=Sint16:0:{0xfffffffe}\r\n",
             "\r\n0x00000045:{\"unknown\"}=Uint32:0:{0xabcdef01}\r\n",
             "\r\n0x00000046:{\"unknown\"}=Sint32:0:{0xfffffffd}\r\n",
             "\r\n0x00000047:{\"unknown\"}=Uint64:0:{0x0000000100000002}\r\n",
             "\r\n0x00000048:{\"unknown\"}=Sint64:0:{0xffffffffffffffff}\r\n",
             "\r\n0x00000049:{\"unknown\"}=Float32:0:{1.5}\r\n",
             "\r\n0x0000004a:{\"unknown\"}=Bool:2:{True,False}\r\n",
             "\r\n0x0000004b:{\"unknown\"}=Uint8:1:{0x07}\r\n",
             "\r\n0x0000004c:{\"unknown\"}=Uint16:2:{0x0001,0xffff}\r\n",
             "\r\n0x0000004d:{\"unknown\"}=Float32:2:{2,0.25}\r\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "--- in ---\n" << text;
    EXPECT_NE(text.find("\r\nPropCount=0x0000000e\r\n"), std::string::npos) << text;
}

// With a settings file, a property's readable name is the fifth comma-separated field of its entry
// in the section "Properties"; an entry of fewer fields, or none, leaves the name "unknown".
TEST_F(ExemplarForms, TextLinesTakeReadableNamesFromTheSettingsFile) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/exemplar_names.ini";
    std::ofstream(path, std::ios::binary) << "[Properties]\r\n0x00000020=a,b,c,d,Occupant Size,f,g\r\n"
                                             "0x21=a,b,c,d\r\n0x22=1,2,3,4,Bare\r\n0x0=w,x,y,z,Zero\r\n";
    cVXResExemplarFactory::SetSettingsIniFilePath(path.c_str());
    const AtScopeEnd undoSettingsIniFilePath([] { cVXResExemplarFactory::SetSettingsIniFilePath(nullptr); });
    auto e = NewExemplar(ExemplarKey(1));
    for (uint32 id : {0x20u, 0x21u, 0x22u, 0x23u})
        e->AddProperty(id, 1u, false);
    const std::string text = Text(Bytes(*e, true));
    cVXResExemplarFactory::SetSettingsIniFilePath(nullptr);
    EXPECT_NE(text.find("\r\n0x00000020:{\"Occupant Size\"}=Uint32:0:{0x00000001}\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0x00000021:{\"unknown\"}="), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0x00000022:{\"Bare\"}="), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0x00000023:{\"unknown\"}="), std::string::npos) << text;
}

TEST_F(ExemplarForms, TextReaderAcceptsHandWrittenVariants) {
    Store(ExemplarKey(5), Raw("EQZT1###\n\nparentcohort = Key:{0,0,0}\n\n  PropCount=2\n"
                              "0x10:{\"a\"}=Float32:0:{1.500000}\n\n0x11:{\"b\"}=Uint8:2:{1, 2}\n"));
    cJNAutoRefCount<cIVXResExemplar> e = LoadExemplar(ExemplarKey(5));
    ASSERT_TRUE(e);
    float f = 0;
    e->AsIVXPropertyHolder()->GetProperty(0x10)->GetPropertyValue()->GetValFloat32(f);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(e->AsIVXPropertyHolder()->GetProperty(0x11)->GetPropertyValue()->RefUint8()[1], 2);
}

TEST_F(ExemplarForms, MalformedRecordsFailToLoad) {
    const std::string head = "EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0}\r\nPropCount=0x1\r\n";
    const std::vector<std::pair<const char*, std::vector<uint8>>> cases{
        {"unknown signature", Raw("EQZX1###")},
        {"cohort signature for an exemplar", Raw("CQZB1###")},
        {"truncated signature", Raw("EQZ")},
        {"lower-case type word", Raw(head + "0x1:{\"a\"}=uint32:0:{1}\r\n")},
        {"missing brace", Raw(head + "0x1:{\"a\"}=Uint32:0:1}\r\n")},
        {"fewer elements than the count", Raw(head + "0x1:{\"a\"}=Uint32:3:{1,2}\r\n")},
        {"huge count", Raw(head + "0x1:{\"a\"}=Uint32:0xFFFFFFFF:{1}\r\n")},
        {"missing property line", Raw(head)},
        {"text without a closing brace", Raw(head + "0x1:{\"a\"}=String:0:{\"abc\r\n")},
        {"bad float", Raw(head + "0x1:{\"a\"}=Float32:0:{one}\r\n")},
        {"line without =", Raw(head + "0x1 Uint32\r\n")},
        {"first entry not ParentCohort", Raw("EQZT1###\r\nPropCount=0x0\r\n")},
        {"missing parent", Raw("EQZT1###\r\nParentCohort=Key:{0x1,0x2,0x05342861}\r\nPropCount=0\r\n")},
        {"key to a missing resource", Raw(head + "0x1:{\"a\"}=Key:0:{0x1,0x2,0x3}\r\n")},
    };
    uint32 instance = 0x1000;
    for (const auto& [what, bytes] : cases) {
        Store(ExemplarKey(instance), bytes);
        EXPECT_FALSE(LoadExemplar(ExemplarKey(instance))) << what;
        ++instance;
    }

    std::vector<uint8> binary = Raw("EQZBabcd");
    for (uint32 w : {0u, 0u, 0u, 1u, 0x20u})
        Append(binary, Le32(w));
    Store(ExemplarKey(0x2000), binary); // the kind byte is missing
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x2000)));
    binary.push_back(2); // kind 2 is unknown
    Append(binary, Le32(3));
    Append(binary, Le32(7));
    Store(ExemplarKey(0x2001), binary);
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x2001)));
    binary[binary.size() - 9] = 0; // kind 0: any signature beginning with EQZB reads as binary
    Store(ExemplarKey(0x2002), binary);
    EXPECT_TRUE(LoadExemplar(ExemplarKey(0x2002)));

    std::vector<uint8> many = Raw("EQZB1###");
    for (uint32 w : {0u, 0u, 0u, 0x7FFFFFFFu})
        Append(many, Le32(w));
    Store(ExemplarKey(0x2003), many);
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x2003))) << "a count beyond the record reserves nothing";
}

TEST_F(ExemplarForms, ParentCyclesInRecordsFailInsteadOfRecursing) {
    auto record = [&](const char* sig, const Key& parent) {
        std::vector<uint8> bytes = Raw(sig);
        for (uint32 w : {parent.mType, parent.mGroup, parent.mInstance, 0u})
            Append(bytes, Le32(w));
        return bytes;
    };
    Store(CohortKey(1), record("CQZB1###", CohortKey(2)));
    Store(CohortKey(2), record("CQZB1###", CohortKey(1)));
    Store(CohortKey(3), record("CQZB1###", CohortKey(3)));
    Store(ExemplarKey(4), record("EQZB1###", CohortKey(1)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(4)));
    EXPECT_FALSE((Load<cIVXResExemplarCohort>(CohortKey(3), kIVXResExemplarCohortIID)));

    // An exemplar whose key property names itself.
    std::vector<uint8> self = record("EQZB1###", Key());
    self.resize(self.size() - 4);
    for (uint32 w : {1u, 0x10u})
        Append(self, Le32(w));
    self.push_back(1);
    for (uint32 w : {kExemplarTypeID, 0x100u, 6u})
        Append(self, Le32(w));
    Store(ExemplarKey(6), self);
    EXPECT_FALSE(LoadExemplar(ExemplarKey(6)));
}

// Arrays with no elements (a byte block among them) keep their type and their emptiness through
// the text form and the binary form.
TEST_F(ExemplarForms, EmptyArraysRoundTripThroughBothForms) {
    auto original = NewExemplar(ExemplarKey(1));
    const auto add = [&](uint32 id, auto set) {
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
        set(*p);
        original->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
    };
    add(0x10, [](cVXProperty& v) { v.RefVoid(nullptr, 0); });
    add(0x11, [](cVXProperty& v) { v.RefFloat32(nullptr, 0); });
    const std::vector<uint8> binary = Bytes(*original);
    ASSERT_FALSE(binary.empty());
    const std::vector<uint8> text = Bytes(*original, true);
    ASSERT_FALSE(text.empty());
    for (const auto& [key, bytes] : {std::pair{ExemplarKey(2), text}, std::pair{ExemplarKey(3), binary}}) {
        Store(key, bytes);
        cJNAutoRefCount<cIVXResExemplar> back = LoadExemplar(key);
        ASSERT_TRUE(back) << Text(text);
        auto& holder = *dynamic_cast<cVXExemplarResource*>(back->AsIVXPropertyHolder());
        EXPECT_EQ(Bytes(holder), binary) << Text(text);
        for (const uint32 id : {0x10u, 0x11u}) {
            const cIKWVariant* value = holder.GetProperty(id)->GetPropertyValue();
            EXPECT_EQ(value->GetType(), original->GetProperty(id)->GetPropertyValue()->GetType()) << id;
            EXPECT_EQ(value->GetCount(), 0u) << id;
        }
    }
}

TEST_F(ExemplarForms, ValuesWithoutAStoredFormFailTheWrite) {
    auto e = NewExemplar(ExemplarKey(1));
    auto other = NewExemplar(ExemplarKey(2));
    e->AddProperty(0x10, static_cast<cIKWUnknown*>(static_cast<cIVXResExemplar*>(other.get())), false);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord());
    exemplars->SetWriteMode(true);
    EXPECT_FALSE(exemplars->SerialWrite(*e, *record));
    EXPECT_TRUE(record->mBytes.empty()) << "nothing half-written";
    exemplars->SetWriteMode(false);
    EXPECT_FALSE(exemplars->SerialWrite(*e, *record));
    EXPECT_FALSE(exemplars->GetWriteMode()) << "binary by default";
}

TEST_F(ExemplarForms, CohortsLoadTheirAncestryFirst) {
    auto top = NewCohort(CohortKey(1));
    top->AddProperty(0x30, 3u, false);
    Store(CohortKey(1), Bytes(*top, true));
    auto mid = NewCohort(CohortKey(2));
    mid->SetParent(top.get(), false);
    mid->AddProperty(0x20, 2u, false);
    Store(CohortKey(2), Bytes(*mid));
    auto e = NewExemplar(ExemplarKey(3));
    e->SetCohort(mid.get(), false);
    Store(ExemplarKey(3), Bytes(*e, true));
    cJNAutoRefCount<cIVXResExemplar> loaded = LoadExemplar(ExemplarKey(3));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(U32Of(*loaded->AsIVXPropertyHolder(), 0x30), 3u);
    EXPECT_EQ(U32Of(*loaded->AsIVXPropertyHolder(), 0x20), 2u);
    cKWPersistResourceKey parentKey;
    loaded->GetCohort()->GetKey(parentKey);
    EXPECT_EQ(parentKey, CohortKey(2));
}

TEST_F(ExemplarForms, AChainAsLongAsOneMayBeMadeLoadsAndOneLevelMoreFails) {
    // Cohorts linked one under the other up to the limit: the exemplar under the last has as many
    // ancestors as a chain may have, and loads as it was saved; one more level above fails to load.
    const uint32 limit = cVXExemplarResource::kMaxAncestry;
    std::vector<cJNAutoRefCount<cVXResExemplarCohort>> chain;
    for (uint32 i = 0; i <= limit; ++i) {
        chain.push_back(NewCohort(CohortKey(1 + i)));
        if (i > 0)
            ASSERT_TRUE(chain[i]->SetParent(chain[i - 1].get(), false)) << i;
        chain[i]->AddProperty(0x100 + i, i, false);
        Store(CohortKey(1 + i), Bytes(*chain[i]));
    }
    // chain[limit - 1] has limit - 1 ancestors: an exemplar under it has `limit`.
    auto e = NewExemplar(ExemplarKey(0x900));
    ASSERT_TRUE(e->SetCohort(chain[limit - 1].get(), false));
    Store(ExemplarKey(0x900), Bytes(*e));
    cJNAutoRefCount<cIVXResExemplar> loaded = LoadExemplar(ExemplarKey(0x900));
    ASSERT_TRUE(loaded) << "a chain made in memory loads";
    EXPECT_EQ(U32Of(*loaded->AsIVXPropertyHolder(), 0x100), 0u);
    EXPECT_EQ(U32Of(*loaded->AsIVXPropertyHolder(), 0x100 + limit - 1), limit - 1);

    // Under chain[limit] the exemplar would have one ancestor more than may be made.
    EXPECT_FALSE(e->SetCohort(chain[limit].get(), false));
    std::vector<uint8> deeper = Bytes(*e);
    std::vector<uint8> key = Le32(CohortKey(limit).mGroup), next = key;
    Append(key, Le32(CohortKey(limit).mInstance));
    Append(next, Le32(CohortKey(limit + 1).mInstance));
    auto at = std::search(deeper.begin(), deeper.end(), key.begin(), key.end());
    ASSERT_NE(at, deeper.end());
    std::copy(next.begin(), next.end(), at);
    Store(ExemplarKey(0x901), deeper);
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x901)));
}

} // namespace

// A record of either form cut short at any byte fails to load, or (the text form cut only in its
// last line end) loads every property as written: never a property lost or a value changed. (The
// text form's property count cut to its leading zeros is a count of zero written by hand.)
TEST_F(ExemplarForms, ARecordCutShortAtAnyByteNeverLoadsOtherValues) {
    auto original = EveryType(ExemplarKey(1));
    const std::vector<uint8> binary = Bytes(*original);
    for (const bool text : {false, true}) {
        const std::vector<uint8> whole = Bytes(*original, text);
        ASSERT_FALSE(whole.empty());
        const std::string asText(whole.begin(), whole.end());
        const size_t count = text ? asText.find("PropCount=") : std::string::npos;
        ASSERT_TRUE(!text || count != std::string::npos);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            if (count != std::string::npos && cut >= count + 10 && cut < count + 10 + 9)
                continue;
            const Key key = ExemplarKey(0x1000 + uint32(cut), text ? 0x301 : 0x300);
            Store(key, std::vector<uint8>(whole.begin(), whole.begin() + cut));
            cJNAutoRefCount<cIVXResExemplar> loaded = LoadExemplar(key);
            if (!loaded)
                continue;
            auto& back = *dynamic_cast<cVXExemplarResource*>(loaded->AsIVXPropertyHolder());
            EXPECT_EQ(Bytes(back), binary)
                << (text ? "text" : "binary") << " cut at " << cut << " of " << whole.size();
        }
    }
}

// Bytes after the last property are left unread: the record stands just past the properties, as
// every reader of the record expects of a record read field by field.
TEST_F(ExemplarForms, ABinaryRecordIsLeftJustPastItsProperties) {
    auto original = EveryType(ExemplarKey(1));
    const std::vector<uint8> binary = Bytes(*original);
    for (const size_t extra : {size_t(0), size_t(1), size_t(9)}) {
        std::vector<uint8> bytes = binary;
        bytes.resize(binary.size() + extra, 0xA5);
        cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
        auto loaded = NewExemplar(ExemplarKey(2));
        ASSERT_TRUE(exemplars->SerialRead(*loaded, *record)) << extra;
        EXPECT_EQ(record->GetPosition(), binary.size()) << extra;
        EXPECT_EQ(Bytes(*loaded), binary) << extra;
    }
}

// From a packed file, an exemplar of many properties reads whole whether the file stores it
// compressed (a record in memory) or plain (a record read from the file as it is asked).
TEST_F(ExemplarForms, AnExemplarOfManyPropertiesReadsWholeFromAPackedFile) {
    auto large = NewExemplar(ExemplarKey(1, 0x500));
    for (uint32 i = 0; i < 3000; ++i)
        large->AddProperty(0x100000 + i * 7, i * 3, false);
    const std::vector<uint8> binary = Bytes(*large);
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    for (const bool compress : {false, true}) {
        const cJNString path((std::string(tmp != nullptr ? tmp : "/tmp") + "/exemplar_forms_" +
                              (compress ? "packed" : "plain") + ".dat")
                                 .c_str());
        std::remove(path.ToChar());
        cJNAutoRefCount<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile);
        ASSERT_TRUE(file->Init(9, &path, false) && file->Open(true, true));
        file->EnableCompressionForAllRecords(compress);
        ASSERT_TRUE(file->WriteRecord(large->GetKey(), binary.data(), uint32(binary.size())));
        ASSERT_TRUE(file->Close() && file->Open(true, false));
        ASSERT_EQ(file->GetRecordCompressed(large->GetKey()), compress);
        rm->RegisterDBSegment(*file);
        cJNAutoRefCount<cIVXResExemplar> loaded = LoadExemplar(large->GetKey());
        rm->UnregisterDBSegment(*file);
        file->Close();
        std::remove(path.ToChar());
        ASSERT_TRUE(loaded) << compress;
        auto& back = *dynamic_cast<cVXExemplarResource*>(loaded->AsIVXPropertyHolder());
        EXPECT_EQ(Bytes(back), binary) << compress;
    }
}

namespace {

// A binary record whose properties are listed in the given order, each an unsigned 32-bit value.
std::vector<uint8> BinaryListing(const std::vector<std::pair<uint32, uint32>>& properties) {
    std::vector<uint8> bytes(std::begin("EQZB1###"), std::end("EQZB1###") - 1);
    for (uint32 w : {0u, 0u, 0u, uint32(properties.size())})
        Append(bytes, Le32(w));
    for (const auto& [id, value] : properties) {
        Append(bytes, Le32(id));
        bytes.push_back(0);        // a value property
        Append(bytes, Le32(3));    // unsigned 32-bit
        Append(bytes, Le32(value));
    }
    return bytes;
}

// The same listing as a text record.
std::vector<uint8> TextListing(const std::vector<std::pair<uint32, uint32>>& properties) {
    std::string text = "EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0}\r\nPropCount=" +
                       std::to_string(properties.size()) + "\r\n";
    for (const auto& [id, value] : properties)
        text += "0x" + (std::stringstream() << std::hex << id).str() + ":{\"p\"}=Uint32:0:{" +
                std::to_string(value) + "}\r\n";
    return std::vector<uint8>(text.begin(), text.end());
}

} // namespace

// Another tool may list a record's properties in any order: they load as the same exemplar as the
// ascending listing the game writes, an id listed twice keeping its later value; one that breaks
// part way still fails to load.
TEST_F(ExemplarForms, PropertiesListedInAnyOrderLoadSorted) {
    auto expected = NewExemplar(ExemplarKey(0x3000));
    for (uint32 id : {0x5u, 0x40u, 0x41u, 0x90000000u, 0xFFFFFFFFu})
        expected->AddProperty(id, id == 0x40 ? 2u : id + 1, false);
    const std::vector<uint8> ascending = Bytes(*expected);

    const std::vector<std::pair<const char*, std::vector<std::pair<uint32, uint32>>>> listings{
        {"ascending", {{0x5, 6}, {0x40, 2}, {0x41, 0x42}, {0x90000000, 0x90000001}, {0xFFFFFFFF, 0}}},
        {"descending", {{0xFFFFFFFF, 0}, {0x90000000, 0x90000001}, {0x41, 0x42}, {0x40, 2}, {0x5, 6}}},
        {"mixed, an id twice", {{0x41, 0x42}, {0x40, 1}, {0xFFFFFFFF, 0}, {0x5, 6}, {0x90000000, 0x90000001},
                                {0x40, 2}}},
    };
    uint32 instance = 0x3001;
    for (const bool text : {false, true})
        for (const auto& [what, listing] : listings) {
            Store(ExemplarKey(instance), text ? TextListing(listing) : BinaryListing(listing));
            cJNAutoRefCount<cIVXResExemplar> loaded = LoadExemplar(ExemplarKey(instance));
            ASSERT_TRUE(loaded) << what << (text ? " (text)" : "");
            auto& back = *dynamic_cast<cVXExemplarResource*>(loaded->AsIVXPropertyHolder());
            EXPECT_EQ(Bytes(back), ascending) << what << (text ? " (text)" : "");
            ++instance;
        }

    for (const bool text : {false, true}) {
        std::vector<uint8> broken = text ? TextListing(listings[1].second) : BinaryListing(listings[1].second);
        broken.resize(broken.size() - (text ? 5 : 2));
        Store(ExemplarKey(instance), broken);
        EXPECT_FALSE(LoadExemplar(ExemplarKey(instance))) << text;
        ++instance;
    }
}
