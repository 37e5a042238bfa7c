#include "props/vx_exemplar_cache.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/unknown_list.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "props/exemplar_resource.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

cJNAutoRefCount<cIKWMessageServer2> MessageServer() {
    cJNAutoRefCount<cIKWMessageServer2> server;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, server.AsPPVoidParam());
    return server;
}

template <typename tResource> bool KeyOf(tResource* resource, cKWPersistResourceKey& key) {
    return resource && resource->GetKey(key);
}

template <typename tResource> bool SameGroupAndInstance(tResource* resource, uint32 group, uint32 instance) {
    cKWPersistResourceKey key;
    return KeyOf(resource, key) && key.mGroup == group && key.mInstance == instance;
}

} // namespace

cVXExemplarCache::cVXExemplarCache()
    : cJNSystemService(kVXExemplarCacheServiceID, kVXExemplarCachePriority) {}

cVXExemplarCache::~cVXExemplarCache() = default;

bool cVXExemplarCache::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
    } else if (iid == kIVXExemplarCacheIID) {
        *out = static_cast<cIVXExemplarCache*>(this);
    } else {
        return cJNSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cVXExemplarCache::Init() {
    cJNAutoRefCount<cIKWMessageServer2> server = MessageServer();
    if (server) {
        server->AddNotification(this, kMessageDBSegmentAdded);
        server->AddNotification(this, kMessageExemplarCohortChanged);
    }
    return true;
}

bool cVXExemplarCache::Shutdown() {
    bool ok = false;
    if (cJNAutoRefCount<cIKWMessageServer2> server = MessageServer()) {
        const bool a = server->RemoveNotification(this, kMessageDBSegmentAdded);
        const bool b = server->RemoveNotification(this, kMessageExemplarCohortChanged);
        ok = a && b;
    }
    mExemplars.clear();
    mCohorts.clear();
    mRetained.clear();
    mIndex.clear();
    mEchoes.clear();
    return ok;
}

bool cVXExemplarCache::DoMessage(cIKWMessage2* message) {
    if (!message)
        return false;
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kMessageDBSegmentAdded:
        return processExemplarAdd(standard->GetData1(), standard->GetData2() != 0);
    case kMessageExemplarCohortChanged: {
        std::shared_ptr<tCascade> cascade;
        if (const auto echo = mEchoes.find(message); echo != mEchoes.end()) {
            cascade = echo->second.cascade;
            mEchoes.erase(echo);
        }
        mCascade = cascade ? cascade : std::make_shared<tCascade>();
        const bool ok = processCohortChange(standard->GetData1(), standard->GetData2());
        mCascade = nullptr;
        return ok;
    }
    default:
        return false;
    }
}

void cVXExemplarCache::AnnounceChange() {
    updateRetainedQueries();
    cJNAutoRefCount<cIKWMessageServer2> server = MessageServer();
    if (!server)
        return;
    cJNAutoRefCount<cIKWMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kMessageExemplarCacheChanged);
    server->MessagePost(message, false);
}

bool cVXExemplarCache::AddExemplar(cIVXResExemplar* exemplar, bool notify) {
    cKWPersistResourceKey key;
    if (!KeyOf(exemplar, key) || !mIndex.insert(key).second)
        return false;
    mExemplars.emplace_back(exemplar);
    if (notify)
        AnnounceChange();
    return true;
}

bool cVXExemplarCache::RemoveExemplar(cIVXResExemplar* exemplar, bool notify) {
    cKWPersistResourceKey key;
    if (!KeyOf(exemplar, key) || !mIndex.count(key))
        return false;
    auto it = std::find_if(mExemplars.begin(), mExemplars.end(),
                           [&](const auto& e) { return e.get() == exemplar; });
    if (it == mExemplars.end())
        return false;
    mIndex.erase(key);
    mExemplars.erase(it);
    if (notify)
        AnnounceChange();
    return true;
}

