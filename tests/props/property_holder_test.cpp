#include <gtest/gtest.h>

#include "framework/object/unknown_list.h"
#include "ground/auto_ref_count.h"
#include "persist/records/stream_variants.h"
#include "props/props_streams.h"
#include "props/props_world.h"
#include "props/vx_exemplar_property_holder.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_property.h"
#include "util/text/jn_string.h"

namespace {

using namespace propstest;

std::vector<uint32> ListIds(const cIVXPropertyHolder& holder) {
    cJNAutoRefCount<cIKWUnknownList> list;
    EXPECT_TRUE(holder.GetPropertyList(list.AsPPTypeParam()));
    std::vector<uint32> ids;
    for (uint32 i = 0; i < list->Size(); ++i) {
        cJNAutoRefCount<cIVXProperty> p;
        list->GetElement(i, kIVXPropertyIID, p.AsPPVoidParam());
        ids.push_back(p->GetPropertyID());
    }
    return ids;
}

// The number of references held, the caller's own included.
uint32 Refs(cIKWUnknown* object) {
    const uint32 n = object->AddRef() - 1;
    object->Release();
    return n;
}

cJNAutoRefCount<cVXProperty> U32Property(uint32 id, uint32 value) {
    cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
    p->SetValUint32(value);
    return p;
}

TEST(PropertyHolder, ReplacingAnIdKeepsOneEntryAndMovesTheReference) {
    cVXPropertyHolder holder;
    auto first = U32Property(5, 1);
    auto second = U32Property(5, 2);
    ASSERT_TRUE(holder.AddProperty(first.get(), false));
    EXPECT_EQ(Refs(static_cast<cIVXProperty*>(first.get())), 2u);
    ASSERT_TRUE(holder.AddProperty(first.get(), false)) << "the same object again";
    EXPECT_EQ(Refs(static_cast<cIVXProperty*>(first.get())), 2u);
    ASSERT_TRUE(holder.AddProperty(second.get(), false));
    EXPECT_EQ(holder.OwnCount(), 1u);
    EXPECT_EQ(Refs(static_cast<cIVXProperty*>(first.get())), 1u);
    EXPECT_EQ(U32Of(holder, 5), 2u);
}

TEST(PropertyHolder, SortsIdsUnsignedAndListsThemDescending) {
    cVXPropertyHolder holder;
    for (uint32 id : {0x80000000u, 3u, 0xFFFFFFFFu, 0x7FFFFFFFu, 1u})
        holder.AddProperty(id, id ^ 1, false);
    EXPECT_EQ(ListIds(holder), (std::vector<uint32>{0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 3, 1}));
    std::vector<uint32> visited;
    holder.EnumProperties(
        [](cIVXProperty* p, void* c) { static_cast<std::vector<uint32>*>(c)->push_back(p->GetPropertyID()); },
        &visited);
    EXPECT_EQ(visited, (std::vector<uint32>{1, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}));
    EXPECT_EQ(U32Of(holder, 0x80000000), 0x80000001u);

    cVXPropertyHolder empty;
    EXPECT_TRUE(ListIds(empty).empty());
    EXPECT_FALSE(empty.GetPropertyList(nullptr));
}

TEST(PropertyHolder, TypedAddersSetInPlaceAndCopiesShareProperties) {
    cVXPropertyHolder holder;
    holder.AddProperty(9, 1u, false);
    cIVXProperty* before = holder.GetProperty(9);
    cVXPropertyHolder copy(holder);
    holder.AddProperty(9, 42u, false);
    EXPECT_EQ(holder.GetProperty(9), before) << "set in place";
    EXPECT_EQ(U32Of(copy, 9), 42u) << "the copy shares the property object";

    holder.CopyAddProperty(before, false);
    EXPECT_NE(holder.GetProperty(9), before) << "CopyAddProperty never shares the source";
    EXPECT_EQ(U32Of(holder, 9), 42u);
    EXPECT_TRUE(holder.RemoveProperty(9, false));
    EXPECT_FALSE(holder.RemoveProperty(9, false));
    EXPECT_FALSE(holder.HasProperty(9));
}

TEST(PropertyHolder, AnObjectValueIsHandedOutByInterfaceAndAMissingIdAnswersNothing) {
    cVXPropertyHolder holder;
    cJNAutoRefCount<cJNUnknownList> object(new cJNUnknownList);
    cJNAutoRefCount<cVXProperty> p(new cVXProperty(7));
    ASSERT_TRUE(p->SetValUnknown(object.get()));
    ASSERT_TRUE(holder.AddProperty(p.get(), false));
    cJNAutoRefCount<cIKWUnknownList> out;
    ASSERT_TRUE(holder.GetProperty(7, kIKWUnknownListIID, out.AsPPVoidParam()));
    EXPECT_EQ(out.get(), static_cast<cIKWUnknownList*>(object.get()));

    void* none = nullptr;
    EXPECT_FALSE(holder.GetProperty(8, kIKWUnknownListIID, &none));
    EXPECT_EQ(none, nullptr);
    uint32 value = 5;
    EXPECT_FALSE(holder.GetProperty(8, value));
    EXPECT_EQ(value, 5u);
}

// A saved-city stream for the tests: a memory stream that answers the saved-city interfaces and
// carries variants as a u32 tag 0 and the value's bytes through a serial record field.
class SavedCityStreams : public ::testing::Test {
protected:
    static bool WriteVariant(cIKWOStream& s, const cIKWVariant& v) {
        cJNAutoRefCount<cRamRecord> record(new cRamRecord());
        if (!record->SetFieldVariant(&v))
            return false;
        s.SetUint32(0);
        s.SetUint32(uint32(record->mBytes.size()));
        return s.SetVoid(record->mBytes.data(), uint32(record->mBytes.size()));
    }
    static bool ReadVariant(cIKWIStream& s, cIKWVariant& v) {
        uint32 tag = 1, size = 0;
        if (!s.GetUint32(tag) || tag != 0 || !s.GetUint32(size) || !s.CheckCount(size, 1))
            return false;
        std::vector<uint8> bytes(size);
        if (!s.GetVoid(bytes.data(), size))
            return false;
        cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
        cJNAutoRefCount<cIKWVariant> value;
        return record->GetFieldVariant(value.AsPPTypeParam()) && v.CopyFrom(*value);
    }
    static constexpr tVX9StreamVariantOps kOps{&WriteVariant, &ReadVariant, nullptr};
    void SetUp() override { VX9SetStreamVariantOps(&kOps); }
    void TearDown() override { VX9SetStreamVariantOps(nullptr); }
};

TEST_F(SavedCityStreams, HolderValuesSurviveASavedCityStream) {
    cVXPropertyHolder holder;
    holder.AddProperty(2, 7u, false);
    holder.AddProperty(1, cJNString("text"), false);
    VecOStream out(true);
    ASSERT_TRUE(holder.Write(out));

    cVXPropertyHolder back;
    back.AddProperty(99, 1u, false);
    VecIStream in(out.bytes, true);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.OwnCount(), 2u);
    EXPECT_EQ(U32Of(back, 2), 7u);
    cJNString text;
    EXPECT_TRUE(back.GetProperty(1, text));
    EXPECT_STREQ(text.ToChar(), "text");
}

