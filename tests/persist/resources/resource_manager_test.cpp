#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "at_scope_end.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/test_env.h"
#include "persist/resource_manager_support.h"
#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_cache_strategy_basic.h"
#include "persist/resources/kw_persist_resource_key_filters.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"

using namespace rmtest;

namespace {

template <typename T> T* Hold(T* p) {
    p->AddRef();
    return p;
}

uint32 RefCount(cIKWUnknown* p) {
    p->AddRef();
    return p->Release();
}

// A manager with three segments (registered a, b, then c at the back) and two factories.
class ResourceManagerTest : public ::testing::Test {
protected:
    ResourceManagerTest() {
        rm = Hold(new cKWPersistResourceManager);
        numbers = Hold(new cNumberFactory);
        strings = Hold(new cJNStringResourceFactory);
        for (auto** s : {&a, &b, &c})
            *s = Hold(new cCountingSegment);
        a->mId = 1;
        b->mId = 2;
        c->mId = 3;
        a->mRecords[{kNumberType, 0, 1}] = U32(11);
        b->mRecords[{kNumberType, 0, 1}] = U32(21); // b is searched first: registered later
        a->mRecords[{kNumberType, 0, 2}] = U32(12);
        c->mRecords[{kNumberType, 0, 2}] = U32(32); // c is at the back: answers only what no other holds
        c->mRecords[{kNumberType, 0, 3}] = U32(33);
        b->mRecords[{kJNStringResourceType, 5, 1}] = {3, 0, 0, 0, 'a', 'b', 'c'};
        EXPECT_TRUE(rm->RegisterDBSegment(*a));
        EXPECT_TRUE(rm->RegisterDBSegment(*b));
        EXPECT_TRUE(rm->RegisterDBSegmentBack(*c));
        EXPECT_TRUE(rm->RegisterObjectFactory(kNumberFactoryClass, kNumberType, numbers));
        EXPECT_TRUE(rm->RegisterObjectFactory(kStringFactoryClass, kJNStringResourceType, strings));
    }
    ~ResourceManagerTest() override {
        rm->Release();
        for (auto* s : {a, b, c})
            s->Release();
        EXPECT_EQ(numbers->live, 0) << "every resource went with the manager";
        numbers->Release();
        strings->Release();
    }

    cNumberResource* Number(const Key& key) {
        cIKWPersistResource* r = nullptr;
        if (!rm->GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr))
            return nullptr;
        return static_cast<cNumberResource*>(r);
    }

    cKWPersistResourceManager* rm;
    cNumberFactory* numbers;
    cJNStringResourceFactory* strings;
    cCountingSegment* a;
    cCountingSegment* b;
    cCountingSegment* c;
};

} // namespace

TEST_F(ResourceManagerTest, ServesTypedResourcesByKeyInSegmentPriorityOrder) {
    struct Case {
        Key key;
        uint32 value;
    } cases[] = {{{kNumberType, 0, 1}, 21}, {{kNumberType, 0, 2}, 12}, {{kNumberType, 0, 3}, 33}};
    for (const Case& cs : cases) {
        cNumberResource* r = Number(cs.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->mValue, cs.value);
        EXPECT_EQ(r->GetKey(), cs.key);
        r->Release();
    }
    EXPECT_EQ(rm->GetSegmentByIndex(0), b);
    EXPECT_EQ(rm->GetSegmentByIndex(2), c);
    EXPECT_EQ(rm->GetSegmentByIndex(3), nullptr);

    // The string factory serves its type as a string.
    cIKWString* text = nullptr;
    ASSERT_TRUE(rm->GetResource({kJNStringResourceType, 5, 1}, kIKWStringIID, reinterpret_cast<void**>(&text), 0,
                                nullptr));
    EXPECT_STREQ(text->ToChar(), "abc");
    text->Release();

    // Missing keys and types without a factory fail; the latter ask no segment.
    void* out = nullptr;
    EXPECT_FALSE(rm->GetResource({kNumberType, 0, 9}, kIKWPersistResourceIID, &out, 0, nullptr));
    const int asked = a->tests + b->tests + c->tests;
    EXPECT_FALSE(rm->GetResource({0x999, 0, 1}, kIKWPersistResourceIID, &out, 0, nullptr));
    EXPECT_EQ(a->tests + b->tests + c->tests, asked);
    EXPECT_EQ(out, nullptr);
}

