// cKWPersistResourceManager: the resource manager service (kw_persist_resource_manager.h).
//
// Each registry has its own recursive critical section: the factory lock guards the factory and type
// tables, the segment lock the segment list, the cache lock the strategy list, the id lock the
// instance counter. GetResource, GetNewResource, RegisterResource, UnregisterResource and OnIdle hold
// the cache lock for the whole request and take the segment, factory and id locks inside it, so a
// request is atomic with respect to the cache and two threads asking for one uncached key read it
// once. Every other call that asks the registered segments or hands one out (TestForKey,
// FindDBSegment, OpenDBRecord, the key listings, the segment callback walk) holds the cache lock for
// its walk too, so that UnregisterDBSegment, which takes that lock once the segment is out of the
// list, returns only when no thread is still asking the segment. Lock order: cache before segment,
// factory and id; no operation takes the cache lock while holding another of the manager's locks.
//
// The segment and strategy lists are immutable snapshots, replaced whole under their lock when they
// change. A walk takes the current snapshot (which holds a reference to every segment or strategy in
// it) and calls the segments outside the segment lock, so a segment that calls back into the manager
// while it is asked, even to register or unregister segments, neither deadlocks against the manager's
// segment lock nor disturbs the walk. Factories and segments given up by the manager are released
// after its locks are given back.
//
// Factory tables are ordered by id (several entries of one id in registration order), so which
// factory a type finds and the order of GetFactoryByIndex never depend on hashing.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/resources/kw_persist_cache_strategy.h"
#include "util/system/threads/jn_critical_section.h"

class cKWPersistCacheStrategyBasic;

class cKWPersistResourceManager : public cIKWPersistResourceManager, public cJNSystemService {
public:
    static constexpr uint32 kFirstInstanceID = 0xFFFF;
    static constexpr uint32 kDefaultGroupID = 0;

    // One basic cache strategy, no key filter, collection off; empty segment and factory registries.
    cKWPersistResourceManager();
    cKWPersistResourceManager(const cKWPersistResourceManager&) = delete;
    cKWPersistResourceManager& operator=(const cKWPersistResourceManager&) = delete;

    // Answers kIKWPersistResourceManagerIID; other ids as the service base.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool GetResource(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                     cIKWUnknown* creationObject) override;
    bool GetPrivateResource(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                            cIKWUnknown* creationObject) override;
    bool GetNewResource(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    bool GetNewResource(uint32 type, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    bool RegisterResource(const cKWPersistResourceKey& key, cIKWPersistResource& resource) override;
    bool RegisterResource(cIKWPersistResource* resource) override;
    bool UnregisterResource(const cKWPersistResourceKey& key) override;
    bool HasRegisteredResource(const cKWPersistResourceKey& key) override;
    bool Save(const cKWPersistResourceKey& key, cIKWPersistDBSegment& segment) override;
    bool Save(cIKWPersistResourceKeyList& keys, cIKWPersistDBSegment& segment) override;
    bool SaveResource(cIKWPersistResource* resource, const cKWPersistResourceKey& key,
                      cIKWPersistDBSegment& segment) override;
    bool TestForKey(const cKWPersistResourceKey& key) override;
    uint32 GetResourceList(cIKWPersistResourceKeyList** out, cIKWPersistResourceKeyFilter* filter) override;
    uint32 GetResourceListForType(cIKWPersistResourceKeyList** out, uint32 type) override;
    uint32 GetAvailableResourceList(cIKWPersistResourceKeyList** out,
                                    cIKWPersistResourceKeyFilter* filter) override;
    uint32 GetAvailableResourceListForType(cIKWPersistResourceKeyList** out, uint32 type) override;
    bool RegisterObjectFactory(uint32 factoryClassId, uint32 type, cIKWPersistResourceFactory* factory) override;
    bool UnregisterObjectFactory(uint32 factoryClassId) override;
    bool FindObjectFactory(const cIKWPersistResource& resource, cIKWPersistResourceFactory** out) override;
    bool FindObjectFactory(const cKWPersistResourceKey& key, cIKWPersistResourceFactory** out) override;
    bool FindObjectFactory(uint32 type, cIKWPersistResourceFactory** out) override;
    uint32 GetFactoryCount() override;
    cIKWPersistResourceFactory* GetFactoryByIndex(uint32 index) override;
    bool RegisterDBSegment(cIKWPersistDBSegment& segment) override;
    bool RegisterDBSegmentFront(cIKWPersistDBSegment& segment) override;
    bool RegisterDBSegmentBack(cIKWPersistDBSegment& segment) override;
    bool UnregisterDBSegment(cIKWPersistDBSegment& segment) override;
    bool TestDBSegment(cIKWPersistDBSegment& segment) override;
    bool FindDBSegment(const cKWPersistResourceKey& key, cIKWPersistDBSegment** out) override;
    bool FindDBSegment(uint32 segmentId, cIKWPersistDBSegment** out) override;
    uint32 GetSegmentCount() override;
    cIKWPersistDBSegment* GetSegmentByIndex(uint32 index) override;
    uint32 EnumerateDBSegments(cIKWPersistDBSegment** segments, uint32& count) override;
    void EnumerateDBSegments(tSegmentCallback callback, void* context) override;
    bool OpenDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, bool forWriting) override;
    bool CloseDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** record) override;
    bool AddCacheStrategy(cIKWPersistCacheStrategy* strategy) override;
    bool RemoveCacheStrategy(cIKWPersistCacheStrategy* strategy) override;
    bool IsGarbageCollectionActive() override;
    bool SetGarbageCollectionActive(bool active) override;
    bool ForceGarbageCollection() override;

