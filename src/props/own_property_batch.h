// The own properties a reader takes from a record, added to the resource's own table in ascending
// id order once the reading ends (also when it fails part way). A record that lists them in another
// order (the game writes them ascending; another tool or a hand-written text may not) would
// otherwise move the table's entries on each insertion, a cost of the square of the count. A later
// property of an id listed twice still replaces the earlier one.
#pragma once

#include <algorithm>
#include <vector>

#include "framework/object/auto_ref_count.h"
#include "props/exemplar_resource.h"
#include "props/vx_property.h"

class cVXOwnPropertyBatch {
public:
    cVXOwnPropertyBatch(cVXExemplarResource& resource, uint32 count) : mResource(resource) {
        mRead.reserve(std::min<uint32>(count, 1024));
    }
    ~cVXOwnPropertyBatch() {
        const auto byId = [](const auto& a, const auto& b) { return a->GetPropertyID() < b->GetPropertyID(); };
        if (!std::is_sorted(mRead.begin(), mRead.end(), byId))
            std::stable_sort(mRead.begin(), mRead.end(), byId);
        for (const cJNAutoRefCount<cIVXProperty>& p : mRead)
            mResource.AddOwnProperty(p.get());
    }
    cVXOwnPropertyBatch(const cVXOwnPropertyBatch&) = delete;
    cVXOwnPropertyBatch& operator=(const cVXOwnPropertyBatch&) = delete;

    void Add(cIVXProperty* property) { mRead.emplace_back(property); }

private:
    cVXExemplarResource& mResource;
    std::vector<cJNAutoRefCount<cIVXProperty>> mRead;
};