// A record its factory cannot read (a damaged plug-in's) is left out and named on the console, once:
// nothing is cached for it, so every fetch reads it again.
TEST_F(ResourceManagerTest, ARecordItsFactoryCannotReadIsNamedOnceOnTheConsole) {
    const Key damaged{kNumberType, 0x12, 0x34};
    a->mRecords[damaged] = {1, 2}; // too short for the number the factory reads
    TempFolder folder;
    const std::string console = folder / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Number(damaged), nullptr);
    cNumberResource* good = Number({kNumberType, 0, 3});
    platform::SetConsoleLogFile("");
    ASSERT_NE(good, nullptr) << "a good record still reads";
    good->Release();
    const std::string text = ReadFile(console);
    const std::string line =
        "The resource 0x00001234 0x00000012 0x00000034 of \"an unnamed segment\" cannot be read";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "named once\n" << text;
    EXPECT_EQ(text.find("0x00000003 of"), std::string::npos) << "good records are not named";
}

TEST_F(ResourceManagerTest, ReRegisteringMovesTheSegmentAndKeepsOneReference) {
    EXPECT_EQ(RefCount(a), 2u); // the test's and the manager's
    EXPECT_TRUE(rm->RegisterDBSegment(*a));
    EXPECT_EQ(RefCount(a), 2u);
    EXPECT_EQ(rm->GetSegmentCount(), 3u);
    EXPECT_EQ(rm->GetSegmentByIndex(0), a);
    cNumberResource* r = Number({kNumberType, 0, 1});
    EXPECT_EQ(r->mValue, 11u);
    r->Release();

    EXPECT_TRUE(rm->UnregisterDBSegment(*a));
    EXPECT_FALSE(rm->UnregisterDBSegment(*a));
    EXPECT_FALSE(rm->TestDBSegment(*a));
    EXPECT_EQ(RefCount(a), 1u);

    cIKWPersistDBSegment* found = nullptr;
    EXPECT_TRUE(rm->FindDBSegment(3u, &found));
    EXPECT_EQ(found, c);
    found->Release();
    EXPECT_FALSE(rm->FindDBSegment(1u, &found));
    EXPECT_EQ(found, nullptr);

    cIKWPersistDBSegment* listed[4] = {};
    uint32 count = 1;
    EXPECT_EQ(rm->EnumerateDBSegments(listed, count), 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(listed[0], b);
    listed[0]->Release();
}

TEST_F(ResourceManagerTest, SharedResourcesAreCachedAndPrivateOnesAreNot) {
    const Key key{kNumberType, 0, 1};
    cNumberResource* first = Number(key);
    cNumberResource* second = Number(key);
    EXPECT_EQ(first, second);
    EXPECT_EQ(numbers->serialReads, 1);
    EXPECT_TRUE(rm->HasRegisteredResource(key));
    first->Release();
    second->Release();

    cIKWPersistResource* p1 = nullptr;
    cIKWPersistResource* p2 = nullptr;
    const Key other{kNumberType, 0, 3};
    ASSERT_TRUE(rm->GetPrivateResource(other, kIKWPersistResourceIID, reinterpret_cast<void**>(&p1), 0, nullptr));
    ASSERT_TRUE(rm->GetPrivateResource(other, kIKWPersistResourceIID, reinterpret_cast<void**>(&p2), 0, nullptr));
    EXPECT_NE(p1, p2);
    EXPECT_FALSE(rm->HasRegisteredResource(other));
    p1->Release();
    p2->Release();

    // A cached resource asked for an interface it lacks: false, and it stays cached.
    void* out = nullptr;
    EXPECT_FALSE(rm->GetResource(key, kIKWStringIID, &out, 0, nullptr));
    EXPECT_TRUE(rm->HasRegisteredResource(key));

    cIKWPersistResourceKeyList* list = nullptr;
    EXPECT_EQ(rm->GetResourceListForType(&list, kNumberType), 1u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetKey(0), key);
    list->Release();
    EXPECT_EQ(rm->GetAvailableResourceList(&list, nullptr), 6u) << "a key in two segments is listed twice";
    list->Release();
}

TEST_F(ResourceManagerTest, ForcedCollectionDropsWhatOnlyTheCacheHolds) {
    cNumberResource* kept = Number({kNumberType, 0, 1});
    cNumberResource* outer = Number({kNumberType, 0, 2});
    cNumberResource* inner = Number({kNumberType, 0, 3});
    // outer holds inner: inner is free only once outer has gone, in a later pass.
    outer->mHeld = inner;
    outer->Release();
    EXPECT_EQ(numbers->live, 3);

    EXPECT_FALSE(rm->IsGarbageCollectionActive()) << "idle collection is off; forcing runs regardless";
    EXPECT_TRUE(rm->ForceGarbageCollection());
    EXPECT_EQ(numbers->live, 1);
    EXPECT_TRUE(rm->HasRegisteredResource({kNumberType, 0, 1}));
    EXPECT_FALSE(rm->HasRegisteredResource({kNumberType, 0, 2}));
    EXPECT_FALSE(rm->HasRegisteredResource({kNumberType, 0, 3}));
    EXPECT_FALSE(rm->ForceGarbageCollection()) << "everything left is held elsewhere";

    // Collection off: idle calls free nothing.
    kept->Release();
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(rm->OnIdle(0));
    EXPECT_EQ(numbers->live, 1);
    // On: the 129th idle call runs one pass.
    rm->SetGarbageCollectionActive(true);
    for (int i = 0; i < 128; ++i)
        rm->OnIdle(0);
    EXPECT_EQ(numbers->live, 1);
    rm->OnIdle(0);
    EXPECT_EQ(numbers->live, 0);
    // A dropped key is read again on the next request.
    cNumberResource* again = Number({kNumberType, 0, 1});
    EXPECT_EQ(numbers->serialReads, 4);
    again->Release();
}

TEST_F(ResourceManagerTest, CacheStrategyOrderEvictionAndListingAreDeterministic) {
    cKWPersistCacheStrategyBasic basic;
    basic.AddRef();
    std::vector<uint32> listed;
    std::vector<uint32> deaths;
    // Resources made in one order, cached in another: listing and collection go by key.
    std::vector<cNumberResource*> made;
    for (uint32 instance : {7u, 2u, 9u, 4u}) {
        auto* r = new cNumberResource(&numbers->live);
        r->AddRef();
        r->mValue = instance;
        r->mDeaths = &deaths;
        EXPECT_TRUE(basic.CacheResource({kNumberType, 1, instance}, *r));
        made.push_back(r);
    }
    EXPECT_FALSE(basic.CacheResource({kNumberType, 1, 7}, *made[1])) << "a cached key keeps its resource";
    cKWPersistResourceKeyList list;
    list.AddRef();
    EXPECT_EQ(basic.GetCachedResourceList(&list, nullptr), 4u);
    for (uint32 i = 0; i < list.Size(); ++i)
        listed.push_back(list.GetKey(i).mInstance);
    EXPECT_EQ(listed, (std::vector<uint32>{2, 4, 7, 9}));
    EXPECT_EQ(basic.GetCachedResourceList(nullptr, nullptr), 4u);
    for (auto* r : made)
        r->Release();
    EXPECT_TRUE(basic.GarbageCollect());
    EXPECT_EQ(numbers->live, 0);
    EXPECT_EQ(deaths, (std::vector<uint32>{2, 4, 7, 9})) << "dropped in key order";
    EXPECT_FALSE(basic.GarbageCollect());
}

TEST_F(ResourceManagerTest, AStrategysKeyFilterDecidesWhatItListsAndCaches) {
    auto* basic = Hold(new cKWPersistCacheStrategyBasic);
    auto* byType = Hold(new cKWPersistResourceKeyFilterByType(kNumberType));
    EXPECT_TRUE(basic->SetKeyFilter(byType));
    EXPECT_TRUE(basic->SetKeyFilter(byType)) << "the same filter again";
    EXPECT_EQ(RefCount(byType), 2u) << "ours and the strategy's one";
    EXPECT_EQ(basic->GetKeyFilter(), byType);
    EXPECT_TRUE(basic->CanCacheResource({kNumberType, 1, 1}));
    EXPECT_FALSE(basic->CanCacheResource({kJNStringResourceType, 1, 1}));

    // What is cached past the filter is kept but never listed.
    std::vector<cNumberResource*> made;
    for (const Key& key : {Key(kNumberType, 1, 1), Key(kNumberType, 1, 2), Key(kJNStringResourceType, 1, 3)}) {
        auto* r = new cNumberResource(&numbers->live);
        r->AddRef();
        EXPECT_TRUE(basic->CacheResource(key, *r));
        made.push_back(r);
    }
    cKWPersistResourceKeyList list;
    list.AddRef();
    EXPECT_EQ(basic->GetCachedResourceList(&list, nullptr), 2u);
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(basic->GetCachedResourceListForType(nullptr, kNumberType), 2u);
    EXPECT_EQ(basic->GetCachedResourceListForType(nullptr, kJNStringResourceType), 0u);
    EXPECT_TRUE(basic->SetKeyFilter(nullptr));
    EXPECT_EQ(RefCount(byType), 1u) << "the strategy let go of its filter";
    EXPECT_EQ(basic->GetCachedResourceListForType(nullptr, kJNStringResourceType), 1u);
    for (auto* r : made)
        r->Release();
    basic->Release();
    byType->Release();
    EXPECT_EQ(numbers->live, 0);
}

TEST_F(ResourceManagerTest, NewResourcesTakeFreshIdsAndSecondStrategiesComeFirst) {
    cIKWPersistResource* r1 = nullptr;
    cIKWPersistResource* r2 = nullptr;
    ASSERT_TRUE(rm->GetNewResource(kNumberType, kIKWPersistResourceIID, reinterpret_cast<void**>(&r1), 0, nullptr));
    ASSERT_TRUE(rm->GetNewResource(kNumberType, kIKWPersistResourceIID, reinterpret_cast<void**>(&r2), 0, nullptr));
    EXPECT_EQ(r1->GetKey(), Key(kNumberType, 0, 0xFFFF));
    EXPECT_EQ(r2->GetKey(), Key(kNumberType, 0, 0x10000));
    // By key, for a cached key: the caller gets a new resource and the cache keeps the first.
    cIKWPersistResource* r3 = nullptr;
    ASSERT_TRUE(rm->GetNewResource(r1->GetKey(), kIKWPersistResourceIID, reinterpret_cast<void**>(&r3), 0, nullptr));
    EXPECT_NE(r3, r1);
    cIKWPersistResource* cached = nullptr;
    ASSERT_TRUE(rm->GetResource(r1->GetKey(), kIKWPersistResourceIID, reinterpret_cast<void**>(&cached), 0, nullptr));
    EXPECT_EQ(cached, r1);
    EXPECT_TRUE(rm->RegisterResource(r3)) << "already cached: true, earlier one kept";
    for (auto* r : {r1, r2, r3, cached})
        r->Release();

    // A second strategy only for strings is asked first and takes only strings.
    auto* onlyStrings = Hold(new cKWPersistCacheStrategyBasic);
    cJNAutoRefCount<cIKWPersistResourceKeyFilter> filter(new cKWPersistResourceKeyFilterByType(kJNStringResourceType));
    onlyStrings->SetKeyFilter(filter);
    EXPECT_TRUE(rm->AddCacheStrategy(onlyStrings));
    EXPECT_FALSE(rm->AddCacheStrategy(onlyStrings));
    EXPECT_FALSE(rm->AddCacheStrategy(nullptr));
    cIKWString* text = nullptr;
    ASSERT_TRUE(rm->GetResource({kJNStringResourceType, 5, 1}, kIKWStringIID, reinterpret_cast<void**>(&text), 0,
                                nullptr));
    text->Release();
    cNumberResource* n = Number({kNumberType, 0, 1});
    n->Release();
    EXPECT_EQ(onlyStrings->GetCachedCount(), 1u);
    EXPECT_TRUE(onlyStrings->HasCachedResource({kJNStringResourceType, 5, 1}));
    EXPECT_TRUE(rm->UnregisterResource({kJNStringResourceType, 5, 1}));
    EXPECT_EQ(onlyStrings->GetCachedCount(), 0u);
    EXPECT_TRUE(rm->RemoveCacheStrategy(onlyStrings));
    EXPECT_FALSE(rm->RemoveCacheStrategy(onlyStrings));
    onlyStrings->Release();
}

// The manager asks its own strategy without going through the strategy's lock: a strategy put in
// front of it must still answer first, and once that one goes, the manager's own answers again.
TEST_F(ResourceManagerTest, AStrategyInFrontAnswersBeforeTheManagersOwnForTheSameKey) {
    const Key key{kNumberType, 0, 1};
    cNumberResource* own = Number(key);
    ASSERT_NE(own, nullptr);
    cIKWPersistResource* other = nullptr;
    ASSERT_TRUE(rm->GetPrivateResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&other), 0, nullptr));
    auto* front = Hold(new cKWPersistCacheStrategyBasic);
    ASSERT_TRUE(front->CacheResource(key, *other));
    ASSERT_TRUE(rm->AddCacheStrategy(front));

    cNumberResource* asked = Number(key);
    EXPECT_EQ(asked, other) << "the strategy in front answers";
    asked->Release();
    EXPECT_TRUE(rm->RemoveCacheStrategy(front));
    asked = Number(key);
    EXPECT_EQ(asked, own) << "the manager's own strategy still holds its resource";
    asked->Release();
    EXPECT_EQ(numbers->serialReads, 2) << "one read for each strategy's resource, none since";

    front->Release();
    other->Release();
    own->Release();
}

