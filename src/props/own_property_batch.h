// The own properties a reader takes from a record, added to the resource's own table in ascending
// id order (what a reader has read is added also when the reading fails part way). The game writes
// a record's properties ascending, and each then goes straight after the last. A record that lists
// them in another order (another tool or a hand-written text may) would move the table's entries
// on each insertion, a cost of the square of the count: from its first property out of order on,
// the rest are gathered, sorted once and merged into the table in one pass when the reading ends. A
// later property of an id listed twice still replaces the earlier one.
#pragma once

#include <algorithm>
#include <vector>

#include "ground/auto_ref_count.h"
#include "props/exemplar_resource.h"
#include "props/vx_property.h"

class cVXOwnPropertyBatch {
public:
    explicit cVXOwnPropertyBatch(cVXExemplarResource& resource) : mResource(resource) {}
    ~cVXOwnPropertyBatch() {
        if (mRead.empty())
            return;
        const auto byId = [](const auto& a, const auto& b) {
            return a->GetPropertyID() < b->GetPropertyID();
        };
        if (!std::is_sorted(mRead.begin(), mRead.end(), byId))
            std::stable_sort(mRead.begin(), mRead.end(), byId);
        mResource.MergeOwnProperties(mRead);
    }
    cVXOwnPropertyBatch(const cVXOwnPropertyBatch&) = delete;
    cVXOwnPropertyBatch& operator=(const cVXOwnPropertyBatch&) = delete;

    void Add(cIVXProperty* property) {
        if (mRead.empty()) {
            const cVXPropertyHolder::tTable& own = mResource.OwnTable();
            if (own.empty() || own.back().id < property->GetPropertyID()) {
                mResource.AddOwnProperty(property);
                return;
            }
        }
        mRead.emplace_back(property);
    }

private:
    cVXExemplarResource& mResource;
    std::vector<cJNAutoRefCount<cIVXProperty>> mRead;
};
