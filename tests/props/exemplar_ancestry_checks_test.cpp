#include <gtest/gtest.h>

#include "framework/object/unknown_list.h"
#include "props/props_world.h"
#include "props/vx_exemplar_cache.h"

namespace {

using namespace propstest;

std::vector<uint8> Word(uint32 v) {
    return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
}

// A binary record with the signature, the parent key and the bytes that follow it.
std::vector<uint8> BinaryRecord(const char* signature, const Key& parent, std::vector<uint8> rest = Word(0)) {
    std::vector<uint8> bytes(signature, signature + 8);
    for (uint32 w : {parent.mType, parent.mGroup, parent.mInstance}) {
        auto le = Word(w);
        bytes.insert(bytes.end(), le.begin(), le.end());
    }
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

class ExemplarAncestry : public PropsWorld {};

TEST_F(ExemplarAncestry, AParentOfTheWrongKindOrALoopThroughOneFailsTheLoad) {
    Store(ExemplarKey(1), BinaryRecord("EQZB1###", Key()));
    // Parents named by keys of the wrong type: an exemplar is never a parent.
    Store(ExemplarKey(2), BinaryRecord("EQZB1###", ExemplarKey(1)));
    Store(CohortKey(3), BinaryRecord("CQZB1###", ExemplarKey(1)));
    // A cohort record stored under the cohort type but written as an exemplar.
    Store(CohortKey(4), BinaryRecord("EQZB1###", Key()));
    Store(ExemplarKey(5), BinaryRecord("EQZB1###", CohortKey(4)));
    // A loop through both kinds: the cohort names the exemplar that names the cohort.
    Store(CohortKey(6), BinaryRecord("CQZB1###", ExemplarKey(7)));
    Store(ExemplarKey(7), BinaryRecord("EQZB1###", CohortKey(6)));
    // The same in the text form, the parent named itself.
    const std::string text = "CQZT1###\nParentCohort=Key:{0x200,0x8,0x05342861}\nPropCount=0\n";
    Store(CohortKey(8), Raw(text));

    EXPECT_TRUE(LoadExemplar(ExemplarKey(1)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(2)));
    EXPECT_FALSE((Load<cIVXResExemplarCohort>(CohortKey(3), kIVXResExemplarCohortIID)));
    EXPECT_FALSE((Load<cIVXResExemplarCohort>(CohortKey(4), kIVXResExemplarCohortIID)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(5)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(7)));
    EXPECT_FALSE((Load<cIVXResExemplarCohort>(CohortKey(6), kIVXResExemplarCohortIID)));
    EXPECT_FALSE((Load<cIVXResExemplarCohort>(CohortKey(8), kIVXResExemplarCohortIID)));
}

// A record has its signature, its parent named on the first line by a key of three numbers, then its
// property count, and every property it counts; a binary property is a value (kind 0) or a key
// (kind 1), nothing else.
TEST_F(ExemplarAncestry, RecordsWithAMalformedHeadOrAnUnknownPropertyKindFailTheLoad) {
    Store(ExemplarKey(0x50), Raw("EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0}\nPropCount=0\n"));
    Store(ExemplarKey(0x51), Raw("EQZT1###\r\nParent=Key:{0x0,0x0,0x0}\nPropCount=0\n"));
    Store(ExemplarKey(0x52), Raw("EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0,0x0}\nPropCount=0\n"));
    std::vector<uint8> kindTwo = Word(1);
    for (uint8 b : Word(0x10))
        kindTwo.push_back(b);
    // Kind 2, followed by what would name a record that loads, were it taken for a key.
    kindTwo.push_back(2);
    const Key named = ExemplarKey(0x50);
    for (uint32 w : {named.mType, named.mGroup, named.mInstance})
        for (uint8 b : Word(w))
            kindTwo.push_back(b);
    Store(ExemplarKey(0x53), BinaryRecord("EQZB1###", Key(), kindTwo));
    Store(ExemplarKey(0x54), BinaryRecord("EQXB1###", Key()));
    Store(ExemplarKey(0x55), Raw("EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0}\nCount=0\n"));
    // A property that cannot be read is not passed over for the ones after it.
    Store(ExemplarKey(0x56), Raw("EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0}\nPropCount=2\n"
                                 "0x10:{\"a\"}=Uint32:0\n0x11:{\"b\"}=Uint32:0:{0x1}\n"));
    Store(ExemplarKey(0x57), Raw("EQZT1###\r\nParentCohort=Key:{0x0,0x0,0x0}\nPropCount=1\n"
                                 "0x11:{\"b\"}=Uint32:0:{0x1}\n"));

    EXPECT_TRUE(LoadExemplar(ExemplarKey(0x50)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x51)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x52)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x53)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x54)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x55)));
    EXPECT_FALSE(LoadExemplar(ExemplarKey(0x56)));
    EXPECT_TRUE(LoadExemplar(ExemplarKey(0x57)));
}

