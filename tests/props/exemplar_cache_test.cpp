#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "framework/object/unknown_list.h"
#include "props/props_world.h"
#include "props/vx_24bit_rgb_color_customizer.h"
#include "props/vx_exemplar_cache.h"
#include "util/text/jn_string.h"

namespace {

using namespace propstest;

// Matches exemplars whose property 0x10 holds the wanted value.
class ValueQuery : public cIVXExemplarCacheQueryDef {
public:
    ValueQuery(uint32 id, uint32 wanted, bool retained, bool autoUpdated)
        : mId(id), mWanted(wanted), mRetained(retained), mAuto(autoUpdated) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 GetQueryID() override { return mId; }
    bool ExemplarMatches(cIVXResExemplar* e) override {
        return U32Of(*e->AsIVXPropertyHolder(), 0x10) == mWanted;
    }
    bool IsRetained() override { return mRetained; }
    bool IsAutoUpdated() override { return mAuto; }
    uint32 refs = 1;

private:
    uint32 mId, mWanted;
    bool mRetained, mAuto;
};

class ExemplarCache : public PropsWorld {
protected:
    ExemplarCache() {
        cache = new cVXExemplarCache;
        cache.get()->Init();
    }
    ~ExemplarCache() override { cache.get()->Shutdown(); }

    cJNAutoRefCount<cVXResExemplar> Exemplar(uint32 instance, uint32 value) {
        auto e = NewExemplar(ExemplarKey(instance));
        e->AddProperty(0x10, value, false);
        return e;
    }
    void Post(uint32 type, uint32 d1, uint32 d2) {
        cJNAutoRefCount<cIKWMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        m->SetData1(d1);
        m->SetData2(d2);
        server->MessagePost(m, false);
    }

