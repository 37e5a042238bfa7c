#include "persist/resources/kw_persist_resource_manager_impl.h"

#include <algorithm>
#include <utility>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "os/alerts.h"
#include "persist/packed/multi_packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_cache_strategy_basic.h"
#include "persist/resources/kw_persist_resource.h"
#include "persist/resources/kw_persist_resource_factory.h"
#include "persist/resources/kw_persist_resource_key_filters.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "util/text/jn_string.h"

namespace {

// Open modes of records the manager opens.
constexpr uint32 kOpenForReading = kKWPersistOpenModeRead;
constexpr uint32 kOpenForReadingAndWriting = kKWPersistOpenModeRead | kKWPersistOpenModeWrite;

cIKWPersistResourceKeyList* NewKeyList(cIKWPersistResourceKeyList** out) {
    auto* list = new cKWPersistResourceKeyList;
    list->AddRef();
    if (out)
        *out = list;
    return list;
}

// Cuts an open record to no bytes. A record without a serial face is left to the factory, whose
// write then fails.
bool EmptyRecord(cIKWPersistDBRecord& record) {
    cIKWPersistDBSerialRecord* serial = nullptr;
    if (!record.QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)) || !serial)
        return true;
    const uint32 size = serial->GetSize();
    const bool ok = size == 0 || (size != kJNInvalidSize && serial->SetSize(0) && serial->GetPosition() == 0);
    serial->Release();
    return ok;
}

} // namespace

cKWPersistResourceManager::cKWPersistResourceManager()
    : cJNSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerPriority),
      mSegments(std::make_shared<const tSegmentList>()), mNoSegments(std::make_shared<const tSegmentList>()),
      mNoStrategies(std::make_shared<const tStrategyList>()) {
    auto strategies = std::make_shared<tStrategyList>();
    // The manager calls its own strategy only under the cache lock, so the strategy guards its table
    // with that lock.
    mOwnStrategy = new cKWPersistCacheStrategyBasic(mCacheLock);
    mOwnStrategy->AddRef();
    strategies->emplace_back(mOwnStrategy);
    mStrategies = std::move(strategies);
}

cKWPersistResourceManager::~cKWPersistResourceManager() {
    Shutdown();
    // Before the cache lock, which the strategy guards its table with, goes.
    mOwnStrategy->Release();
}

bool cKWPersistResourceManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistResourceManagerIID) {
        *out = static_cast<cIKWPersistResourceManager*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

std::shared_ptr<const cKWPersistResourceManager::tSegmentList> cKWPersistResourceManager::Segments() {
    cJNLock lock(mSegmentLock);
    return mSegments;
}

void cKWPersistResourceManager::RetireStrategies(const std::shared_ptr<const tStrategyList>& old) {
    if (mStrategyWalks > 0)
        mRetiredStrategies.push_back(old);
}

std::shared_ptr<const cKWPersistResourceManager::tStrategyList> cKWPersistResourceManager::Strategies() {
    cJNLock lock(mCacheLock);
    return mStrategies;
}

// ---------------------------------------------------------------------------------------------
// Resource requests

bool cKWPersistResourceManager::GetResource(const cKWPersistResourceKey& key, uint32 iid, void** out,
                                            uint32 creationWord, cIKWUnknown* creationObject) {
    if (!out)
        return false;
    cJNLock lock(mCacheLock);
    cIKWPersistResource* resource = nullptr;
    {
        // The list is walked in place: a strategy that replaces it meanwhile retires the old one
        // until the walk is over (see RetireStrategies).
        struct Walk {
            cKWPersistResourceManager& manager;
            explicit Walk(cKWPersistResourceManager& m) : manager(m) { ++manager.mStrategyWalks; }
            ~Walk() {
                if (--manager.mStrategyWalks == 0 && !manager.mRetiredStrategies.empty())
                    manager.mRetiredStrategies.clear();
            }
        } walk(*this);
        // The manager's own strategy is asked directly: its GetResource would take the cache lock
        // again through two more calls, and a cached fetch is little more work than that.
        for (const auto& strategy : *mStrategies) {
            const bool hit = strategy.get() == mOwnStrategy ? mOwnStrategy->GetResourceHeld(key, &resource)
                                                            : strategy->GetResource(key, &resource);
            if (hit)
                break;
        }
    }
    if (!resource && CreateAndSerialize(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource),
                                        creationWord, creationObject)) {
        try {
            AddResourceToCache(key, resource);
        } catch (...) { // out of memory for the cache's entry: the resource goes with the failure
            resource->Release();
            throw;
        }
    }
    if (!resource)
        return false;
    // The cache holds resource faces: asked for that face, the caller takes over the reference the
    // look-up added.
    if (iid == kIKWPersistResourceIID) {
        *out = resource;
        return true;
    }
    // A resource without the asked interface stays cached.
    const bool ok = resource->QueryInterface(iid, out);
    resource->Release();
    return ok;
}