TEST_F(ExemplarAncestry, ArrayCountsBeyondTheRecordFailWithoutReservingThem) {
    // id 0x10, kind 0, then the variant code and an element count far beyond the bytes left. (Text,
    // 0x800C, is a string field, whose unmarked form runs to the end of the record.)
    const uint32 codes[] = {0x8003, 0x800B, 0x8010, 0x8004, 0x8000};
    uint32 instance = 0x40;
    for (uint32 code : codes) {
        std::vector<uint8> rest = Word(1);
        for (uint32 w : {0x10u})
            for (uint8 b : Word(w))
                rest.push_back(b);
        rest.push_back(0);
        for (uint32 w : {code, 0xFFFFFFFFu, 7u})
            for (uint8 b : Word(w))
                rest.push_back(b);
        Store(ExemplarKey(instance), BinaryRecord("EQZB1###", Key(), rest));
        EXPECT_FALSE(LoadExemplar(ExemplarKey(instance))) << std::hex << code;
        ++instance;
    }
}

class CachedAncestry : public PropsWorld {
protected:
    CachedAncestry() {
        cache = new cVXExemplarCache;
        cache.get()->Init();
    }
    ~CachedAncestry() override { cache.get()->Shutdown(); }
    cJNAutoRefCount<cVXExemplarCache> cache;
};

TEST_F(CachedAncestry, RemovalsInAParentReachCachedChildren) {
    auto top = NewCohort(CohortKey(1));
    top->AddProperty(0x20, 2u, false);
    top->AddProperty(0x30, 3u, false);
    auto mid = NewCohort(CohortKey(2));
    mid->SetParent(top.get(), false);
    auto e = NewExemplar(ExemplarKey(3));
    e->SetCohort(mid.get(), false);
    cache->AddCohort(top.get());
    cache->AddCohort(mid.get());
    cache->AddExemplar(e.get(), false);

    EXPECT_TRUE(top->RemoveProperty(0x20, true));
    for (int tick = 0; tick < 5; ++tick)
        Deliver();
    EXPECT_FALSE(e->HasProperty(0x20));
    EXPECT_FALSE(mid->HasProperty(0x20));
    EXPECT_EQ(U32Of(*e, 0x30), 3u);

    // A value changed in the top cohort's own property is seen below at once: the object is shared.
    top->AddProperty(0x30, 9u, false);
    EXPECT_EQ(U32Of(*e, 0x30), 9u);

    top->RemoveAllProperties(true);
    for (int tick = 0; tick < 5; ++tick)
        Deliver();
    EXPECT_FALSE(e->HasProperty(0x30));
    EXPECT_EQ(server->GetMessageQueueSize(), 0u);

    // The top cohort gone from the cache while still the grandparent: the chain stays readable.
    mid->AddProperty(0x40, 4u, true);
    Deliver();
    EXPECT_TRUE(cache->RemoveCohort(top.get(), true));
    top = nullptr;
    EXPECT_EQ(mid->GetParent(), nullptr);
    EXPECT_EQ(U32Of(*e, 0x40), 4u);
}

} // namespace

namespace {

// Matches every exemplar and, on the first one it is shown, adds more exemplars to the cache.
class AddingQuery : public cIVXExemplarCacheQueryDef {
public:
    AddingQuery(cVXExemplarCache& cache, std::vector<cJNAutoRefCount<cVXResExemplar>>& more)
        : mCache(cache), mMore(more) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    uint32 GetQueryID() override { return 0; }
    bool ExemplarMatches(cIVXResExemplar*) override {
        for (auto& e : mMore)
            mCache.AddExemplar(e.get(), false);
        mMore.clear();
        return true;
    }
    bool IsRetained() override { return false; }
    bool IsAutoUpdated() override { return false; }

private:
    cVXExemplarCache& mCache;
    std::vector<cJNAutoRefCount<cVXResExemplar>>& mMore;
};

TEST_F(CachedAncestry, AQueryThatAddsExemplarsWhileItRuns) {
    auto first = NewExemplar(ExemplarKey(1));
    cache->AddExemplar(first.get(), false);
    std::vector<cJNAutoRefCount<cVXResExemplar>> more;
    for (uint32 i = 2; i < 40; ++i)
        more.push_back(NewExemplar(ExemplarKey(i)));
    AddingQuery query(*cache.get(), more);
    cJNAutoRefCount<cIKWUnknownList> result;
    ASSERT_TRUE(cache->PerformQuery(&query, result.AsPPTypeParam()));
    EXPECT_EQ(cache->ExemplarCount(), 39u);
    EXPECT_GE(result->Size(), 1u);
}

} // namespace

