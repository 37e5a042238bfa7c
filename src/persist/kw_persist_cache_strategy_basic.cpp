#include "persist/kw_persist_cache_strategy_basic.h"

#include <algorithm>
#include <functional>

#include "persist/kw_persist_resource.h"
#include "persist/kw_persist_resource_key_filters.h"
#include "persist/kw_persist_resource_key_list.h"

// ---------------------------------------------------------------------------------------------
// The table

uint32 cKWPersistCacheStrategyBasic::cTable::Hash(const cKWPersistResourceKey& key) {
    // The key's hash mixes all three words, so its low bits are fit to choose the slot.
    return static_cast<uint32>(std::hash<cKWPersistResourceKey>()(key));
}

std::size_t cKWPersistCacheStrategyBasic::cTable::Probe(const cKWPersistResourceKey& key, uint32 hash) const {
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = mSlots[i];
        // The table is never full, so every run ends in an empty slot.
        if (!slot.resource || (slot.hash == hash && slot.key == key))
            return i;
    }
}

cIKWPersistResource* const*
cKWPersistCacheStrategyBasic::cTable::Find(const cKWPersistResourceKey& key) const {
    if (mCount == 0)
        return nullptr;
    const Slot& slot = mSlots[Probe(key, Hash(key))];
    return slot.resource ? &slot.resource : nullptr;
}

bool cKWPersistCacheStrategyBasic::cTable::Insert(const cKWPersistResourceKey& key,
                                                  cIKWPersistResource* resource) {
    if (!resource)
        return false;
    // At most three quarters full after the insertion.
    if ((mCount + 1) * 4 > mSlots.size() * 3)
        Grow();
    const uint32 hash = Hash(key);
    Slot& slot = mSlots[Probe(key, hash)];
    if (slot.resource)
        return false;
    slot.key = key;
    slot.hash = hash;
    slot.resource = resource;
    ++mCount;
    return true;
}

cIKWPersistResource* cKWPersistCacheStrategyBasic::cTable::Erase(const cKWPersistResourceKey& key) {
    if (mCount == 0)
        return nullptr;
    const std::size_t mask = mSlots.size() - 1;
    std::size_t hole = Probe(key, Hash(key));
    cIKWPersistResource* const erased = mSlots[hole].resource;
    if (!erased)
        return nullptr;
    // Close the gap: each later entry of the run moves back into the hole, unless its own slot lies
    // (cyclically) after the hole, up to where it is: moved, it would sit before its own slot, out of
    // reach of a lookup.
    for (std::size_t next = (hole + 1) & mask; mSlots[next].resource; next = (next + 1) & mask) {
        const std::size_t home = mSlots[next].hash & mask;
        const bool reachable = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (reachable)
            continue;
        mSlots[hole] = mSlots[next];
        hole = next;
    }
    mSlots[hole] = Slot{};
    --mCount;
    return erased;
}

void cKWPersistCacheStrategyBasic::cTable::Clear() {
    std::vector<Slot>().swap(mSlots);
    mCount = 0;
}

void cKWPersistCacheStrategyBasic::cTable::Keys(std::vector<cKWPersistResourceKey>& out) const {
    out.reserve(out.size() + mCount);
    for (const Slot& slot : mSlots)
        if (slot.resource)
            out.push_back(slot.key);
}

void cKWPersistCacheStrategyBasic::cTable::Grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, mSlots.size() * 2));
    old.swap(mSlots);
    const std::size_t mask = mSlots.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.resource)
            continue;
        std::size_t i = slot.hash & mask;
        while (mSlots[i].resource)
            i = (i + 1) & mask;
        mSlots[i] = slot;
    }
}

// ---------------------------------------------------------------------------------------------
// The strategy

cKWPersistCacheStrategyBasic::~cKWPersistCacheStrategyBasic() {
    FlushCache();
    if (mKeyFilter)
        mKeyFilter->Release();
}

bool cKWPersistCacheStrategyBasic::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistCacheStrategyIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistCacheStrategy*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistCacheStrategyBasic::AddRef() {
    cJNLock lock(mCountLock);
    return ++mRefCount;
}

uint32 cKWPersistCacheStrategyBasic::Release() {
    mCountLock.Lock();
    if (mRefCount < 2) {
        mCountLock.Unlock();
        delete this;
        return 0;
    }
    const uint32 count = --mRefCount;
    mCountLock.Unlock();
    return count;
}

bool cKWPersistCacheStrategyBasic::Shutdown() {
    std::lock_guard lock(mTableLock);
    return FlushCache();
}

bool cKWPersistCacheStrategyBasic::SetKeyFilter(cIKWPersistResourceKeyFilter* filter) {
    cIKWPersistResourceKeyFilter* old = nullptr;
    {
        std::lock_guard lock(mTableLock);
        if (filter == mKeyFilter)
            return true;
        if (filter)
            filter->AddRef();
        old = mKeyFilter;
        mKeyFilter = filter;
    }
    if (old)
        old->Release();
    return true;
}

cIKWPersistResourceKeyFilter* cKWPersistCacheStrategyBasic::GetKeyFilter() {
    std::lock_guard lock(mTableLock);
    return mKeyFilter;
}

