// cKWPersistCacheStrategyBasic: the resource manager's own cache. It keeps every accepted resource
// until a collection pass finds that only the cache still holds it.
//
// Lookups hash the whole key into an open table of (key, resource) slots, so a cached fetch touches
// the table once. Every walk over the table (listing, collection, flushing) visits the
// keys in ascending key order, so what is listed and the order in which resources are dropped never
// depend on the hash table. Resources are released after they have left the table and with the
// table lock given back, so a resource whose destruction calls into the cache cannot disturb a walk.
#pragma once

#include <vector>

#include "persist/resources/kw_persist_cache_strategy.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/data/open_hash_map.h"
#include "util/system/threads/jn_critical_section.h"

class cKWPersistCacheStrategyBasic : public cIKWPersistCacheStrategy {
public:
    // Idle calls between two collection passes while collection is active: one pass on every 129th.
    static constexpr int32 kIdleCallsPerPass = 128;
    // Collection passes of one forced collection at most.
    static constexpr int kForcedPasses = 8;

    cKWPersistCacheStrategyBasic() = default;
    // A strategy that its owner only ever calls with `ownerLock` held guards its table with that
    // lock: taking it again on the holding thread is only a count, so the owner's look-ups pay for
    // one lock. The lock must outlive the strategy.
    explicit cKWPersistCacheStrategyBasic(cIKWCriticalSection& ownerLock) : mLock(&ownerLock) {}
    cKWPersistCacheStrategyBasic(const cKWPersistCacheStrategyBasic&) = delete;
    cKWPersistCacheStrategyBasic& operator=(const cKWPersistCacheStrategyBasic&) = delete;

    // Answers kIKWPersistCacheStrategyIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    // Under the count lock; Release deletes the strategy below a count of 2 and returns 0.
    uint32 AddRef() override;
    uint32 Release() override;

    bool Init() override { return true; }
    bool Shutdown() override;
    bool SetKeyFilter(cIKWPersistResourceKeyFilter* filter) override;
    cIKWPersistResourceKeyFilter* GetKeyFilter() override;
    bool GetResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) override;
    // GetResource for a caller that holds the strategy's lock already (the manager, whose cache lock
    // guards its own strategy's table): the same answer without the lock taken again, and inline.
    bool GetResourceHeld(const cKWPersistResourceKey& key, cIKWPersistResource** out) {
        // The resource is asked for while its key is checked: a cached fetch then waits for one of
        // the two, not for both in turn.
        cIKWPersistResource* const* found =
            mTable.find(key, [](cIKWPersistResource* resource) { __builtin_prefetch(resource, 1); });
        if (!found || !*found)
            return false;
        (*found)->AddRef();
        *out = *found;
        return true;
    }
    bool CacheResource(const cKWPersistResourceKey& key, cIKWPersistResource& resource) override;
    bool UncacheResource(const cKWPersistResourceKey& key) override;
    bool HasCachedResource(const cKWPersistResourceKey& key) override;
    bool CanCacheResource(const cKWPersistResourceKey& key) override;
    uint32 GetCachedResourceList(cIKWPersistResourceKeyList* list,
                                 cIKWPersistResourceKeyFilter* filter) override;
    uint32 GetCachedResourceListForType(cIKWPersistResourceKeyList* list, uint32 type) override;
    // While collection is active, one collection pass on every 129th call; always true.
    bool OnIdle(uint32 milliseconds) override;
    bool IsGarbageCollectionActive() override;
    bool SetGarbageCollectionActive(bool active) override;
    // Up to kForcedPasses passes, stopping after the first that frees nothing.
    bool ForceGarbageCollection() override;
    // Releases every cached resource and empties the table (under the table lock).
    bool FlushCache() override;

    virtual ~cKWPersistCacheStrategyBasic();
    // One collection pass: drops every entry whose resource only the cache holds; true when at least
    // one was dropped.
    virtual bool GarbageCollect();

    // The number of cached resources.
    uint32 GetCachedCount();

private:
    // The cached keys in ascending order; call with the table lock held.
    std::vector<cKWPersistResourceKey> SortedKeys() const;

    cJNCriticalSection mTableLock;
    cIKWCriticalSection* mLock = &mTableLock; // guards the table and the key filter
    cJNOpenHashMap<cKWPersistResourceKey, cIKWPersistResource*> mTable;
    cJNCriticalSection mCountLock;
    int32 mIdleCounter = 0;
    bool mCollectionActive = false;
    cIKWPersistResourceKeyFilter* mKeyFilter = nullptr;
    uint32 mRefCount = 0;
};