TEST_F(ResourceManagerTest, SavingRewritesOrCreatesAndLeavesTheSegmentWholeOnFailure) {
    cRamSegment out;
    out.AddRef();
    out.mRecords[{kNumberType, 0, 1}] = U32(0);
    cNumberResource* r = Number({kNumberType, 0, 1});
    r->mValue = 77;
    EXPECT_TRUE(rm->SaveResource(r, {kNumberType, 0, 1}, out));
    EXPECT_EQ(out.mRecords[Key(kNumberType, 0, 1)], U32(77)) << "the existing record is rewritten";
    r->Release();

    EXPECT_TRUE(rm->Save({kNumberType, 0, 3}, out));
    EXPECT_EQ(out.mRecords[Key(kNumberType, 0, 3)], U32(33)) << "a new record under the key";

    // A failed write aborts: the segment keeps what it had.
    numbers->failWrites = true;
    EXPECT_FALSE(rm->Save({kNumberType, 0, 1}, out));
    EXPECT_EQ(out.mRecords[Key(kNumberType, 0, 1)], U32(77));
    numbers->failWrites = false;
    // No factory for the type: false and no new record.
    auto* orphan = Hold(new cNumberResource(&numbers->live));
    orphan->SetKey({0x999, 0, 1});
    const int aborts = out.mAborts;
    EXPECT_FALSE(rm->SaveResource(orphan, orphan->GetKey(), out));
    EXPECT_EQ(out.mRecords.count(Key(0x999, 0, 1)), 0u);
    EXPECT_EQ(out.mAborts, aborts + 1);
    orphan->Release();

    // One failing key does not stop the others.
    cKWPersistResourceKeyList keys;
    keys.AddRef();
    keys.Insert({kNumberType, 0, 9}); // nowhere
    keys.Insert({kNumberType, 0, 2});
    EXPECT_FALSE(rm->Save(keys, out));
    EXPECT_EQ(out.mRecords[Key(kNumberType, 0, 2)], U32(12));
}