bool cVXExemplarCache::AddCohort(cIVXResExemplarCohort* cohort) {
    cKWPersistResourceKey key;
    if (!KeyOf(cohort, key) || !mIndex.insert(key).second)
        return false;
    mCohorts.emplace_back(cohort);
    return true;
}

bool cVXExemplarCache::RemoveCohort(cIVXResExemplarCohort* cohort, bool notify) {
    cKWPersistResourceKey key;
    if (!KeyOf(cohort, key) || !mIndex.count(key))
        return false;
    auto it =
        std::find_if(mCohorts.begin(), mCohorts.end(), [&](const auto& c) { return c.get() == cohort; });
    if (it == mCohorts.end())
        return false;
    mIndex.erase(key);
    // Held until the children have moved to the grandparent.
    cJNAutoRefCount<cIVXResExemplarCohort> removed(cohort);
    cIVXResExemplarCohort* grandparent = cohort->GetParent();
    for (const auto& other : mCohorts)
        if (other.get() != cohort && other->GetParent() == cohort)
            other->SetParent(grandparent, true);
    mCohorts.erase(it);
    for (const auto& exemplar : mExemplars)
        if (exemplar->GetCohort() == cohort)
            exemplar->SetCohort(grandparent, true);
    if (notify)
        AnnounceChange();
    return true;
}

void cVXExemplarCache::performQuery(cIVXExemplarCacheQueryDef* query, cIKWUnknownList* list) {
    // A query's match test may add or remove exemplars here; it runs over the exemplars indexed
    // when the query started, each held until it has been shown.
    const std::vector<cJNAutoRefCount<cIVXResExemplar>> exemplars(mExemplars);
    for (const auto& exemplar : exemplars)
        if (query->ExemplarMatches(exemplar.get()))
            list->Push_Back(exemplar.get());
}

bool cVXExemplarCache::PerformQuery(cIVXExemplarCacheQueryDef* query, cIKWUnknownList** out) {
    if (!query || !out)
        return false;
    auto* list = new cJNUnknownList();
    cJNAutoRefCount<cIKWUnknownList> held(list);
    if (query->IsRetained()) {
        // The entry as registered: its match test may unregister it while it runs, and its list then
        // still holds what matched.
        tRetainedQuery entry;
        if (!Register(query, entry))
            return false;
        if (query->IsAutoUpdated()) {
            // Element by element under the exemplar interface: exemplars do not answer id 1, which
            // the list's own copy asks for.
            const cIKWUnknownList& retained = *entry.result;
            for (uint32 i = 0, n = retained.Size(); i < n; ++i) {
                cJNAutoRefCount<cIVXResExemplar> exemplar;
                if (retained.GetElement(i, kIVXResExemplarIID, exemplar.AsPPVoidParam()))
                    list->Push_Back(exemplar.get());
            }
        } else
            performQuery(query, list);
    } else {
        performQuery(query, list);
    }
    *out = held.Detach();
    return true;
}

bool cVXExemplarCache::RegisterRetainedQuery(cIVXExemplarCacheQueryDef* query) {
    tRetainedQuery entry;
    return Register(query, entry);
}

bool cVXExemplarCache::Register(cIVXExemplarCacheQueryDef* query, tRetainedQuery& held) {
    if (!query || !query->IsRetained())
        return false;
    const uint32 id = query->GetQueryID();
    if (id == 0 || mRetained.count(id))
        return false;
    tRetainedQuery& entry = mRetained[id];
    entry.query = query;
    entry.result = new cJNUnknownList();
    held = entry;
    if (query->IsAutoUpdated())
        RunRetained(held);
    return true;
}

bool cVXExemplarCache::UnregisterRetainedQuery(uint32 id) {
    return mRetained.erase(id) > 0;
}

void cVXExemplarCache::RunRetained(const tRetainedQuery& entry) {
    entry.result->Clear();
    performQuery(entry.query, entry.result);
}