    ~cKWPersistResourceManager() override;
    bool Init() override { return true; }
    // Shuts every strategy down (dropping what they cache) and empties all three registries.
    // Segments are released, not closed.
    bool Shutdown() override;
    // Called with the cache lock held: the first strategy that accepts the key caches the resource.
    virtual bool AddResourceToCache(const cKWPersistResourceKey& key, cIKWPersistResource* resource);
    // An empty resource of the key's type from its factory.
    virtual bool CreateNewResource(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                                   cIKWUnknown* creationObject);
    // A resource read from the first segment that holds the key; no segment is asked when the key's
    // type has no factory.
    virtual bool CreateAndSerialize(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                                    cIKWUnknown* creationObject);
    virtual bool ReadRecord(const cKWPersistResourceKey& key, cIKWPersistResourceFactory* factory,
                            cIKWPersistDBSegment* segment, uint32 iid, void** out, uint32 creationWord,
                            cIKWUnknown* creationObject);
    // Every strategy's OnIdle under the cache lock; true when any returned true.
    bool OnIdle(uint32 milliseconds) override;

    // The next instance id (0xFFFF first), then counts on, wrapping past 0xFFFFFFFF.
    uint32 GetNewInstanceID();
    uint32 GetDefaultGroupID();

private:
    using tSegmentList = std::vector<cJNAutoRefCount<cIKWPersistDBSegment>>;
    using tStrategyList = std::vector<cJNAutoRefCount<cIKWPersistCacheStrategy>>;

    std::shared_ptr<const tSegmentList> Segments();
    std::shared_ptr<const tStrategyList> Strategies();
    // Called with the cache lock held when the strategy list was replaced: while GetResource walks
    // the list in place (a strategy changing the list from inside its look-up), the old list and
    // its strategies are kept until the walk ends.
    void RetireStrategies(const std::shared_ptr<const tStrategyList>& old);
    bool RegisterDBSegmentAt(cIKWPersistDBSegment& segment, bool front);
    // Names on the console, once for each key, a record that its factory could not read.
    void ReportUnreadable(const cKWPersistResourceKey& key, cIKWPersistDBSegment& segment);

    cJNCriticalSection mFactoryLock;
    std::multimap<uint32, cIKWPersistResourceFactory*> mFactories; // class id -> factory (one reference)
    std::multimap<uint32, uint32> mTypes;                          // resource type -> class id
    cJNCriticalSection mSegmentLock;
    std::shared_ptr<const tSegmentList> mSegments;
    cJNCriticalSection mCacheLock;
    std::shared_ptr<const tStrategyList> mStrategies;
    // The empty lists a shutdown leaves in place, made with the manager: a shutdown out of memory
    // still lets go of every strategy and segment.
    const std::shared_ptr<const tSegmentList> mNoSegments;
    const std::shared_ptr<const tStrategyList> mNoStrategies;
    // The basic strategy the manager made, which guards its table with the cache lock: while it is
    // in the list, GetResource asks it directly, under the lock it holds. One reference, for the
    // manager's life, so that no other strategy can ever come to lie at its address.
    cKWPersistCacheStrategyBasic* mOwnStrategy = nullptr;
    uint32 mStrategyWalks = 0; // walks of mStrategies in place, under the cache lock
    std::vector<std::shared_ptr<const tStrategyList>> mRetiredStrategies;
    cJNCriticalSection mReportLock;
    std::set<cKWPersistResourceKey> mReportedUnreadable;
    cJNCriticalSection mIdLock;
    uint32 mNextInstanceID = kFirstInstanceID;
    uint32 mDefaultGroupID = kDefaultGroupID;
};