bool cKWPersistResourceManager::GetPrivateResource(const cKWPersistResourceKey& key, uint32 iid, void** out,
                                                   uint32 creationWord, cIKWUnknown* creationObject) {
    if (!out)
        return false;
    // Not cached, but read under the cache lock as every request is: UnregisterDBSegment waits on
    // it for the reads of the segment it takes out.
    cJNLock lock(mCacheLock);
    cIKWPersistResource* resource = nullptr;
    if (!CreateAndSerialize(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource), creationWord,
                            creationObject) ||
        !resource)
        return false;
    const bool ok = resource->QueryInterface(iid, out);
    resource->Release();
    return ok;
}

bool cKWPersistResourceManager::GetNewResource(const cKWPersistResourceKey& key, uint32 iid, void** out,
                                               uint32 creationWord, cIKWUnknown* creationObject) {
    if (!out)
        return false;
    cJNLock lock(mCacheLock);
    cIKWPersistResource* resource = nullptr;
    if (!CreateNewResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource), creationWord,
                           creationObject) ||
        !resource)
        return false;
    const cJNAutoRefCount<cIKWPersistResource> held(resource);
    resource->Release();
    resource->SetKey(key);
    if (!resource->QueryInterface(iid, out))
        return false;
    // A key cached already keeps its earlier resource; the caller has the new one.
    try {
        AddResourceToCache(key, resource);
    } catch (...) { // out of memory for the cache's entry: the caller's reference goes with the failure
        static_cast<cIKWUnknown*>(*out)->Release();
        *out = nullptr;
        throw;
    }
    return true;
}

bool cKWPersistResourceManager::GetNewResource(uint32 type, uint32 iid, void** out, uint32 creationWord,
                                               cIKWUnknown* creationObject) {
    if (!out)
        return false;
    cJNLock lock(mCacheLock);
    const cKWPersistResourceKey key(type, GetDefaultGroupID(), GetNewInstanceID());
    return GetNewResource(key, iid, out, creationWord, creationObject);
}

bool cKWPersistResourceManager::AddResourceToCache(const cKWPersistResourceKey& key,
                                                   cIKWPersistResource* resource) {
    if (!resource)
        return false;
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    for (const auto& strategy : *strategies) {
        if (strategy->CanCacheResource(key)) {
            strategy->CacheResource(key, *resource);
            return true;
        }
    }
    return false;
}

bool cKWPersistResourceManager::CreateNewResource(const cKWPersistResourceKey& key, uint32 iid, void** out,
                                                  uint32 creationWord, cIKWUnknown* creationObject) {
    cIKWPersistResourceFactory* factory = nullptr;
    if (!FindObjectFactory(key, &factory))
        return false;
    const cJNAutoRefCount<cIKWPersistResourceFactory> held(factory);
    factory->Release();
    return factory->CreateInstance(key.mType, iid, out, creationWord, creationObject);
}