TEST_F(SavedCityStreams, AHolderWithValuesFailsOnAStreamThatCannotCarryThem) {
    cVXPropertyHolder holder;
    holder.AddProperty(2, 7u, false);
    VecOStream plain;
    EXPECT_FALSE(holder.Write(plain)) << "ids alone would lose the values";

    cVXPropertyHolder empty;
    VecOStream plain2;
    EXPECT_TRUE(empty.Write(plain2));
}

TEST(PropertyHolderRecord, RejectsOtherVersionsAndCountsBeyondTheStream) {
    for (uint16 version : {1, 3}) {
        VecOStream out;
        out.SetUint16(version);
        out.SetUint32(0);
        cVXPropertyHolder holder;
        holder.AddProperty(4, 4u, false);
        VecIStream in(out.bytes);
        EXPECT_FALSE(holder.Read(in)) << version;
        EXPECT_EQ(holder.OwnCount(), 1u) << "left as it was";
    }
    VecOStream out;
    out.SetUint16(2);
    out.SetUint32(0x40000000); // a billion entries in a few bytes
    out.SetUint32(1);
    cVXPropertyHolder holder;
    VecIStream in(out.bytes);
    EXPECT_FALSE(holder.Read(in));
}

class ExemplarHolder : public PropsWorld {};

