// Exemplar and cohort records: the choice between the binary and the text form, and the fetching of
// the resources a record names (the parent cohort, resources of key properties) while it is read.
//
// Reading a record loads its ancestry through the resource manager before the record's own view is
// built. A record whose parent chain comes back to a record being read (a cycle), or which is
// deeper than cVXExemplarResource::kMaxAncestry, fails to read instead of recursing without end.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWPersistDBSerialRecord;
class cIVXResExemplar;
class cIVXResExemplarCohort;
class cVXExemplarResource;

// Looks up the readable name of a property id for the text form; false when there is none.
using tVXPropertyNameLookup = bool (*)(uint32 id, const char** name, void* context);

// Reads either form, chosen by the first four bytes of the record's signature ("EQZB"/"EQZT" for
// an exemplar, "CQZB"/"CQZT" for a cohort).
bool VXReadExemplarRecord(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record);

// The parent cohort at the key, fetched through the resource manager for a record being read;
// false for a key on the chain of records being read and for a chain that is too deep.
bool VXFetchParentCohort(const cKWPersistResourceKey& key, cIVXResExemplarCohort** out);
// Any resource named by a record being read, as the persistent-resource interface; the same guard.
bool VXFetchReferencedResource(const cKWPersistResourceKey& key, void** out);

// Marks a record as being read for as long as the guard lives.
class cVXExemplarReadGuard {
public:
    explicit cVXExemplarReadGuard(const cKWPersistResourceKey& key);
    ~cVXExemplarReadGuard();
    cVXExemplarReadGuard(const cVXExemplarReadGuard&) = delete;
    cVXExemplarReadGuard& operator=(const cVXExemplarReadGuard&) = delete;
};

// The binary form of an exemplar for the saved-city writer of the exemplar-backed holder.
bool VXWriteExemplarBinary(cIVXResExemplar& exemplar, cIKWPersistDBSerialRecord& record);