bool cKWPersistResourceManager::CreateAndSerialize(const cKWPersistResourceKey& key, uint32 iid, void** out,
                                                   uint32 creationWord, cIKWUnknown* creationObject) {
    cIKWPersistResourceFactory* factory = nullptr;
    if (!FindObjectFactory(key, &factory))
        return false;
    // Held, so that a read that runs out of memory lets go of them too.
    const cJNAutoRefCount<cIKWPersistResourceFactory> heldFactory(factory);
    factory->Release();
    cIKWPersistDBSegment* segment = nullptr;
    if (!FindDBSegment(key, &segment))
        return false;
    const cJNAutoRefCount<cIKWPersistDBSegment> heldSegment(segment);
    segment->Release();
    return ReadRecord(key, factory, segment, iid, out, creationWord, creationObject);
}

bool cKWPersistResourceManager::ReadRecord(const cKWPersistResourceKey& key, cIKWPersistResourceFactory* factory,
                                           cIKWPersistDBSegment* segment, uint32 iid, void** out,
                                           uint32 creationWord, cIKWUnknown* creationObject) {
    if (!factory || !segment || !out)
        return false;
    cIKWPersistDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, kOpenForReading)) {
        // A segment that failed but handed out a record anyway gets it back.
        if (record)
            segment->AbortRecord(record);
        return false;
    }
    if (!record)
        return false;

    cIKWPersistResource* resource = nullptr;
    bool ok = false;
    bool made = false;
    try {
        made = factory->CreateInstance(*record, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource),
                                       creationWord, creationObject);
    } catch (...) { // out of memory in the factory: the record goes back before the failure goes on
        segment->AbortRecord(record);
        record->Release();
        throw;
    }
    if (made && resource) {
        resource->SetKey(key);
        ok = resource->QueryInterface(iid, out);
        if (!segment->CloseRecord(record))
            segment->AbortRecord(record);
        resource->Release();
    } else {
        // The factory could not make or read the resource: nothing is handed out or cached.
        segment->AbortRecord(record);
        ReportUnreadable(key, *segment);
    }
    record->Release();
    return ok;
}

void cKWPersistResourceManager::ReportUnreadable(const cKWPersistResourceKey& key, cIKWPersistDBSegment& segment) {
    // A damaged record (a plug-in's, say) is not cached, so every fetch reads it again: it is
    // named once, or a picture asked for at each paint would fill the console.
    {
        cJNLock lock(mReportLock);
        if (!mReportedUnreadable.insert(key).second)
            return;
    }
    // A folder's segment names the file that holds the record.
    cJNString path;
    cJNAutoRefCount<cIKWDBSegmentMultiPackedFiles> folder;
    cJNAutoRefCount<cIKWPersistDBSegment> file;
    if (segment.QueryInterface(kIKWDBSegmentMultiPackedFilesIID, folder.AsPPVoidParam()) && folder &&
        folder->FindDBSegment(key, file.AsPPTypeParam()) && file)
        file->GetPath(path);
    if (path.empty() && (!segment.GetPath(path) || path.empty()))
        path = "an unnamed segment";
    MacDebug::MessageToConsole(
        "The resource 0x%08X 0x%08X 0x%08X of \"%s\" cannot be read (it is damaged or of "
        "a kind or size the game refuses); it is left out.",
        key.mType, key.mGroup, key.mInstance, platform::ConsoleName(path.ToChar()).c_str());
}

// ---------------------------------------------------------------------------------------------
// Caller-made resources

bool cKWPersistResourceManager::RegisterResource(const cKWPersistResourceKey& key, cIKWPersistResource& resource) {
    resource.SetKey(key);
    return RegisterResource(&resource);
}

bool cKWPersistResourceManager::RegisterResource(cIKWPersistResource* resource) {
    if (!resource)
        return false;
    cJNLock lock(mCacheLock);
    const cKWPersistResourceKey key = resource->GetKey();
    if (HasRegisteredResource(key))
        return true;
    return AddResourceToCache(key, resource);
}

bool cKWPersistResourceManager::UnregisterResource(const cKWPersistResourceKey& key) {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    for (const auto& strategy : *strategies)
        if (strategy->HasCachedResource(key) && strategy->UncacheResource(key))
            return true;
    return false;
}