TEST_F(ExemplarHolder, OwnValuesOverrideTheDefaultExemplarUntilRemoved) {
    auto exemplar = NewExemplar(ExemplarKey(1));
    exemplar->AddProperty(0x20, 10u, false);
    exemplar->AddProperty(0x30, 30u, false);
    cVXExemplarPropertyHolder holder;
    holder.SetDefaultExemplar(exemplar.get());
    holder.AddProperty(0x20, 20u, false);
    EXPECT_EQ(U32Of(holder, 0x20), 20u);
    EXPECT_EQ(U32Of(holder, 0x30), 30u);
    EXPECT_EQ(ListIds(holder), (std::vector<uint32>{0x20, 0x30}))
        << "own first, then what the own table lacks";
    EXPECT_FALSE(holder.RemoveProperty(0x30, false)) << "inherited properties are not removed here";
    EXPECT_TRUE(holder.RemoveProperty(0x20, false));
    EXPECT_EQ(U32Of(holder, 0x20), 10u);
}

TEST_F(ExemplarHolder, EnumerationVisitsOwnPropertiesThenTheInheritedOnesTheyLack) {
    auto exemplar = NewExemplar(ExemplarKey(1));
    for (uint32 id : {1u, 3u, 5u})
        exemplar->AddProperty(id, 100 + id, false);
    cVXExemplarPropertyHolder holder;
    holder.SetDefaultExemplar(exemplar.get());
    holder.AddProperty(5, 5u, false);
    holder.AddProperty(2, 2u, false);

    struct Seen {
        std::vector<std::pair<uint32, uint32>> visits; // id, value
    } seen;
    const auto record = [](cIVXProperty* p, void* context) {
        uint32 value = 0;
        p->GetPropertyValue()->GetValUint32(value);
        static_cast<Seen*>(context)->visits.emplace_back(p->GetPropertyID(), value);
    };
    ASSERT_TRUE(holder.EnumProperties(record, &seen));
    // Own ones ascending; then the exemplar's list (descending) without the overridden 5.
    EXPECT_EQ(seen.visits, (std::vector<std::pair<uint32, uint32>>{{2, 2}, {5, 5}, {3, 103}, {1, 101}}));

    seen.visits.clear();
    const auto odd = [](cIVXProperty* p, void*) { return (p->GetPropertyID() & 1) != 0; };
    ASSERT_TRUE(holder.EnumProperties(odd, record, &seen));
    EXPECT_EQ(seen.visits, (std::vector<std::pair<uint32, uint32>>{{5, 5}, {3, 103}, {1, 101}}));

    EXPECT_FALSE(holder.EnumProperties(nullptr, &seen));
    EXPECT_FALSE(holder.EnumProperties(nullptr, record, &seen));
    EXPECT_FALSE(holder.EnumProperties(odd, nullptr, &seen));
}

TEST_F(ExemplarHolder, RecordKeyDropsOrKeepsTheDefaultExemplar) {
    auto stored = NewExemplar(ExemplarKey(5));
    stored->AddProperty(0x44, 4u, false);
    Store(ExemplarKey(5), Bytes(*stored));

    auto recordWithKey = [](const Key& key) {
        VecOStream out;
        cVXExemplarPropertyHolder empty;
        out.SetUint16(2);
        static_cast<const cVXPropertyHolder&>(empty).cVXPropertyHolder::Write(out);
        out.SetUint32(key.mGroup);
        out.SetUint32(key.mType);
        out.SetUint32(key.mInstance);
        return out.bytes;
    };
    cVXExemplarPropertyHolder holder;
    auto read = [&](const Key& key) {
        auto bytes = recordWithKey(key);
        VecIStream in(bytes);
        return holder.Read(in);
    };
    ASSERT_TRUE(read(ExemplarKey(5)));
    ASSERT_NE(holder.GetDefaultExemplar(), nullptr);
    EXPECT_EQ(U32Of(holder, 0x44), 4u);
    ASSERT_TRUE(read(ExemplarKey(6))) << "a missing exemplar is not an error";
    EXPECT_NE(holder.GetDefaultExemplar(), nullptr) << "and keeps the one there was";
    ASSERT_TRUE(read(Key()));
    EXPECT_EQ(holder.GetDefaultExemplar(), nullptr);
}

} // namespace

