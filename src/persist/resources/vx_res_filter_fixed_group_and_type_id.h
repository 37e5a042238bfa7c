// A key filter with a fixed type and group (any instance), for enumerating, for example, every
// exemplar record of one group.
#pragma once

#include "persist/resources/kw_persist_resource_key_filter.h"

class cVXResFilterFixedGroupAndTypeId : public cJNUnknown, public cIKWPersistResourceKeyFilter {
public:
    cVXResFilterFixedGroupAndTypeId(uint32 typeId, uint32 groupId) : mTypeId(typeId), mGroupId(groupId) {}

    // Answers kIKWPersistResourceKeyFilterIID with the filter face; other ids go to cJNUnknown.
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWPersistResourceKeyFilterIID) {
            *out = static_cast<cIKWPersistResourceKeyFilter*>(this);
            cJNUnknown::AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    bool IsKeyIncluded(const cKWPersistResourceKey& key) override {
        return key.mType == mTypeId && key.mGroup == mGroupId;
    }

private:
    uint32 mTypeId;
    uint32 mGroupId;
};