namespace {

TEST_F(ExemplarAncestry, EveryTypedAdderOfAnInheritedIdMakesAnOwnOverride) {
    auto top = NewCohort(CohortKey(1));
    for (uint32 id : {0x10u, 0x20u, 0x30u, 0x40u})
        top->AddProperty(id, id, false);
    auto e = NewExemplar(ExemplarKey(2));
    e->SetCohort(top.get(), false);
    const uint8 bytes[] = {1, 2, 3, 4};
    cJNAutoRefCount<cVXProperty> object(new cVXProperty(0x99));
    EXPECT_TRUE(e->AddProperty(0x10, 7u, false));
    EXPECT_TRUE(e->AddProperty(0x20, cJNString("own"), false));
    EXPECT_TRUE(e->AddProperty(0x30, static_cast<void*>(const_cast<uint8*>(bytes)), 4, false));
    EXPECT_TRUE(
        e->AddProperty(0x40, static_cast<cIKWUnknown*>(static_cast<cIVXProperty*>(object.get())), false));
    for (uint32 id : {0x10u, 0x20u, 0x30u, 0x40u}) {
        EXPECT_EQ(U32Of(*top, id), id) << "the cohort keeps " << id;
        EXPECT_TRUE(e->IsPropertyLocal(id)) << id;
        EXPECT_NE(e->GetProperty(id), top->GetProperty(id)) << id;
    }
    EXPECT_EQ(U32Of(*e, 0x10), 7u);
    cJNString text;
    EXPECT_TRUE(e->AsIVXPropertyHolder()->GetProperty(0x20, text));
    EXPECT_STREQ(text.ToChar(), "own");
    // The copy adder never shares: an inherited property copied in becomes an own one of its own.
    EXPECT_TRUE(e->RemoveAllProperties(false));
    EXPECT_TRUE(e->CopyAddProperty(top->GetProperty(0x10), false));
    EXPECT_TRUE(e->IsPropertyLocal(0x10));
    EXPECT_NE(e->GetProperty(0x10), top->GetProperty(0x10));
    EXPECT_TRUE(e->AddProperty(0x10, 8u, false));
    EXPECT_EQ(U32Of(*top, 0x10), 0x10u);
}

} // namespace

namespace {

TEST_F(ExemplarAncestry, AMissingParentAtAnyLevelFailsTheLoadUntilItIsStored) {
    // exemplar 1 -> cohort 2 -> cohort 3 -> cohort 4, each record stored in turn; with a level
    // missing the exemplar does not load, and once every level is there it answers the top's
    // property through the shared resource manager, whatever failed loads came before.
    auto top = NewCohort(CohortKey(4));
    top->AddProperty(0x44, 44u, false);
    auto mid = NewCohort(CohortKey(3));
    mid->SetParent(top.get(), false);
    auto low = NewCohort(CohortKey(2));
    low->SetParent(mid.get(), false);
    auto e = NewExemplar(ExemplarKey(1));
    e->SetCohort(low.get(), false);
    const std::vector<std::pair<Key, std::vector<uint8>>> records{
        {ExemplarKey(1), Bytes(*e)}, {CohortKey(2), Bytes(*low)}, {CohortKey(3), Bytes(*mid)},
        {CohortKey(4), Bytes(*top, true)}};
    auto shared = [&](const Key& key) {
        cJNAutoRefCount<cIVXResExemplar> out;
        rm->GetResource(key, kIVXResExemplarIID, out.AsPPVoidParam(), 0, nullptr);
        return out;
    };
    for (size_t stored = 1; stored < records.size(); ++stored) {
        Store(records[stored - 1].first, records[stored - 1].second);
        SCOPED_TRACE(stored);
        EXPECT_FALSE(shared(ExemplarKey(1)));
        EXPECT_FALSE(LoadExemplar(ExemplarKey(1)));
    }
    Store(records.back().first, records.back().second);
    for (auto loaded : {shared(ExemplarKey(1)), LoadExemplar(ExemplarKey(1))}) {
        ASSERT_TRUE(loaded);
        EXPECT_EQ(U32Of(*loaded->AsIVXPropertyHolder(), 0x44), 44u);
        ASSERT_TRUE(loaded->GetCohort());
        ASSERT_TRUE(loaded->GetCohort()->GetParent());
        EXPECT_TRUE(loaded->GetCohort()->GetParent()->GetParent());
    }
}

} // namespace