namespace {

using namespace propstest;

cRamSegment* gSavedCitySegment = nullptr;

// While alive, the saved city a holder's stream belongs to is a segment in memory.
struct SavedCity {
    static constexpr tVX9StreamVariantOps kOps{
        nullptr, nullptr, [](cIKWOStream&) -> cIKWPersistDBSegment* { return gSavedCitySegment; }};
    SavedCity() : segment(new cRamSegment) {
        gSavedCitySegment = segment.get();
        VX9SetStreamVariantOps(&kOps);
    }
    ~SavedCity() {
        VX9SetStreamVariantOps(nullptr);
        gSavedCitySegment = nullptr;
    }
    cJNAutoRefCount<cRamSegment> segment;
};

TEST_F(ExemplarHolder, SavesItsDefaultExemplarIntoTheSavedCityWhenAsked) {
    const SavedCity saved;
    cRamSegment* city = saved.segment.get();

    auto exemplar = NewExemplar(ExemplarKey(8));
    exemplar->AddProperty(0x44, 4u, false);
    cVXExemplarPropertyHolder holder;
    holder.SetDefaultExemplar(exemplar.get());
    VecOStream plainSave(true);
    ASSERT_TRUE(holder.Write(plainSave));
    EXPECT_TRUE(city->mRecords.empty()) << "only when the exemplar asks for it";

    exemplar->AddProperty(kPropertySaveExemplarWithHolder, 1u, false);
    VecOStream save(true);
    ASSERT_TRUE(holder.Write(save));
    ASSERT_EQ(city->mRecords.count(ExemplarKey(8)), 1u);
    EXPECT_EQ(city->mRecords[ExemplarKey(8)], Bytes(*exemplar)) << "the binary record";
}

TEST_F(ExemplarHolder, ADefaultExemplarThatCannotBeStoredLeavesTheSavedCitysRecordAsItWas) {
    const SavedCity saved;
    cRamSegment* city = saved.segment.get();

    auto exemplar = NewExemplar(ExemplarKey(8));
    exemplar->AddProperty(kPropertySaveExemplarWithHolder, 1u, false);
    exemplar->AddProperty(0x44, 4u, false);
    const std::vector<uint8> good = Bytes(*exemplar);
    cVXExemplarPropertyHolder holder;
    holder.SetDefaultExemplar(exemplar.get());
    // A value holding an object has no stored form: the exemplar's record fails after its first
    // properties are written.
    auto object = NewExemplar(ExemplarKey(9));
    exemplar->AddProperty(0x50, static_cast<cIKWUnknown*>(static_cast<cIVXResExemplar*>(object.get())), false);

    for (bool earlier : {false, true}) {
        city->mRecords.clear();
        if (earlier)
            city->mRecords[ExemplarKey(8)] = good;
        VecOStream save(true);
        EXPECT_TRUE(holder.Write(save)) << "the holder's own record is whole";
        if (earlier)
            EXPECT_EQ(city->mRecords[ExemplarKey(8)], good) << "the last good record stays whole";
        else
            EXPECT_EQ(city->mRecords.count(ExemplarKey(8)), 0u) << "no half-written record";
    }
    EXPECT_EQ(city->mAborts, 2);
}

// A text the record reader refuses (past 200,000 bytes) is not written into the saved city either:
// the last record the city can read stays. A text at the limit is written and reads back whole.
TEST_F(ExemplarHolder, ADefaultExemplarsTextPastWhatTheReaderTakesIsNotSavedWithTheCity) {
    const SavedCity saved;
    cRamSegment* city = saved.segment.get();
    for (const uint32 length : {200000u, 200001u}) {
        auto exemplar = NewExemplar(ExemplarKey(8));
        exemplar->AddProperty(kPropertySaveExemplarWithHolder, 1u, false);
        const std::string text(length, 'q');
        exemplar->AddProperty(0x44, cJNString(text.c_str()), false);
        cVXExemplarPropertyHolder holder;
        holder.SetDefaultExemplar(exemplar.get());
        const std::vector<uint8> earlier = {1, 2, 3};
        city->mRecords[ExemplarKey(8)] = earlier;
        VecOStream save(true);
        EXPECT_TRUE(holder.Write(save)) << length;
        if (length > 200000) {
            EXPECT_EQ(city->mRecords[ExemplarKey(8)], earlier) << "the record the city had stays";
            continue;
        }
        Store(ExemplarKey(8), city->mRecords[ExemplarKey(8)]);
        cJNAutoRefCount<cIVXResExemplar> back = LoadExemplar(ExemplarKey(8));
        ASSERT_TRUE(back) << "the saved record reads back";
        cJNString read;
        ASSERT_TRUE(back->AsIVXPropertyHolder()->GetProperty(0x44, read));
        EXPECT_EQ(read.Strlen(), length);
    }
}

} // namespace

