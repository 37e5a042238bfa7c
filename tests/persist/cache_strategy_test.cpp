// The basic cache strategy's table against a plain ordered map: thousands of mixed operations on a
// key set small enough that keys come and go many times, so the table grows, its probe runs wrap
// around the end of the slot array and entries are moved back over erased ones. After every step a
// key the map holds must be found with its own resource, and one it does not must be absent. A small
// cache keeps the table at a few dozen slots, most of them in long runs that wrap; a large one makes
// it grow through many sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <vector>

#include "persist/kw_persist_cache_strategy_basic.h"
#include "persist/kw_persist_resource_key_list_impl.h"
#include "persist/resource_manager_support.h"

using namespace rmtest;

namespace {

enum Action { kCache, kDrop, kFind };

// Keys of two types, four groups and `instances` instances; the table is kept near `target` entries.
void RunAgainstModel(uint32 instances, std::size_t target, int steps) {
    SCOPED_TRACE(testing::Message() << instances << " instances, about " << target << " cached");
    auto* cache = new cKWPersistCacheStrategyBasic;
    cache->AddRef();
    std::atomic<int> live{0};
    std::map<Key, cNumberResource*> model;
    std::mt19937 random(20240611);
    auto randomKey = [&] { return Key(kNumberType + random() % 2, random() % 4, random() % instances); };
    auto checkAll = [&](int step) {
        ASSERT_EQ(cache->GetCachedCount(), model.size()) << "step " << step;
        cKWPersistResourceKeyList list;
        list.AddRef();
        ASSERT_EQ(cache->GetCachedResourceList(&list, nullptr), model.size()) << "step " << step;
        uint32 i = 0;
        for (const auto& [key, resource] : model) {
            ASSERT_EQ(list.GetKey(i++), key) << "step " << step;
            cIKWPersistResource* found = nullptr;
            ASSERT_TRUE(cache->GetResource(key, &found)) << "step " << step;
            EXPECT_EQ(found, resource) << "step " << step;
            found->Release();
        }
    };

    for (int step = 0; step < steps; ++step) {
        // Below the target more caching than dropping, at it the other way round.
        const uint32 roll = random() % 4;
        const uint32 caching = model.size() < target ? 2 : 1;
        const Action action = roll < caching ? kCache : roll < 3 ? kDrop : kFind;
        Key key = randomKey();
        // Drops and finds mostly hit cached keys, so entries in the middle of probe runs go too.
        if (action != kCache && !model.empty() && random() % 4 != 0) {
            const auto next = model.lower_bound(key);
            key = next != model.end() ? next->first : model.begin()->first;
        }
        const bool present = model.count(key) != 0;
        switch (action) {
        case kCache: {
            auto* r = new cNumberResource(&live);
            r->AddRef();
            ASSERT_EQ(cache->CacheResource(key, *r), !present) << "step " << step;
            if (!present)
                model[key] = r;
            r->Release();
            break;
        }
        case kDrop:
            ASSERT_EQ(cache->UncacheResource(key), present) << "step " << step;
            model.erase(key);
            break;
        case kFind: {
            cIKWPersistResource* found = nullptr;
            ASSERT_EQ(cache->GetResource(key, &found), present) << "step " << step;
            ASSERT_EQ(cache->HasCachedResource(key), present) << "step " << step;
            if (present) {
                EXPECT_EQ(found, model[key]) << "step " << step;
                found->Release();
            }
            break;
        }
        }
        ASSERT_EQ(live, int(model.size()))
            << "step " << step << ": the cache holds exactly one reference each";
        if (step % 5000 == 0 || target < 100)
            checkAll(step);
    }
    checkAll(-1);
    EXPECT_GE(model.size() + 3, target) << "the run should have kept the table filled";

    // Collection drops every resource nobody else holds; held ones stay findable.
    std::vector<cNumberResource*> held;
    uint32 n = 0;
    for (const auto& [key, resource] : model) {
        if (n++ % 7 != 0)
            continue;
        resource->AddRef();
        held.push_back(resource);
    }
    EXPECT_TRUE(cache->GarbageCollect());
    EXPECT_EQ(cache->GetCachedCount(), held.size());
    for (cNumberResource* r : held) {
        cIKWPersistResource* found = nullptr;
        ASSERT_TRUE(cache->GetResource(r->GetKey(), &found));
        EXPECT_EQ(found, r);
        found->Release();
        r->Release();
    }
    EXPECT_TRUE(cache->FlushCache());
    EXPECT_EQ(cache->GetCachedCount(), 0u);
    EXPECT_EQ(live, 0);
    // An emptied table takes keys again.
    auto* r = new cNumberResource(&live);
    r->AddRef();
    EXPECT_TRUE(cache->CacheResource(randomKey(), *r));
    r->Release();
    cache->Release();
    EXPECT_EQ(live, 0);
}

} // namespace

TEST(CacheStrategyBasicTest, TableAgreesWithAnOrderedMapThroughMixedOperations) {
    RunAgainstModel(50, 22, 20000);     // 22 of 400 keys in 32 slots: long runs that wrap
    RunAgainstModel(1500, 4000, 40000); // 4,000 of 12,000 keys: the table grows through many sizes
}