TEST_F(ResourceManagerTest, SavingOverALongerRecordLeavesOnlyTheNewBytes) {
    cRamSegment out;
    out.AddRef();
    out.mRecords[{kNumberType, 0, 1}] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    cNumberResource* r = Number({kNumberType, 0, 1});
    r->mValue = 77;
    EXPECT_TRUE(rm->SaveResource(r, {kNumberType, 0, 1}, out));
    EXPECT_EQ(out.mRecords[Key(kNumberType, 0, 1)], U32(77)) << "no bytes of the old record are left behind";
    r->Release();
}

TEST_F(ResourceManagerTest, FactoriesComeAndGoByClassId) {
    EXPECT_EQ(rm->GetFactoryCount(), 2u);
    EXPECT_EQ(rm->GetFactoryByIndex(0), strings) << "ordered by class id";
    EXPECT_EQ(rm->GetFactoryByIndex(1), numbers);
    EXPECT_EQ(rm->GetFactoryByIndex(2), nullptr);
    EXPECT_TRUE(rm->UnregisterObjectFactory(kNumberFactoryClass));
    EXPECT_FALSE(rm->UnregisterObjectFactory(kNumberFactoryClass));
    void* out = nullptr;
    EXPECT_FALSE(rm->GetResource({kNumberType, 0, 1}, kIKWPersistResourceIID, &out, 0, nullptr));
    // Registered again under the same class id, the type finds it again.
    EXPECT_TRUE(rm->RegisterObjectFactory(kNumberFactoryClass, 0x5555, numbers));
    cNumberResource* r = Number({kNumberType, 0, 1});
    ASSERT_NE(r, nullptr);
    r->Release();

    cKWPersistResourceManager empty;
    empty.AddRef();
    cIKWPersistResourceKeyList* list = nullptr;
    EXPECT_EQ(empty.GetAvailableResourceList(&list, nullptr), 0u);
    ASSERT_NE(list, nullptr);
    list->Release();
    EXPECT_TRUE(empty.OnIdle(0));
    EXPECT_FALSE(empty.RegisterObjectFactory(0x7E57FFFF, 1, nullptr)) << "no class for the id";
}

