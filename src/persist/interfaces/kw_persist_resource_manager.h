// The resource manager: the system service through which every subsystem fetches game content.
//
// It keeps an ordered list of database segments (searched front to back for a key, so the segment
// registered last with RegisterDBSegment answers first), a table of resource factories by resource
// type, and an ordered list of cache strategies. A request by key is answered from a strategy when
// one holds the key; otherwise the factory of the key's type reads the record of the first segment
// that holds it into a new resource, which is cached and handed out.
//
// "Creation data" is the pair (creation word, object) passed unchanged to the factory.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/resource_manager_ids.h"

class cIKWPersistCacheStrategy;
class cIKWPersistDBRecord;
class cIKWPersistDBSegment;
class cIKWPersistResource;
class cIKWPersistResourceFactory;
class cIKWPersistResourceKeyFilter;
class cIKWPersistResourceKeyList;

// kIKWPersistResourceManagerIID (0x656B8EFC) and kKWPersistResourceManagerServiceID (0x056B906E) are
// in resource_manager_ids.h; the class id 0x656B8F27 is in game_class_ids.h.
inline constexpr int32 kKWPersistResourceManagerPriority = 1000000;

class cIKWPersistResourceManager : public cIKWUnknown {
public:
    using tSegmentCallback = bool (*)(cIKWPersistDBSegment* segment, void* context);

    // A shared resource: from a cache strategy, else read from the segments and cached.
    virtual bool GetResource(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                             cIKWUnknown* creationObject) = 0;
    // A new resource read from the segments; never cached.
    virtual bool GetPrivateResource(const cKWPersistResourceKey& key, uint32 iid, void** out,
                                    uint32 creationWord, cIKWUnknown* creationObject) = 0;
    // A new, empty resource under the key, cached.
    virtual bool GetNewResource(const cKWPersistResourceKey& key, uint32 iid, void** out, uint32 creationWord,
                                cIKWUnknown* creationObject) = 0;
    // A new, empty resource under (type, default group, next instance id), cached.
    virtual bool GetNewResource(uint32 type, uint32 iid, void** out, uint32 creationWord,
                                cIKWUnknown* creationObject) = 0;
    // Sets the resource's key, then as the pointer form.
    virtual bool RegisterResource(const cKWPersistResourceKey& key, cIKWPersistResource& resource) = 0;
    // Caches a caller-made resource under its own key; when the key is cached already the earlier
    // resource stays and the result is true.
    virtual bool RegisterResource(cIKWPersistResource* resource) = 0;
    virtual bool UnregisterResource(const cKWPersistResourceKey& key) = 0;
    virtual bool HasRegisteredResource(const cKWPersistResourceKey& key) = 0;
    // Fetches the resource as GetResource does and writes it as SaveResource does.
    virtual bool Save(const cKWPersistResourceKey& key, cIKWPersistDBSegment& segment) = 0;
    // Every key of the list; true only when every key was saved (a failure does not stop the loop).
    virtual bool Save(cIKWPersistResourceKeyList& keys, cIKWPersistDBSegment& segment) = 0;
    // Writes one resource into the segment through its factory; on failure the segment keeps its
    // previous content.
    virtual bool SaveResource(cIKWPersistResource* resource, const cKWPersistResourceKey& key,
                              cIKWPersistDBSegment& segment) = 0;
    virtual bool TestForKey(const cKWPersistResourceKey& key) = 0;
    // Keys of cached resources into a new list (always handed out); returns their number.
    virtual uint32 GetResourceList(cIKWPersistResourceKeyList** out, cIKWPersistResourceKeyFilter* filter) = 0;
    virtual uint32 GetResourceListForType(cIKWPersistResourceKeyList** out, uint32 type) = 0;
    // Keys of every record of every registered segment, in search order.
    virtual uint32 GetAvailableResourceList(cIKWPersistResourceKeyList** out,
                                            cIKWPersistResourceKeyFilter* filter) = 0;
    virtual uint32 GetAvailableResourceListForType(cIKWPersistResourceKeyList** out, uint32 type) = 0;
    // With a null factory the object model makes one from the class id.
    virtual bool RegisterObjectFactory(uint32 factoryClassId, uint32 type,
                                       cIKWPersistResourceFactory* factory) = 0;
    virtual bool UnregisterObjectFactory(uint32 factoryClassId) = 0;
    virtual bool FindObjectFactory(const cIKWPersistResource& resource, cIKWPersistResourceFactory** out) = 0;
    virtual bool FindObjectFactory(const cKWPersistResourceKey& key, cIKWPersistResourceFactory** out) = 0;
    virtual bool FindObjectFactory(uint32 type, cIKWPersistResourceFactory** out) = 0;
    virtual uint32 GetFactoryCount() = 0;
    // No reference added; null for an index not below the count.
    virtual cIKWPersistResourceFactory* GetFactoryByIndex(uint32 index) = 0;
    virtual bool RegisterDBSegment(cIKWPersistDBSegment& segment) = 0;
    virtual bool RegisterDBSegmentFront(cIKWPersistDBSegment& segment) = 0;
    virtual bool RegisterDBSegmentBack(cIKWPersistDBSegment& segment) = 0;
    // Returns once no request under way still uses the segment: its owner may close it then.
    virtual bool UnregisterDBSegment(cIKWPersistDBSegment& segment) = 0;
    virtual bool TestDBSegment(cIKWPersistDBSegment& segment) = 0;
    virtual bool FindDBSegment(const cKWPersistResourceKey& key, cIKWPersistDBSegment** out) = 0;
    virtual bool FindDBSegment(uint32 segmentId, cIKWPersistDBSegment** out) = 0;
    virtual uint32 GetSegmentCount() = 0;
    // 0 is searched first; no reference added; null when out of range.
    virtual cIKWPersistDBSegment* GetSegmentByIndex(uint32 index) = 0;
    // Copies up to `count` segments in search order, each with a reference, sets `count` to the
    // number copied and returns the number registered. A null array or a count of 0 only returns
    // the number.
    virtual uint32 EnumerateDBSegments(cIKWPersistDBSegment** segments, uint32& count) = 0;
    // Calls the callback for each segment in search order until it returns false.
    virtual void EnumerateDBSegments(tSegmentCallback callback, void* context) = 0;
    virtual bool OpenDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, bool forWriting) = 0;
    // Closes the record and releases the caller's reference; the result of the record's Close.
    virtual bool CloseDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** record) = 0;
    // Puts the strategy first; false for null or one already listed.
    virtual bool AddCacheStrategy(cIKWPersistCacheStrategy* strategy) = 0;
    virtual bool RemoveCacheStrategy(cIKWPersistCacheStrategy* strategy) = 0;
    virtual bool IsGarbageCollectionActive() = 0;
    virtual bool SetGarbageCollectionActive(bool active) = 0;
    virtual bool ForceGarbageCollection() = 0;

protected:
    ~cIKWPersistResourceManager() = default;
};