bool cKWPersistCacheStrategyBasic::GetResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) {
    if (!out)
        return false;
    std::lock_guard lock(mTableLock);
    cIKWPersistResource* const* found = mTable.Find(key);
    if (!found)
        return false;
    cIKWPersistResource* resource = *found;
    resource->AddRef();
    *out = resource;
    return true;
}

bool cKWPersistCacheStrategyBasic::CacheResource(const cKWPersistResourceKey& key,
                                                 cIKWPersistResource& resource) {
    std::lock_guard lock(mTableLock);
    if (mTable.Find(key))
        return false;
    resource.AddRef();
    resource.SetKey(key);
    // Entered after the resource's own calls, so that no slot is held across them.
    if (!mTable.Insert(key, &resource)) {
        // The resource's SetKey cached the key itself: that entry stays.
        resource.Release();
        return false;
    }
    return true;
}

bool cKWPersistCacheStrategyBasic::UncacheResource(const cKWPersistResourceKey& key) {
    cIKWPersistResource* dropped = nullptr;
    {
        std::lock_guard lock(mTableLock);
        dropped = mTable.Erase(key);
    }
    if (!dropped)
        return false;
    dropped->Release();
    return true;
}

bool cKWPersistCacheStrategyBasic::HasCachedResource(const cKWPersistResourceKey& key) {
    std::lock_guard lock(mTableLock);
    return mTable.Find(key) != nullptr;
}

bool cKWPersistCacheStrategyBasic::CanCacheResource(const cKWPersistResourceKey& key) {
    std::lock_guard lock(mTableLock);
    return !mKeyFilter || mKeyFilter->IsKeyIncluded(key);
}

std::vector<cKWPersistResourceKey> cKWPersistCacheStrategyBasic::SortedKeys() const {
    std::vector<cKWPersistResourceKey> keys;
    mTable.Keys(keys);
    std::sort(keys.begin(), keys.end());
    return keys;
}

uint32 cKWPersistCacheStrategyBasic::GetCachedResourceList(cIKWPersistResourceKeyList* list,
                                                           cIKWPersistResourceKeyFilter* filter) {
    std::lock_guard lock(mTableLock);
    uint32 count = 0;
    for (const cKWPersistResourceKey& tableKey : SortedKeys()) {
        cIKWPersistResource* const* found = mTable.Find(tableKey);
        if (!found)
            continue;
        const cKWPersistResourceKey key = (*found)->GetKey();
        if (mKeyFilter && !mKeyFilter->IsKeyIncluded(key))
            continue;
        if (filter && !filter->IsKeyIncluded(key))
            continue;
        if (list)
            list->Insert(key);
        ++count;
    }
    return count;
}

uint32 cKWPersistCacheStrategyBasic::GetCachedResourceListForType(cIKWPersistResourceKeyList* list,
                                                                  uint32 type) {
    auto* filter = new cKWPersistResourceKeyFilterByType(type);
    filter->AddRef();
    const uint32 count = GetCachedResourceList(list, filter);
    filter->Release();
    return count;
}

bool cKWPersistCacheStrategyBasic::OnIdle(uint32) {
    {
        cJNLock lock(mCountLock);
        if (!mCollectionActive)
            return true;
        if (++mIdleCounter <= kIdleCallsPerPass)
            return true;
        mIdleCounter = 0;
    }
    GarbageCollect();
    return true;
}

bool cKWPersistCacheStrategyBasic::IsGarbageCollectionActive() {
    cJNLock lock(mCountLock);
    return mCollectionActive;
}

bool cKWPersistCacheStrategyBasic::SetGarbageCollectionActive(bool active) {
    cJNLock lock(mCountLock);
    mCollectionActive = active;
    return true;
}

bool cKWPersistCacheStrategyBasic::GarbageCollect() {
    std::vector<cIKWPersistResource*> dropped;
    {
        std::lock_guard lock(mTableLock);
        for (const cKWPersistResourceKey& key : SortedKeys()) {
            cIKWPersistResource* const* found = mTable.Find(key);
            // Someone besides the cache holds it: it stays.
            if (!found || (*found)->GetRefCount() > 1)
                continue;
            dropped.push_back(mTable.Erase(key));
        }
    }
    // In ascending key order. A resource released here may release other cached resources it held;
    // those are then held by the cache alone and go in a later pass.
    for (cIKWPersistResource* resource : dropped)
        resource->Release();
    return !dropped.empty();
}

bool cKWPersistCacheStrategyBasic::ForceGarbageCollection() {
    bool freed = false;
    for (int pass = 0; pass < kForcedPasses; ++pass) {
        if (!GarbageCollect())
            break;
        freed = true;
    }
    return freed;
}

bool cKWPersistCacheStrategyBasic::FlushCache() {
    std::vector<cIKWPersistResource*> dropped;
    {
        std::lock_guard lock(mTableLock);
        for (const cKWPersistResourceKey& key : SortedKeys())
            dropped.push_back(*mTable.Find(key));
        mTable.Clear();
    }
    for (cIKWPersistResource* resource : dropped)
        resource->Release();
    return true;
}

uint32 cKWPersistCacheStrategyBasic::GetCachedCount() {
    std::lock_guard lock(mTableLock);
    return static_cast<uint32>(mTable.Size());
}