void cVXExemplarCache::updateRetainedQueries() {
    // A match test may register or unregister retained queries: the refresh runs over the queries
    // registered when it started, each held while it runs, and skips those unregistered meanwhile.
    std::vector<std::pair<uint32, tRetainedQuery>> entries(mRetained.begin(), mRetained.end());
    for (const auto& [id, entry] : entries) {
        const auto it = mRetained.find(id);
        if (it == mRetained.end() || it->second.query.get() != entry.query.get() ||
            !entry.query->IsAutoUpdated())
            continue;
        RunRetained(entry);
    }
}

bool cVXExemplarCache::PerformRetainedQuery(uint32 id) {
    if (id == 0) {
        updateRetainedQueries();
        return true;
    }
    auto it = mRetained.find(id);
    if (it == mRetained.end())
        return false;
    RunRetained(tRetainedQuery(it->second));
    return true;
}

bool cVXExemplarCache::GetRetainedQueryResult(uint32 id, cIKWUnknownList** out) {
    if (!out)
        return false;
    auto it = mRetained.find(id);
    if (it == mRetained.end())
        return false;
    *out = it->second.result.get();
    (*out)->AddRef();
    return true;
}

bool cVXExemplarCache::processExemplarAdd(uint32 segmentId, bool announce) {
    cJNAutoRefCount<cIKWPersistDBSegment> segment;
    if (!QP::spRM || !QP::spRM->FindDBSegment(segmentId, segment.AsPPTypeParam()) || !segment)
        return false;
    cJNAutoRefCount<cKWPersistResourceKeyList> keys(new cKWPersistResourceKeyList());
    segment->GetResourceKeyList(*keys);
    uint32 added = 0;
    for (uint32 i = 0, n = keys->Size(); i < n; ++i) {
        const cKWPersistResourceKey key = keys->GetKey(i);
        if ((key.mType != kExemplarTypeID && key.mType != kExemplarCohortTypeID) || mIndex.count(key))
            continue;
        if (key.mType == kExemplarTypeID) {
            cJNAutoRefCount<cIVXResExemplar> exemplar;
            if (QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) &&
                AddExemplar(exemplar, false))
                ++added;
        } else {
            cJNAutoRefCount<cIVXResExemplarCohort> cohort;
            if (QP::spRM->GetResource(key, kIVXResExemplarCohortIID, cohort.AsPPVoidParam(), 0, nullptr))
                AddCohort(cohort);
        }
    }
    if (added > 0 && announce)
        AnnounceChange();
    return true;
}

bool cVXExemplarCache::processCohortChange(uint32 group, uint32 instance) {
    // Children rebuild from their parent and announce their own change, so that their children
    // follow when that message arrives. A cohort that shares the changed cohort's group and instance
    // does not announce again: its message would name the same cohort. Nor does a cohort announced
    // already in this cascade (see tCascade). Parent chains are never cycles of objects (setting a
    // parent that would close one is refused), so the cascade ends at the leaves.
    const std::shared_ptr<tCascade> cascade = mCascade ? mCascade : std::make_shared<tCascade>();
    for (const auto& cohort : mCohorts) {
        if (!SameGroupAndInstance(cohort->GetParent(), group, instance))
            continue;
        cVXExemplarResource* resource = cVXExemplarResource::Of(cohort.get());
        if (!resource)
            continue;
        const bool announce = !SameGroupAndInstance(cohort.get(), group, instance) &&
                              cascade->emplace(cohort.get(), cohort).second;
        if (cJNAutoRefCount<cIKWMessage2> posted = resource->RefreshFromParent(announce))
            mEchoes[posted.get()] = tEcho{posted, cascade};
    }
    for (const auto& exemplar : mExemplars) {
        if (!SameGroupAndInstance(exemplar->GetCohort(), group, instance))
            continue;
        if (auto* resource = dynamic_cast<cVXExemplarResource*>(exemplar->AsIVXPropertyHolder()))
            resource->RefreshFromParent(true);
    }
    return true;
}
