// A filter of resource keys: selects keys in key enumerations and decides what a cache strategy may
// keep. The kinds are in kw_persist_resource_key_filters.h.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

inline constexpr uint32 kIKWPersistResourceKeyFilterIID = 0x8865CD89;

class cIKWPersistResourceKeyFilter : public cIKWUnknown {
public:
    virtual bool IsKeyIncluded(const cKWPersistResourceKey& key) = 0;

protected:
    ~cIKWPersistResourceKeyFilter() = default;
};