    cJNAutoRefCount<cVXExemplarCache> cache;
};

TEST_F(ExemplarCache, IndexesEachExemplarOnce) {
    auto e = Exemplar(1, 5);
    EXPECT_TRUE(cache->AddExemplar(e.get(), false));
    EXPECT_FALSE(cache->AddExemplar(e.get(), false));
    EXPECT_EQ(cache->ExemplarCount(), 1u);

    auto twin = Exemplar(1, 5); // same key, another object
    EXPECT_FALSE(cache->RemoveExemplar(twin.get(), false));
    EXPECT_FALSE(cache->AddExemplar(twin.get(), false)) << "the key stays indexed";
    EXPECT_TRUE(cache->RemoveExemplar(e.get(), true));
    EXPECT_FALSE(cache->RemoveExemplar(e.get(), false));
    Deliver();
    EXPECT_EQ(log.seen, (std::vector<std::tuple<uint32, uint32, uint32>>{{0x2537F799, 0, 0}}));
}

TEST_F(ExemplarCache, RetainedQueriesFollowChangesButCopiesDoNot) {
    auto a = Exemplar(1, 5), b = Exemplar(2, 6), c = Exemplar(3, 5);
    cache->AddExemplar(a.get(), false);
    cache->AddExemplar(b.get(), false);
    ValueQuery query(77, 5, true, true);
    cJNAutoRefCount<cIKWUnknownList> copy;
    ASSERT_TRUE(cache->PerformQuery(&query, copy.AsPPTypeParam()));
    cJNAutoRefCount<cIKWUnknownList> again;
    EXPECT_FALSE(cache->PerformQuery(&query, again.AsPPTypeParam())) << "a retained query is performed once";
    cJNAutoRefCount<cIKWUnknownList> live;
    ASSERT_TRUE(cache->GetRetainedQueryResult(77, live.AsPPTypeParam()));
    EXPECT_EQ(live->Size(), 1u);

    cache->AddExemplar(c.get(), true);
    EXPECT_EQ(copy->Size(), 1u);
    EXPECT_EQ(live->Size(), 2u) << "the retained list itself is refreshed";

    ValueQuery plain(0, 6, false, false);
    cJNAutoRefCount<cIKWUnknownList> now;
    ASSERT_TRUE(cache->PerformQuery(&plain, now.AsPPTypeParam()));
    EXPECT_EQ(now->Size(), 1u);
    EXPECT_TRUE(cache->UnregisterRetainedQuery(77));
    EXPECT_FALSE(cache->UnregisterRetainedQuery(77));
    EXPECT_FALSE(cache->PerformRetainedQuery(77));
    EXPECT_TRUE(cache->PerformRetainedQuery(0));
}

// A retained query that is not auto-updated answers its caller at once but keeps an empty list
// until it is asked for by its id; refreshes of the cache leave that list as it was.
TEST_F(ExemplarCache, ARetainedQueryWithoutAutoUpdateRunsOnlyWhenAskedForByItsId) {
    auto a = Exemplar(1, 5), b = Exemplar(2, 5);
    cache->AddExemplar(a.get(), false);
    ValueQuery query(12, 5, true, false);
    cJNAutoRefCount<cIKWUnknownList> now;
    ASSERT_TRUE(cache->PerformQuery(&query, now.AsPPTypeParam()));
    EXPECT_EQ(now->Size(), 1u) << "run for the caller";
    cJNAutoRefCount<cIKWUnknownList> kept;
    ASSERT_TRUE(cache->GetRetainedQueryResult(12, kept.AsPPTypeParam()));
    EXPECT_EQ(kept->Size(), 0u) << "not run into its own list";

    cache->AddExemplar(b.get(), true);
    EXPECT_TRUE(cache->PerformRetainedQuery(0));
    EXPECT_EQ(kept->Size(), 0u) << "refreshes are for auto-updated queries";
    EXPECT_TRUE(cache->PerformRetainedQuery(12));
    EXPECT_EQ(kept->Size(), 2u);
    EXPECT_TRUE(cache->PerformRetainedQuery(12));
    EXPECT_EQ(kept->Size(), 2u) << "emptied before it runs again";

    ValueQuery unnamed(0, 5, true, true), passing(13, 5, false, true);
    EXPECT_FALSE(cache->RegisterRetainedQuery(&unnamed)) << "id 0 names every query";
    EXPECT_FALSE(cache->RegisterRetainedQuery(&passing)) << "not a retained definition";
    EXPECT_FALSE(cache->GetRetainedQueryResult(13, kept.AsPPTypeParam()));
    EXPECT_TRUE(cache->UnregisterRetainedQuery(12));
}

TEST_F(ExemplarCache, RemovingAMiddleCohortReparentsItsChildren) {
    auto top = NewCohort(CohortKey(1));
    top->AddProperty(0x30, 3u, false);
    auto mid = NewCohort(CohortKey(2));
    mid->SetParent(top.get(), false);
    mid->AddProperty(0x20, 2u, false);
    auto low = NewCohort(CohortKey(4));
    low->SetParent(mid.get(), false);
    auto e = Exemplar(3, 1);
    e->SetCohort(mid.get(), false);
    for (auto* c : {top.get(), mid.get(), low.get()})
        cache->AddCohort(c);
    cache->AddExemplar(e.get(), false);

    EXPECT_TRUE(cache->RemoveCohort(mid.get(), true));
    EXPECT_FALSE(cache->RemoveCohort(mid.get(), true));
    EXPECT_EQ(e->GetCohort(), top.get());
    EXPECT_EQ(low->GetParent(), top.get());
    EXPECT_EQ(U32Of(*e, 0x30), 3u);
    EXPECT_FALSE(e->HasProperty(0x20));
}

TEST_F(ExemplarCache, CohortChangesRunDownTheChainAndStop) {
    auto top = NewCohort(CohortKey(1));
    auto mid = NewCohort(CohortKey(2));
    mid->SetParent(top.get(), false);
    // A cohort under a parent of the same group and instance (another type) must not repost
    // forever.
    auto twin = NewCohort(Key(0x12345678, 0x200, 2));
    twin->SetParent(mid.get(), false);
    auto e = Exemplar(3, 1);
    e->SetCohort(mid.get(), false);
    cache->AddCohort(top.get());
    cache->AddCohort(mid.get());
    cache->AddCohort(twin.get());
    cache->AddExemplar(e.get(), false);

    top->AddProperty(0x40, 4u, true);
    EXPECT_FALSE(e->HasProperty(0x40)) << "children follow only through the cache";
    for (int tick = 0; tick < 10; ++tick)
        Deliver();
    EXPECT_EQ(U32Of(*e, 0x40), 4u);
    EXPECT_EQ(U32Of(*twin, 0x40), 4u);
    EXPECT_EQ(server->GetMessageQueueSize(), 0u) << "the cascade ended";
}

TEST_F(ExemplarCache, ACascadeThatComesBackToACohortItAnnouncedEnds) {
    // Children are found by their parent's group and instance: under a parent of another type that
    // shares the group and instance of its grandchild, each announcement names the other cohort's
    // parent, round and round.
    server->SetAlwaysClearQueueOnTick(false); // as the game delivers: one round a tick
    auto odd = NewCohort(Key(0x12345678, 0x200, 1));
    auto mid = NewCohort(CohortKey(2));
    mid->SetParent(odd.get(), false);
    auto low = NewCohort(CohortKey(1));
    low->SetParent(mid.get(), false);
    auto e = Exemplar(3, 1);
    e->SetCohort(low.get(), false);
    for (auto* c : {odd.get(), mid.get(), low.get()})
        cache->AddCohort(c);
    cache->AddExemplar(e.get(), false);

    odd->AddProperty(0x40, 4u, true);
    for (int tick = 0; tick < 20 && server->GetMessageQueueSize() > 0; ++tick)
        Deliver();
    EXPECT_EQ(server->GetMessageQueueSize(), 0u) << "the cascade ended";
    EXPECT_EQ(U32Of(*low, 0x40), 4u);
    EXPECT_EQ(U32Of(*e, 0x40), 4u);

    // A later change begins a cascade of its own, which reaches the children again.
    odd->AddProperty(0x41, 5u, true);
    for (int tick = 0; tick < 20 && server->GetMessageQueueSize() > 0; ++tick)
        Deliver();
    EXPECT_EQ(server->GetMessageQueueSize(), 0u);
    EXPECT_EQ(U32Of(*e, 0x41), 5u);
}

TEST_F(ExemplarCache, IndexesTheRecordsOfAnAddedSegment) {
    auto cohort = NewCohort(CohortKey(1));
    Store(CohortKey(1), Bytes(*cohort));
    auto e = Exemplar(2, 1);
    e->SetCohort(cohort.get(), false);
    Store(ExemplarKey(2), Bytes(*e));
    Store(Key(0x1234, 0, 0), {1, 2, 3});
    Post(0x2537D4ED, 7, 1);
    Post(0x2537D4ED, 99, 1); // a segment nobody knows
    Deliver();
    EXPECT_EQ(cache->ExemplarCount(), 1u);
    EXPECT_EQ(cache->CohortCount(), 1u);
    Deliver();
    EXPECT_EQ(std::count(log.seen.begin(), log.seen.end(), std::make_tuple(0x2537F799u, 0u, 0u)), 1);
}

TEST(ColorCustomizer, ChecksAndFormatsThreeBytes) {
    cJNAutoRefCount<cIKWUnknown> made(cVX24BitRGBColorCustomizer::Create());
    cJNAutoRefCount<cIVXValueChecker> checker;
    cJNAutoRefCount<cIVXValueFormatter> formatter;
    ASSERT_TRUE(made->QueryInterface(kIVXValueCheckerIID, checker.AsPPVoidParam()));
    ASSERT_TRUE(made->QueryInterface(kIVXValueFormatterIID, formatter.AsPPVoidParam()));
    const uint8 rgb[] = {1, 2, 3, 4};
    const uint32 words[] = {1, 2, 3};
    cJNVariant three(rgb, 3, tagJNVariant::Uint8), four(rgb, 4, tagJNVariant::Uint8),
        wide(words, 3, tagJNVariant::Uint32), one(rgb, 1, tagJNVariant::Uint8);
    EXPECT_TRUE(checker->ValueIsValid(0, three));
    EXPECT_FALSE(checker->ValueIsValid(0, four));
    EXPECT_FALSE(checker->ValueIsValid(0, wide));
    cJNString text;
    formatter->GetPropertyValueString(0, three, text);
    EXPECT_STREQ(text.ToChar(), "Color: R:1 G:2 B:3");
    formatter->GetPropertyValueString(0, one, text);
    EXPECT_STREQ(text.ToChar(), "Color: R:1 G:0 B:0") << "never reads past the value";
}

} // namespace

