#include "persist/resources/kw_persist_cache_strategy_basic.h"

#include <algorithm>

#include "persist/resources/kw_persist_resource.h"
#include "persist/resources/kw_persist_resource_key_filters.h"
#include "persist/resources/kw_persist_resource_key_list.h"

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
    cJNLock lock(mLock);
    return FlushCache();
}

bool cKWPersistCacheStrategyBasic::SetKeyFilter(cIKWPersistResourceKeyFilter* filter) {
    cIKWPersistResourceKeyFilter* old = nullptr;
    {
        cJNLock lock(mLock);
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
    cJNLock lock(mLock);
    return mKeyFilter;
}

bool cKWPersistCacheStrategyBasic::GetResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) {
    if (!out)
        return false;
    cJNLock lock(mLock);
    return GetResourceHeld(key, out);
}

bool cKWPersistCacheStrategyBasic::CacheResource(const cKWPersistResourceKey& key,
                                                 cIKWPersistResource& resource) {
    cJNLock lock(mLock);
    if (!mTable.insert(key, &resource).second)
        return false;
    resource.AddRef();
    resource.SetKey(key);
    return true;
}

bool cKWPersistCacheStrategyBasic::UncacheResource(const cKWPersistResourceKey& key) {
    cIKWPersistResource* dropped = nullptr;
    {
        cJNLock lock(mLock);
        cIKWPersistResource* const* found = mTable.find(key);
        if (!found)
            return false;
        dropped = *found;
        mTable.erase(key);
    }
    if (dropped)
        dropped->Release();
    return true;
}

bool cKWPersistCacheStrategyBasic::HasCachedResource(const cKWPersistResourceKey& key) {
    cJNLock lock(mLock);
    return mTable.contains(key);
}

bool cKWPersistCacheStrategyBasic::CanCacheResource(const cKWPersistResourceKey& key) {
    cJNLock lock(mLock);
    return !mKeyFilter || mKeyFilter->IsKeyIncluded(key);
}

std::vector<cKWPersistResourceKey> cKWPersistCacheStrategyBasic::SortedKeys() const {
    std::vector<cKWPersistResourceKey> keys;
    keys.reserve(mTable.size());
    mTable.ForEach([&](const cKWPersistResourceKey& key, cIKWPersistResource*) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    return keys;
}

uint32 cKWPersistCacheStrategyBasic::GetCachedResourceList(cIKWPersistResourceKeyList* list,
                                                           cIKWPersistResourceKeyFilter* filter) {
    cJNLock lock(mLock);
    uint32 count = 0;
    for (const cKWPersistResourceKey& tableKey : SortedKeys()) {
        cIKWPersistResource* const* found = mTable.find(tableKey);
        if (!found || !*found)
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
        cJNLock lock(mLock);
        for (const cKWPersistResourceKey& key : SortedKeys()) {
            cIKWPersistResource* const* found = mTable.find(key);
            if (!found)
                continue;
            cIKWPersistResource* resource = *found;
            // Someone besides the cache holds it: it stays.
            if (resource && resource->GetRefCount() > 1)
                continue;
            mTable.erase(key);
            if (resource)
                dropped.push_back(resource);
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
        cJNLock lock(mLock);
        for (const cKWPersistResourceKey& key : SortedKeys()) {
            cIKWPersistResource* const* found = mTable.find(key);
            if (*found)
                dropped.push_back(*found);
        }
        mTable.clear();
    }
    for (cIKWPersistResource* resource : dropped)
        resource->Release();
    return true;
}

uint32 cKWPersistCacheStrategyBasic::GetCachedCount() {
    cJNLock lock(mLock);
    return static_cast<uint32>(mTable.size());
}
