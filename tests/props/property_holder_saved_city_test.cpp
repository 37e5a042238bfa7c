// Holders through the real saved-city streams: values are written as variant fields and read back.
#include <gtest/gtest.h>

#include "framework/object/auto_ref_count.h"
#include "persist/persist_test_folder.h"
#include "persist/savegame/vx9_db_segment.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "util/text/jn_string.h"

namespace {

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