bool cKWPersistResourceManager::HasRegisteredResource(const cKWPersistResourceKey& key) {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    for (const auto& strategy : *strategies)
        if (strategy->HasCachedResource(key))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool cKWPersistResourceManager::SaveResource(cIKWPersistResource* resource, const cKWPersistResourceKey& key,
                                             cIKWPersistDBSegment& segment) {
    if (!resource)
        return false;
    const cKWPersistResourceKey own = resource->GetKey();
    cIKWPersistDBRecord* record = nullptr;
    const bool rewrite = segment.TestForRecord(own);
    const bool opened = rewrite ? segment.OpenRecord(own, &record, kOpenForReadingAndWriting)
                                : segment.CreateNewRecord(key, &record);
    // A record opened for writing holds its old bytes: a rewrite starts from an empty record, so
    // that a resource shorter than what was stored leaves none of the old bytes behind it.
    if (!opened || !record) {
        if (record)
            segment.AbortRecord(record);
        return false;
    }
    if (rewrite && !EmptyRecord(*record)) {
        segment.AbortRecord(record);
        record->Release();
        return false;
    }

    bool committed = false;
    cIKWPersistResourceFactory* factory = nullptr;
    if (FindObjectFactory(*resource, &factory)) {
        committed = factory->Write(*resource, *record) && segment.CloseRecord(record);
        factory->Release();
    }
    // No factory, or the write or the close failed: the segment keeps what it had.
    if (!committed)
        segment.AbortRecord(record);
    record->Release();
    return committed;
}

bool cKWPersistResourceManager::Save(const cKWPersistResourceKey& key, cIKWPersistDBSegment& segment) {
    cIKWPersistResource* resource = nullptr;
    if (!GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource), 0, nullptr) || !resource)
        return false;
    const bool ok = SaveResource(resource, key, segment);
    resource->Release();
    return ok;
}

