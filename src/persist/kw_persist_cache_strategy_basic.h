// cKWPersistCacheStrategyBasic: the resource manager's own cache. It keeps every accepted resource
// until a collection pass finds that only the cache still holds it.
//
// Lookups hash the whole key. Every walk over the table (listing, collection, flushing) visits the
// keys in ascending key order, so what is listed and the order in which resources are dropped never
// depend on the hash table. Resources are released after they have left the table and with the
// table lock given back, so a resource whose destruction calls into the cache cannot disturb a walk.
//
// A cached lookup is the resource manager's hottest path, so the table is an open-addressed array
// of (key, resource) slots, one cache line visited for most hits instead of the bucket, the node
// before and the node of a chained table, and the table lock is a plain recursive mutex, which
// takes one atomic operation each way where the system's critical section takes two.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "persist/kw_persist_cache_strategy.h"
#include "util/system/jn_critical_section.h"

class cKWPersistCacheStrategyBasic : public cIKWPersistCacheStrategy {
public:
    // Idle calls between two collection passes while collection is active: one pass on every 129th.
    static constexpr int32 kIdleCallsPerPass = 128;
    // Collection passes of one forced collection at most.
    static constexpr int kForcedPasses = 8;

    cKWPersistCacheStrategyBasic() = default;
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
    // Key -> resource (never null) by linear probing over a power-of-two number of slots, at most
    // three quarters full. Erasing moves the rest of a probe run back, so no slot is ever marked
    // deleted and a lookup stops at the first empty slot.
    class cTable {
    public:
        // The slot's resource for the key, or null when the key is not in the table.
        cIKWPersistResource* const* Find(const cKWPersistResourceKey& key) const;
        // False, changing nothing, when the key is in the table already.
        bool Insert(const cKWPersistResourceKey& key, cIKWPersistResource* resource);
        // Takes the key out and returns its resource; null when it was not there.
        cIKWPersistResource* Erase(const cKWPersistResourceKey& key);
        // Empties the table and gives its memory back.
        void Clear();
        std::size_t Size() const { return mCount; }
        // The keys, in no particular order.
        void Keys(std::vector<cKWPersistResourceKey>& out) const;

    private:
        struct Slot {
            cKWPersistResourceKey key;
            uint32 hash = 0; // of the key; its low bits are the slot the key's probe run starts at
            cIKWPersistResource* resource = nullptr; // null: the slot is empty
        };
        static uint32 Hash(const cKWPersistResourceKey& key);
        // The slot holding the key, or the empty slot where its probe run ends.
        std::size_t Probe(const cKWPersistResourceKey& key, uint32 hash) const;
        void Grow();

        std::vector<Slot> mSlots; // empty, or a power of two in size
        std::size_t mCount = 0;
    };

    // The cached keys in ascending order; call with the table lock held.
    std::vector<cKWPersistResourceKey> SortedKeys() const;

    std::recursive_mutex mTableLock;
    cTable mTable;
    cJNCriticalSection mCountLock;
    int32 mIdleCounter = 0;
    bool mCollectionActive = false;
    cIKWPersistResourceKeyFilter* mKeyFilter = nullptr;
    uint32 mRefCount = 0;
};