namespace {

// A retained, auto-updated query that lives on the heap and is held only by whoever registered
// it; its match test unregisters one query id (its own or another's) the first time it runs.
class UnregisteringQuery final : public cIVXExemplarCacheQueryDef {
public:
    UnregisteringQuery(cVXExemplarCache& cache, uint32 id, uint32 victim)
        : mCache(cache), mId(id), mVictim(victim) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (--mRefs == 0) {
            delete this;
            return 0;
        }
        return mRefs;
    }
    uint32 GetQueryID() override { return mId; }
    bool ExemplarMatches(cIVXResExemplar*) override {
        if (mArmed) {
            mArmed = false;
            mCache.UnregisterRetainedQuery(mVictim);
        }
        return true;
    }
    bool IsRetained() override { return true; }
    bool IsAutoUpdated() override { return true; }
    void Arm() { mArmed = true; }

private:
    cVXExemplarCache& mCache;
    uint32 mId, mVictim, mRefs = 0;
    bool mArmed = false;
};

TEST_F(ExemplarCache, AMatchTestThatUnregistersARetainedQueryWhileTheQueriesRefresh) {
    // Registration and every refresh route, with the match test taking away its own query or the
    // next one: the refresh goes on safely and the query taken away is gone afterwards.
    struct Case {
        const char* name;
        // 1: the query itself, 2: the one after it.
        uint32 victim;
        std::function<void(cVXExemplarCache&)> refresh; // none: armed before it is registered
    };
    const std::vector<Case> cases = {
        {"its own registration", 1, nullptr},
        {"its own id refreshed", 1, [](cVXExemplarCache& c) { c.PerformRetainedQuery(1); }},
        {"all refreshed, itself", 1, [](cVXExemplarCache& c) { c.PerformRetainedQuery(0); }},
        {"all refreshed, the next", 2, [](cVXExemplarCache& c) { c.PerformRetainedQuery(0); }},
    };
    uint32 instance = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Exemplar(instance++, 1), b = Exemplar(instance++, 2);
        ASSERT_TRUE(cache->AddExemplar(a.get(), false));
        ASSERT_TRUE(cache->AddExemplar(b.get(), false));
        auto* first = new UnregisteringQuery(*cache.get(), 1, c.victim);
        auto* second = new UnregisteringQuery(*cache.get(), 2, 0);
        if (!c.refresh)
            first->Arm();
        ASSERT_TRUE(cache->RegisterRetainedQuery(first));
        ASSERT_TRUE(cache->RegisterRetainedQuery(second));
        if (c.refresh) {
            first->Arm();
            c.refresh(*cache.get());
        }
        EXPECT_FALSE(cache->UnregisterRetainedQuery(c.victim)) << "already taken away";
        EXPECT_TRUE(cache->UnregisterRetainedQuery(3 - c.victim));
        EXPECT_TRUE(cache->RemoveExemplar(a.get(), false));
        EXPECT_TRUE(cache->RemoveExemplar(b.get(), false));
    }
}

TEST_F(ExemplarCache, PerformingARetainedQueryWhoseMatchTestUnregistersIt) {
    // The query is registered and run by PerformQuery itself; taken away during that run, it
    // still answers what matched, and stays gone.
    auto a = Exemplar(1, 1), b = Exemplar(2, 2);
    ASSERT_TRUE(cache->AddExemplar(a.get(), false));
    ASSERT_TRUE(cache->AddExemplar(b.get(), false));
    cJNAutoRefCount<UnregisteringQuery> query(new UnregisteringQuery(*cache.get(), 1, 1));
    query->Arm();
    cJNAutoRefCount<cIKWUnknownList> result;
    ASSERT_TRUE(cache->PerformQuery(query.get(), result.AsPPTypeParam()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Size(), 2u);
    cJNAutoRefCount<cIKWUnknownList> retained;
    EXPECT_FALSE(cache->GetRetainedQueryResult(1, retained.AsPPTypeParam()));
    EXPECT_FALSE(cache->UnregisterRetainedQuery(1)) << "already taken away";
}

} // namespace
