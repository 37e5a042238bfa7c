// Holders through the real saved-city streams: values are written as variant fields and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/persist_test_folder.h"
#include "persist/ram_record.h"
#include "persist/savegame/vx9_db_segment.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "util/text/jn_string.h"

namespace {

// The holder written to one record of a new saved city and read back from it.
void ThroughASavedCity(const cVXPropertyHolder& holder, cVXPropertyHolder& back) {
    PersistTestFolder folder;
    cJNAutoRefCount<cVX9DBSegment> segment(new cVX9DBSegment);
    segment->Init();
    segment->SetPath(cJNString((folder / "City - Values.vx9").c_str()));
    ASSERT_TRUE(segment->Open(false, true));
    const cKWPersistResourceKey key(0x7E570002, 0, 1);
    {
        cJNAutoRefCount<cIVX9DBSegmentOStream> out;
        ASSERT_TRUE(segment->OpenOStream(key, out.AsPPTypeParam(), true));
        EXPECT_TRUE(holder.Write(*out));
        EXPECT_TRUE(segment->CloseOStream(out));
    }
    {
        cJNAutoRefCount<cIVX9DBSegmentIStream> in;
        ASSERT_TRUE(segment->OpenIStream(key, in.AsPPTypeParam()));
        EXPECT_TRUE(back.Read(*in));
        segment->CloseIStream(in);
    }
    EXPECT_TRUE(segment->Close());
}

// A value's stored bytes, to compare values bit for bit (NaN payloads and -0 included).
std::vector<uint8> StoredBytes(const cIKWVariant& value) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    EXPECT_TRUE(record->SetFieldVariant(&value));
    return record->mBytes;
}

TEST(PropertyHolderSavedCity, ValuesSurviveASavedCityRecord) {
    PersistTestFolder folder;
    cJNAutoRefCount<cVX9DBSegment> segment(new cVX9DBSegment);
    segment->Init();
    segment->SetPath(cJNString((folder / "City - Holder.vx9").c_str()));
    ASSERT_TRUE(segment->Open(false, true));

    cVXPropertyHolder holder;
    holder.AddProperty(2, 7u, false);
    holder.AddProperty(1, cJNString("a } \"b\""), false);
    const float curve[] = {1e-7f, 2.5f};
    cJNAutoRefCount<cVXProperty> array(new cVXProperty(3));
    array->RefFloat32(curve, 2);
    holder.AddProperty(static_cast<cIVXProperty*>(array.get()), false);

    const cKWPersistResourceKey key(0x7E570001, 0, 1);
    {
        cJNAutoRefCount<cIVX9DBSegmentOStream> out;
        ASSERT_TRUE(segment->OpenOStream(key, out.AsPPTypeParam(), true));
        EXPECT_TRUE(holder.Write(*out));
        EXPECT_TRUE(segment->CloseOStream(out));
    }
    cVXPropertyHolder back;
    {
        cJNAutoRefCount<cIVX9DBSegmentIStream> in;
        ASSERT_TRUE(segment->OpenIStream(key, in.AsPPTypeParam()));
        ASSERT_TRUE(back.Read(*in));
        segment->CloseIStream(in);
    }
    EXPECT_EQ(back.OwnCount(), 3u);
    uint32 seven = 0;
    EXPECT_TRUE(back.GetProperty(2, seven));
    EXPECT_EQ(seven, 7u);
    cJNString text;
    EXPECT_TRUE(back.GetProperty(1, text));
    EXPECT_STREQ(text.ToChar(), "a } \"b\"");
    const cIVXProperty* floats = back.GetProperty(3);
    ASSERT_NE(floats, nullptr);
    ASSERT_EQ(floats->GetPropertyValue()->GetCount(), 2u);
    EXPECT_EQ(floats->GetPropertyValue()->RefFloat32()[0], 1e-7f);
    EXPECT_TRUE(segment->Close());
}

} // namespace

namespace {

TEST(PropertyHolderSavedCity, EveryKindOfValueAtItsEdgesComesBackBitForBit) {
    const bool bools[] = {true, false};
    const char chars[] = {'\0', '"', '\xFF'};
    const char16_t wide[] = {0, 0xD800, 0xFFFF};
    const uint8 block[] = {0, '}', 0xFF};
    const uint64 wides[] = {0, ~0ull};
    const double doubles[] = {-0.0, std::numeric_limits<double>::denorm_min(), -INFINITY};
    const std::vector<std::function<void(cVXProperty&)>> values = {
        [](cVXProperty& v) { v.SetValBool(false); },
        [](cVXProperty& v) { v.SetValSint8(-128); },
        [](cVXProperty& v) { v.SetValUint16(0xFFFF); },
        [](cVXProperty& v) { v.SetValSint32(std::numeric_limits<int32>::min()); },
        [](cVXProperty& v) { v.SetValUint64(~0ull); },
        [](cVXProperty& v) { v.SetValSint64(std::numeric_limits<int64>::min()); },
        [](cVXProperty& v) { v.SetValFloat32(-NAN); },
        [](cVXProperty& v) { v.SetValFloat32(INFINITY); },
        [](cVXProperty& v) { v.SetValFloat64(-0.0); },
        [](cVXProperty& v) { v.SetValChar('\xFF'); },
        [](cVXProperty& v) { v.SetValJNChar('\0'); },
        [](cVXProperty& v) { v.SetValJNUnicodeChar(0xFFFF); },
        [](cVXProperty& v) { v.RefJNChar("a\0\xC3\xA9\n\"", 6); },
        [](cVXProperty& v) { v.RefJNChar("", 0); },
        [&](cVXProperty& v) { v.RefBool(bools, 2); },
        [&](cVXProperty& v) { v.RefChar(chars, 3); },
        [&](cVXProperty& v) { v.RefJNUnicodeChar(wide, 3); },
        [&](cVXProperty& v) { v.RefVoid(block, 3); },
        [&](cVXProperty& v) { v.RefUint64(wides, 2); },
        [&](cVXProperty& v) { v.RefFloat64(doubles, 3); },
        // Empty arrays keep their element type.
        [](cVXProperty& v) { v.RefBool(nullptr, 0); },
        [](cVXProperty& v) { v.RefSint16(nullptr, 0); },
        [](cVXProperty& v) { v.RefFloat32(nullptr, 0); },
        [](cVXProperty& v) { v.RefVoid(nullptr, 0); },
    };
    cVXPropertyHolder holder;
    for (uint32 i = 0; i < values.size(); ++i) {
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(0x100 + i));
        values[i](*p);
        holder.AddProperty(static_cast<cIVXProperty*>(p.get()), false);
    }
    cVXPropertyHolder back;
    ThroughASavedCity(holder, back);
    ASSERT_EQ(back.OwnCount(), values.size());
    for (uint32 i = 0; i < values.size(); ++i) {
        const cIVXProperty* written = holder.GetProperty(0x100 + i);
        const cIVXProperty* read = back.GetProperty(0x100 + i);
        ASSERT_NE(read, nullptr) << i;
        EXPECT_EQ(read->GetPropertyValue()->GetType(), written->GetPropertyValue()->GetType()) << i;
        EXPECT_EQ(StoredBytes(*read->GetPropertyValue()), StoredBytes(*written->GetPropertyValue())) << i;
    }
}

} // namespace