TEST_F(ResourceManagerTest, SegmentThatCallsBackWhileAskedDisturbsNoWalk) {
    // While asked, b unregisters itself and a registers a new segment: the walk in progress
    // finishes on the list it started with, and the change holds afterwards.
    auto* late = Hold(new cCountingSegment);
    late->mRecords[{kNumberType, 0, 1}] = U32(99);
    b->onTest = [&] {
        b->onTest = nullptr;
        rm->UnregisterDBSegment(*b);
        rm->RegisterDBSegment(*late);
    };
    cNumberResource* r = Number({kNumberType, 0, 1});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mValue, 21u) << "b still answered the walk it was asked in";
    r->Release();
    EXPECT_EQ(rm->GetSegmentByIndex(0), late);
    EXPECT_FALSE(rm->TestDBSegment(*b));
    late->Release();
}

TEST_F(ResourceManagerTest, StrategyThatChangesTheStrategyListWhileAskedDisturbsNoWalk) {
    // Asked first, the strategy takes itself out of the list and puts a new one in. The request
    // finishes on the list it started with (the basic strategy still answers), and the strategy,
    // whose only other reference was the list's, lives until the request is over.
    struct cSelfRemoving : cKWPersistCacheStrategyBasic {
        cKWPersistResourceManager* manager = nullptr;
        cIKWPersistCacheStrategy* replacement = nullptr;
        bool* destroyed = nullptr;
        ~cSelfRemoving() override { *destroyed = true; }
        bool GetResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) override {
            if (manager) {
                cKWPersistResourceManager* m = std::exchange(manager, nullptr);
                EXPECT_TRUE(m->RemoveCacheStrategy(this));
                EXPECT_TRUE(m->AddCacheStrategy(replacement));
                EXPECT_FALSE(*destroyed);
            }
            return cKWPersistCacheStrategyBasic::GetResource(key, out);
        }
    };
    cNumberResource* first = Number({kNumberType, 0, 1});
    ASSERT_NE(first, nullptr);

    bool destroyed = false;
    auto* replacement = Hold(new cKWPersistCacheStrategyBasic);
    auto* strategy = new cSelfRemoving;
    strategy->manager = rm;
    strategy->replacement = replacement;
    strategy->destroyed = &destroyed;
    ASSERT_TRUE(rm->AddCacheStrategy(strategy));
    cNumberResource* again = Number({kNumberType, 0, 1});
    EXPECT_EQ(again, first) << "the basic strategy of the walk's list answered";
    EXPECT_TRUE(destroyed) << "released once the request had let go of the old list";
    again->Release();
    first->Release();

    // The new list is in force: the replacement is asked first and caches what is read next.
    cNumberResource* next = Number({kNumberType, 0, 3});
    ASSERT_NE(next, nullptr);
    next->Release();
    EXPECT_TRUE(replacement->HasCachedResource({kNumberType, 0, 3}));
    EXPECT_TRUE(rm->RemoveCacheStrategy(replacement));
    replacement->Release();
}

