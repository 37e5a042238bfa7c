// The exemplar cache: a system service that indexes loaded exemplars and cohorts, answers queries
// over the indexed exemplars, keeps the results of retained queries up to date, and keeps
// inheritance consistent when cohorts change or go away.
//
// It listens on message server 2 for 0x2537D4ED (a database segment was added: its exemplars and
// cohorts are indexed) and for the cohort change message 0x853D11F1 (the cohort's indexed children
// rebuild their inherited views and announce their own change, so the change runs down the chain).
// It posts 0x2537F799 when the set of indexed exemplars changed.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWUnknownList;
class cIVXResExemplar;
class cIVXResExemplarCohort;

inline constexpr uint32 kIVXExemplarCacheIID = 0xA52EA0C8;
inline constexpr uint32 kVXExemplarCacheServiceID = 0x2533DF21;
inline constexpr int32 kVXExemplarCachePriority = 999999;
inline constexpr uint32 kMessageDBSegmentAdded = 0x2537D4ED;
inline constexpr uint32 kMessageExemplarCacheChanged = 0x2537F799;

// A query over the indexed exemplars, supplied by the caller.
class cIVXExemplarCacheQueryDef : public cIKWUnknown {
public:
    // 0 means no id; a retained query needs one.
    virtual uint32 GetQueryID() = 0;
    virtual bool ExemplarMatches(cIVXResExemplar* exemplar) = 0;
    // The cache keeps the query and its result.
    virtual bool IsRetained() = 0;
    // The kept result is refreshed whenever the indexed exemplars change.
    virtual bool IsAutoUpdated() = 0;

protected:
    ~cIVXExemplarCacheQueryDef() = default;
};

class cIVXExemplarCache : public cIKWUnknown {
public:
    virtual bool AddExemplar(cIVXResExemplar* exemplar, bool notify) = 0;
    virtual bool RemoveExemplar(cIVXResExemplar* exemplar, bool notify) = 0;
    virtual bool AddCohort(cIVXResExemplarCohort* cohort) = 0;
    virtual bool RemoveCohort(cIVXResExemplarCohort* cohort, bool notify) = 0;
    // A new list of the matching exemplars, in the order they were indexed.
    virtual bool PerformQuery(cIVXExemplarCacheQueryDef* query, cIKWUnknownList** out) = 0;
    virtual bool RegisterRetainedQuery(cIVXExemplarCacheQueryDef* query) = 0;
    virtual bool UnregisterRetainedQuery(uint32 id) = 0;
    // Id 0 refreshes every auto-updated retained query.
    virtual bool PerformRetainedQuery(uint32 id) = 0;
    // The retained query's own (live) result list, with a reference for the caller.
    virtual bool GetRetainedQueryResult(uint32 id, cIKWUnknownList** out) = 0;

protected:
    ~cIVXExemplarCache() = default;
};

class cVXExemplarCache : public cJNSystemService, public cIVXExemplarCache, public cIKWMessageTarget2 {
public:
    cVXExemplarCache();
    ~cVXExemplarCache() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage2* message) override;

    bool AddExemplar(cIVXResExemplar* exemplar, bool notify) override;
    // Leaves the index untouched when the exemplar is not the one indexed under its key.
    bool RemoveExemplar(cIVXResExemplar* exemplar, bool notify) override;
    bool AddCohort(cIVXResExemplarCohort* cohort) override;
    bool RemoveCohort(cIVXResExemplarCohort* cohort, bool notify) override;
    bool PerformQuery(cIVXExemplarCacheQueryDef* query, cIKWUnknownList** out) override;
    bool RegisterRetainedQuery(cIVXExemplarCacheQueryDef* query) override;
    bool UnregisterRetainedQuery(uint32 id) override;
    bool PerformRetainedQuery(uint32 id) override;
    bool GetRetainedQueryResult(uint32 id, cIKWUnknownList** out) override;

    uint32 ExemplarCount() const { return static_cast<uint32>(mExemplars.size()); }
    uint32 CohortCount() const { return static_cast<uint32>(mCohorts.size()); }

protected:
    virtual void updateRetainedQueries();
    virtual void performQuery(cIVXExemplarCacheQueryDef* query, cIKWUnknownList* list);
    // Indexes the exemplars and cohorts of a newly added database segment.
    virtual bool processExemplarAdd(uint32 segmentId, bool announce);
    // The cohort (group, instance) changed: its indexed children rebuild and announce themselves.
    virtual bool processCohortChange(uint32 group, uint32 instance);

private:
    struct tRetainedQuery {
        cJNAutoRefCount<cIVXExemplarCacheQueryDef> query;
        cJNAutoRefCount<cIKWUnknownList> result;
    };

    void AnnounceChange();
    // Registers a retained query (false as RegisterRetainedQuery); `held` receives the entry, which
    // outlives the registration when the query's match test unregisters it.
    bool Register(cIVXExemplarCacheQueryDef* query, tRetainedQuery& held);
    // Empties the entry's list and runs its query into it. The entry is a copy holding the query
    // and the list, since a match test may unregister the query it belongs to.
    void RunRetained(const tRetainedQuery& entry);

    std::set<cKWPersistResourceKey> mIndex;
    std::vector<cJNAutoRefCount<cIVXResExemplar>> mExemplars;
    std::vector<cJNAutoRefCount<cIVXResExemplarCohort>> mCohorts;
    std::map<uint32, tRetainedQuery> mRetained;

    // The cohorts announced in one cascade of changes: from a change made outside the cache down
    // through the children it reached. Children are matched by their parent's group and instance
    // alone, so a cascade can come back to a cohort it announced already (under a parent of another
    // type that shares a descendant's group and instance); such a cohort is rebuilt again but not
    // announced again, or the cascade would repeat without end.
    using tCascade = std::map<const cIVXResExemplarCohort*, cJNAutoRefCount<cIVXResExemplarCohort>>;
    struct tEcho {
        cJNAutoRefCount<cIKWMessage2> message;
        std::shared_ptr<tCascade> cascade;
    };
    // The change messages the cache posted for the cohorts it rebuilt, until they arrive: such a
    // message continues its cascade, any other change message begins one.
    std::map<const cIKWMessage2*, tEcho> mEchoes;
    std::shared_ptr<tCascade> mCascade; // the cascade of the change message being handled
};