namespace {

using namespace propstest;

class ResProperty : public PropsWorld {};

TEST_F(ResProperty, FetchesItsResourceWhenFirstAskedAndTakesOnlyResources) {
    auto target = NewExemplar(ExemplarKey(0x77));
    target->AddProperty(0x1, 5u, false);
    Store(ExemplarKey(0x77), Bytes(*target));

    auto* keyed = new cVXResProperty(9, ExemplarKey(0x77));
    cJNAutoRefCount<cIVXResProperty> keyedRef(keyed);
    cJNAutoRefCount<cIVXResExemplar> fetched;
    ASSERT_TRUE(keyed->GetPropertyValue()->GetValUnknown(kIVXResExemplarIID, fetched.AsPPVoidParam()));
    Key key;
    ASSERT_TRUE(fetched->GetKey(key));
    EXPECT_EQ(key, ExemplarKey(0x77));
    EXPECT_EQ(U32Of(*fetched->AsIVXPropertyHolder(), 0x1), 5u);

    auto* missing = new cVXResProperty(10, ExemplarKey(0x78));
    cJNAutoRefCount<cIVXResProperty> missingRef(missing);
    EXPECT_EQ(missing->GetPropertyValue()->GetValUnknown(), nullptr) << "nothing stored at the key";
    EXPECT_EQ(missing->GetPropertyKey(), ExemplarKey(0x78));

    // Only a value holding a persistent resource is taken; the key follows the resource.
    EXPECT_FALSE(missing->SetPropertyValue(static_cast<cIKWPersistResource*>(nullptr)));
    auto number = U32Property(1, 4);
    EXPECT_FALSE(missing->SetPropertyValue(*static_cast<const cIKWVariant*>(number.get())));
    cJNAutoRefCount<cVXProperty> holdsResource(new cVXProperty(2));
    holdsResource->SetValUnknown(fetched.get());
    EXPECT_TRUE(missing->SetPropertyValue(*static_cast<const cIKWVariant*>(holdsResource.get())));
    EXPECT_EQ(missing->GetPropertyKey(), ExemplarKey(0x77));
    cJNAutoRefCount<cIVXResExemplar> again;
    ASSERT_TRUE(missing->GetPropertyValue()->GetValUnknown(kIVXResExemplarIID, again.AsPPVoidParam()));
    EXPECT_EQ(again.get(), fetched.get());

    // Each face answers its own id; other ids go to the property part, then the resource part.
    void* face = nullptr;
    ASSERT_TRUE(missing->QueryInterface(kIVXPropertyIID, &face));
    EXPECT_EQ(face, static_cast<cIVXProperty*>(missing));
    missing->Release();
    ASSERT_TRUE(missing->QueryInterface(kIVXResPropertyIID, &face));
    EXPECT_EQ(face, static_cast<cIVXResProperty*>(missing));
    missing->Release();
    ASSERT_TRUE(missing->QueryInterface(kIKWPersistResourceIID, &face));
    EXPECT_EQ(face, static_cast<cIKWPersistResource*>(missing));
    missing->Release();
    EXPECT_FALSE(missing->QueryInterface(0x12345678, &face));
}

} // namespace

TEST_F(ExemplarHolder, ACopyHoldsTheDefaultExemplarOfItsOwn) {
    // A copy of an exemplar-backed holder shares the own properties and the default exemplar; each
    // holder keeps its own reference, so either may go first and the other still reads through.
    auto exemplar = NewExemplar(ExemplarKey(1));
    exemplar->AddProperty(0x30, 30u, false);
    const uint32 before = exemplar->AddRef() - 1;
    exemplar->Release();
    auto* original = new cVXExemplarPropertyHolder;
    original->AddRef();
    original->SetDefaultExemplar(exemplar.get());
    original->AddProperty(0x20, 20u, false);
    auto* copy = new cVXExemplarPropertyHolder(*original);
    copy->AddRef();
    EXPECT_EQ(copy->GetDefaultExemplar(), exemplar.get());
    EXPECT_EQ(copy->GetProperty(0x20), original->GetProperty(0x20)) << "own properties are shared";
    original->Release();
    EXPECT_EQ(U32Of(*copy, 0x20), 20u);
    EXPECT_EQ(U32Of(*copy, 0x30), 30u);
    copy->SetDefaultExemplar(nullptr);
    EXPECT_EQ(U32Of(*copy, 0x30), 0xDEADBEEFu);
    EXPECT_EQ(copy->Release(), 0u);
    EXPECT_EQ(exemplar->AddRef() - 1, before) << "every reference taken was given back";
    exemplar->Release();
}