bool cKWPersistResourceManager::Save(cIKWPersistResourceKeyList& keys, cIKWPersistDBSegment& segment) {
    bool all = true;
    // The key is copied: saving may not keep a reference into the list valid.
    for (uint32 i = 0; i < keys.Size(); ++i) {
        const cKWPersistResourceKey key = keys.GetKey(i);
        if (!Save(key, segment))
            all = false;
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Key enumeration

uint32 cKWPersistResourceManager::GetResourceList(cIKWPersistResourceKeyList** out,
                                                  cIKWPersistResourceKeyFilter* filter) {
    cJNLock lock(mCacheLock);
    cIKWPersistResourceKeyList* list = NewKeyList(out);
    uint32 count = 0;
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    for (const auto& strategy : *strategies)
        count += strategy->GetCachedResourceList(list, filter);
    if (!out)
        list->Release();
    return count;
}

uint32 cKWPersistResourceManager::GetResourceListForType(cIKWPersistResourceKeyList** out, uint32 type) {
    cJNAutoRefCount<cIKWPersistResourceKeyFilter> filter(new cKWPersistResourceKeyFilterByType(type));
    return GetResourceList(out, filter);
}

uint32 cKWPersistResourceManager::GetAvailableResourceList(cIKWPersistResourceKeyList** out,
                                                           cIKWPersistResourceKeyFilter* filter) {
    // Under the cache lock, as every walk that asks the segments (see UnregisterDBSegment).
    cJNLock lock(mCacheLock);
    cIKWPersistResourceKeyList* list = NewKeyList(out);
    uint32 count = 0;
    const std::shared_ptr<const tSegmentList> segments = Segments();
    for (const auto& segment : *segments)
        count += segment->GetResourceKeyList(list, filter);
    if (!out)
        list->Release();
    return count;
}

uint32 cKWPersistResourceManager::GetAvailableResourceListForType(cIKWPersistResourceKeyList** out,
                                                                  uint32 type) {
    cJNAutoRefCount<cIKWPersistResourceKeyFilter> filter(new cKWPersistResourceKeyFilterByType(type));
    return GetAvailableResourceList(out, filter);
}

// ---------------------------------------------------------------------------------------------
// Factories

bool cKWPersistResourceManager::RegisterObjectFactory(uint32 factoryClassId, uint32 type,
                                                      cIKWPersistResourceFactory* factory) {
    if (factory) {
        factory->AddRef();
    } else {
        cIKWCOM* com = KWCOM();
        void* made = nullptr;
        if (!com || !com->GetClassObject(factoryClassId, kIKWPersistResourceFactoryIID, &made) || !made)
            return false;
        factory = static_cast<cIKWPersistResourceFactory*>(made);
    }
    cJNLock lock(mFactoryLock);
    mFactories.emplace(factoryClassId, factory);
    mTypes.emplace(type, factoryClassId);
    return true;
}

bool cKWPersistResourceManager::UnregisterObjectFactory(uint32 factoryClassId) {
    std::vector<cIKWPersistResourceFactory*> removed;
    {
        cJNLock lock(mFactoryLock);
        const auto [first, last] = mFactories.equal_range(factoryClassId);
        for (auto it = first; it != last; ++it)
            removed.push_back(it->second);
        mFactories.erase(first, last);
    }
    // The type table keeps its entries: those types find no factory until the class id comes back.
    for (cIKWPersistResourceFactory* factory : removed)
        factory->Release();
    return !removed.empty();
}

bool cKWPersistResourceManager::FindObjectFactory(const cIKWPersistResource& resource,
                                                  cIKWPersistResourceFactory** out) {
    return FindObjectFactory(resource.GetType(), out);
}

bool cKWPersistResourceManager::FindObjectFactory(const cKWPersistResourceKey& key,
                                                  cIKWPersistResourceFactory** out) {
    return FindObjectFactory(key.mType, out);
}

bool cKWPersistResourceManager::FindObjectFactory(uint32 type, cIKWPersistResourceFactory** out) {
    if (!out)
        return false;
    cJNLock lock(mFactoryLock);
    // The first entry registered for the type, then the first factory registered for its class id.
    const auto typeEntry = mTypes.find(type);
    if (typeEntry == mTypes.end())
        return false;
    const auto factoryEntry = mFactories.find(typeEntry->second);
    if (factoryEntry == mFactories.end())
        return false;
    factoryEntry->second->AddRef();
    *out = factoryEntry->second;
    return true;
}

uint32 cKWPersistResourceManager::GetFactoryCount() {
    cJNLock lock(mFactoryLock);
    return static_cast<uint32>(mFactories.size());
}

cIKWPersistResourceFactory* cKWPersistResourceManager::GetFactoryByIndex(uint32 index) {
    cJNLock lock(mFactoryLock);
    if (index >= mFactories.size())
        return nullptr;
    return std::next(mFactories.begin(), index)->second;
}

// ---------------------------------------------------------------------------------------------
// Segments

bool cKWPersistResourceManager::RegisterDBSegmentAt(cIKWPersistDBSegment& segment, bool front) {
    std::shared_ptr<const tSegmentList> old;
    {
        cJNLock lock(mSegmentLock);
        auto list = std::make_shared<tSegmentList>();
        list->reserve(mSegments->size() + 1);
        if (front)
            list->emplace_back(&segment);
        for (const auto& entry : *mSegments)
            if (entry.get() != &segment)
                list->push_back(entry);
        if (!front)
            list->emplace_back(&segment);
        old = std::exchange(mSegments, std::move(list));
    }
    // The old list's references go here, outside the lock.
    return true;
}

bool cKWPersistResourceManager::RegisterDBSegment(cIKWPersistDBSegment& segment) {
    return RegisterDBSegmentAt(segment, true);
}

bool cKWPersistResourceManager::RegisterDBSegmentFront(cIKWPersistDBSegment& segment) {
    return RegisterDBSegmentAt(segment, true);
}

bool cKWPersistResourceManager::RegisterDBSegmentBack(cIKWPersistDBSegment& segment) {
    return RegisterDBSegmentAt(segment, false);
}

bool cKWPersistResourceManager::UnregisterDBSegment(cIKWPersistDBSegment& segment) {
    std::shared_ptr<const tSegmentList> old;
    {
        cJNLock lock(mSegmentLock);
        const auto found = std::find_if(mSegments->begin(), mSegments->end(),
                                        [&](const auto& entry) { return entry.get() == &segment; });
        if (found == mSegments->end())
            return false;
        auto list = std::make_shared<tSegmentList>();
        list->reserve(mSegments->size() - 1);
        for (const auto& entry : *mSegments)
            if (entry.get() != &segment)
                list->push_back(entry);
        old = std::exchange(mSegments, std::move(list));
    }
    // A request under way on another thread may have taken the old list and be asking or reading
    // the segment still; every walk that asks the segments (resource fetches, key tests, segment
    // look-ups, record opens, key listings) holds the cache lock throughout, so taking it waits
    // for them. The caller may then close the segment at once (the game does so with a city's
    // previous file while the model loader fetches), and later walks no longer reach it. A
    // segment handed out before keeps its reference and answers as a closed segment does.
    { const cJNLock requestsOver(mCacheLock); }
    return true;
}

bool cKWPersistResourceManager::TestDBSegment(cIKWPersistDBSegment& segment) {
    const std::shared_ptr<const tSegmentList> segments = Segments();
    return std::any_of(segments->begin(), segments->end(),
                       [&](const auto& entry) { return entry.get() == &segment; });
}

bool cKWPersistResourceManager::FindDBSegment(const cKWPersistResourceKey& key, cIKWPersistDBSegment** out) {
    if (!out)
        return false;
    *out = nullptr;
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tSegmentList> segments = Segments();
    for (const auto& segment : *segments) {
        if (segment->TestForRecord(key)) {
            segment->AddRef();
            *out = segment.get();
            return true;
        }
    }
    return false;
}

bool cKWPersistResourceManager::FindDBSegment(uint32 segmentId, cIKWPersistDBSegment** out) {
    if (!out)
        return false;
    *out = nullptr;
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tSegmentList> segments = Segments();
    for (const auto& segment : *segments) {
        if (segment->GetSegmentID() == segmentId) {
            segment->AddRef();
            *out = segment.get();
            return true;
        }
    }
    return false;
}

bool cKWPersistResourceManager::TestForKey(const cKWPersistResourceKey& key) {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tSegmentList> segments = Segments();
    return std::any_of(segments->begin(), segments->end(),
                       [&](const auto& segment) { return segment->TestForRecord(key); });
}

uint32 cKWPersistResourceManager::GetSegmentCount() {
    cJNLock lock(mSegmentLock);
    return static_cast<uint32>(mSegments->size());
}

cIKWPersistDBSegment* cKWPersistResourceManager::GetSegmentByIndex(uint32 index) {
    cJNLock lock(mSegmentLock);
    return index < mSegments->size() ? (*mSegments)[index].get() : nullptr;
}

uint32 cKWPersistResourceManager::EnumerateDBSegments(cIKWPersistDBSegment** array, uint32& count) {
    const std::shared_ptr<const tSegmentList> segments = Segments();
    const uint32 total = static_cast<uint32>(segments->size());
    if (!array || count == 0)
        return total;
    const uint32 copied = std::min(count, total);
    for (uint32 i = 0; i < copied; ++i) {
        array[i] = (*segments)[i].get();
        array[i]->AddRef();
    }
    count = copied;
    return total;
}

void cKWPersistResourceManager::EnumerateDBSegments(tSegmentCallback callback, void* context) {
    if (!callback)
        return;
    // The callback is handed registered segments: under the cache lock, so that an unregistering
    // waits for it as for any walk.
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tSegmentList> segments = Segments();
    for (const auto& segment : *segments)
        if (!callback(segment.get(), context))
            break;
}

bool cKWPersistResourceManager::OpenDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out,
                                             bool forWriting) {
    if (!out)
        return false;
    // The segment is found and its record opened in one hold of the cache lock, so an unregistering
    // waits for the open.
    cJNLock lock(mCacheLock);
    cIKWPersistDBSegment* segment = nullptr;
    if (!FindDBSegment(key, &segment))
        return false;
    const bool ok = segment->OpenRecord(key, out, forWriting ? kOpenForReadingAndWriting : kOpenForReading);
    segment->Release();
    return ok;
}

bool cKWPersistResourceManager::CloseDBRecord(const cKWPersistResourceKey&, cIKWPersistDBRecord** record) {
    if (!record || !*record)
        return false;
    const bool ok = (*record)->Close();
    (*record)->Release();
    *record = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Strategies and collection

bool cKWPersistResourceManager::AddCacheStrategy(cIKWPersistCacheStrategy* strategy) {
    if (!strategy)
        return false;
    std::shared_ptr<const tStrategyList> old;
    {
        cJNLock lock(mCacheLock);
        if (std::any_of(mStrategies->begin(), mStrategies->end(),
                        [&](const auto& entry) { return entry.get() == strategy; }))
            return false;
        auto list = std::make_shared<tStrategyList>();
        list->reserve(mStrategies->size() + 1);
        list->emplace_back(strategy);
        list->insert(list->end(), mStrategies->begin(), mStrategies->end());
        old = std::exchange(mStrategies, std::move(list));
        RetireStrategies(old);
    }
    return true;
}

bool cKWPersistResourceManager::RemoveCacheStrategy(cIKWPersistCacheStrategy* strategy) {
    std::shared_ptr<const tStrategyList> old;
    {
        cJNLock lock(mCacheLock);
        if (!strategy || std::none_of(mStrategies->begin(), mStrategies->end(),
                                      [&](const auto& entry) { return entry.get() == strategy; }))
            return false;
        auto list = std::make_shared<tStrategyList>();
        for (const auto& entry : *mStrategies)
            if (entry.get() != strategy)
                list->push_back(entry);
        old = std::exchange(mStrategies, std::move(list));
        RetireStrategies(old);
    }
    return true;
}

bool cKWPersistResourceManager::IsGarbageCollectionActive() {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    return std::any_of(strategies->begin(), strategies->end(),
                       [](const auto& strategy) { return strategy->IsGarbageCollectionActive(); });
}

bool cKWPersistResourceManager::SetGarbageCollectionActive(bool active) {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    for (const auto& strategy : *strategies)
        strategy->SetGarbageCollectionActive(active);
    return true;
}

bool cKWPersistResourceManager::ForceGarbageCollection() {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    bool freed = false;
    for (const auto& strategy : *strategies)
        if (strategy->ForceGarbageCollection())
            freed = true;
    return freed;
}

bool cKWPersistResourceManager::OnIdle(uint32 milliseconds) {
    cJNLock lock(mCacheLock);
    const std::shared_ptr<const tStrategyList> strategies = mStrategies;
    bool any = false;
    for (const auto& strategy : *strategies)
        if (strategy->OnIdle(milliseconds))
            any = true;
    return any;
}

// ---------------------------------------------------------------------------------------------
// Ids and shutdown

uint32 cKWPersistResourceManager::GetNewInstanceID() {
    cJNLock lock(mIdLock);
    return mNextInstanceID++;
}

uint32 cKWPersistResourceManager::GetDefaultGroupID() {
    cJNLock lock(mIdLock);
    return mDefaultGroupID;
}

bool cKWPersistResourceManager::Shutdown() {
    std::shared_ptr<const tStrategyList> strategies;
    std::multimap<uint32, cIKWPersistResourceFactory*> factories;
    std::shared_ptr<const tSegmentList> segments;
    {
        cJNLock cacheLock(mCacheLock);
        const std::shared_ptr<const tStrategyList> current = mStrategies;
        for (const auto& strategy : *current)
            strategy->Shutdown();
        strategies = std::exchange(mStrategies, mNoStrategies);
        RetireStrategies(strategies);
    }
    {
        cJNLock factoryLock(mFactoryLock);
        factories.swap(mFactories);
        mTypes.clear();
    }
    {
        cJNLock segmentLock(mSegmentLock);
        segments = std::exchange(mSegments, mNoSegments);
    }
    // Released with no lock of the manager held; segments are released, not closed.
    strategies.reset();
    for (const auto& entry : factories)
        entry.second->Release();
    segments.reset();
    return true;
}
