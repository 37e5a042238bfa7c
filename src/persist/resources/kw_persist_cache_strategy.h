// A cache strategy: keeps live resources by key for the resource manager, decides which keys it may
// keep and when to drop what nobody else uses. The manager consults its strategies in list order,
// gives each new shared resource to the first strategy that accepts its key, and forwards idle time
// and collection requests to all of them.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWPersistResource;
class cIKWPersistResourceKeyFilter;
class cIKWPersistResourceKeyList;

inline constexpr uint32 kIKWPersistCacheStrategyIID = 0x6BB923E4;

class cIKWPersistCacheStrategy : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    // Drops every cached resource.
    virtual bool Shutdown() = 0;
    // Which keys the strategy may keep (null: every key). The strategy holds one reference.
    virtual bool SetKeyFilter(cIKWPersistResourceKeyFilter* filter) = 0;
    // The current filter, without an added reference.
    virtual cIKWPersistResourceKeyFilter* GetKeyFilter() = 0;
    // On a hit *out holds a reference for the caller.
    virtual bool GetResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) = 0;
    // Keeps the resource under the key (and sets its key); false, changing nothing, when the key is
    // cached already.
    virtual bool CacheResource(const cKWPersistResourceKey& key, cIKWPersistResource& resource) = 0;
    // Drops the key; false when it was not cached.
    virtual bool UncacheResource(const cKWPersistResourceKey& key) = 0;
    virtual bool HasCachedResource(const cKWPersistResourceKey& key) = 0;
    virtual bool CanCacheResource(const cKWPersistResourceKey& key) = 0;
    // Inserts every cached key that both the strategy's filter and `filter` include into `list` (either
    // may be null) and returns their number. Keys come in ascending key order.
    virtual uint32 GetCachedResourceList(cIKWPersistResourceKeyList* list,
                                         cIKWPersistResourceKeyFilter* filter) = 0;
    virtual uint32 GetCachedResourceListForType(cIKWPersistResourceKeyList* list, uint32 type) = 0;
    virtual bool OnIdle(uint32 milliseconds) = 0;
    virtual bool IsGarbageCollectionActive() = 0;
    virtual bool SetGarbageCollectionActive(bool active) = 0;
    // Collects until nothing more goes; true when something was freed.
    virtual bool ForceGarbageCollection() = 0;
    virtual bool FlushCache() = 0;

protected:
    ~cIKWPersistCacheStrategy() = default;
};