TEST_F(ResourceManagerTest, SegmentLockedByAnotherThreadThatCallsTheManagerDoesNotDeadlock) {
    // Thread 2 holds b's own lock and registers a segment while thread 1 is inside a request that
    // waits for b's lock.
    std::promise<void> requestStarted;
    std::atomic<bool> signalled{false};
    b->Lock();
    a->onTest = [&] {
        if (!signalled.exchange(true))
            requestStarted.set_value();
    };
    // a is asked only after b; make a ask first so the request is known to be under way.
    ASSERT_TRUE(rm->RegisterDBSegment(*a));
    auto request = std::async(std::launch::async, [&] {
        cNumberResource* r = Number({kNumberType, 0, 3});
        const uint32 v = r ? r->mValue : 0;
        if (r)
            r->Release();
        return v;
    });
    requestStarted.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto* extra = Hold(new cCountingSegment);
    EXPECT_TRUE(rm->RegisterDBSegmentBack(*extra)) << "the segment registry is free while b is asked";
    b->Unlock();
    ASSERT_EQ(request.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(request.get(), 33u);
    extra->Release();
}

TEST_F(ResourceManagerTest, TwoThreadsAskingForOneUncachedKeyReadItOnce) {
    numbers->onRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    auto fetch = [&] { return Number({kNumberType, 0, 2}); };
    auto f1 = std::async(std::launch::async, fetch);
    auto f2 = std::async(std::launch::async, fetch);
    cNumberResource* r1 = f1.get();
    cNumberResource* r2 = f2.get();
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(numbers->serialReads, 1);
    r1->Release();
    r2->Release();
}

// A resource taken out of the cache while a caller holds it stays the caller's and whole; the next
// request reads a new one, and each goes when its last holder lets go. A strategy removed while it
// holds resources lets them go, and the manager's own strategy caches from then on.
TEST_F(ResourceManagerTest, ResourcesLeavingTheCacheWhileHeldStayWholeForTheirHolders) {
    const Key key{kNumberType, 0, 1};
    cNumberResource* held = Number(key);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(rm->UnregisterResource(key));
    EXPECT_FALSE(rm->HasRegisteredResource(key));
    EXPECT_EQ(held->mValue, 21u);
    EXPECT_EQ(RefCount(held), 1u) << "only the caller holds it now";
    cNumberResource* fresh = Number(key);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->mValue, 21u);
    EXPECT_EQ(numbers->live, 2);
    held->Release();
    EXPECT_EQ(numbers->live, 1);
    fresh->Release();
    EXPECT_EQ(numbers->live, 1) << "the cache keeps the one it holds";
    EXPECT_TRUE(rm->ForceGarbageCollection());
    EXPECT_EQ(numbers->live, 0);

    cKWPersistCacheStrategyBasic* front = Hold(new cKWPersistCacheStrategyBasic);
    ASSERT_TRUE(rm->AddCacheStrategy(front));
    cNumberResource* inFront = Number({kNumberType, 0, 2});
    ASSERT_NE(inFront, nullptr);
    EXPECT_TRUE(front->HasCachedResource({kNumberType, 0, 2}));
    inFront->Release();
    EXPECT_TRUE(rm->RemoveCacheStrategy(front));
    front->Shutdown();
    front->Release();
    EXPECT_EQ(numbers->live, 0) << "the removed strategy's resources went with it";
    cNumberResource* again = Number({kNumberType, 0, 2});
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(rm->HasRegisteredResource({kNumberType, 0, 2}));
    again->Release();
}
