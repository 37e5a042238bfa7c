// The city's demolition service as the tools see it: clears the cells of a region (lots, network
// pieces, props) for a price, or with `apply` false only tells whether it could and what it would
// cost. No city makes one yet (QP::spDemolition stays null); the defaults answer what a service
// that can demolish nothing answers: refused, at no cost.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/data/jn_cell_map.h"

class cIVX9DemolitionUtility : public cIKWUnknown {
public:
    // Demolishes (or, without `apply`, tests) the member cells of `region`; `cost` (may be null)
    // receives the price, the real one after an applied demolition. False when refused, and then
    // nothing is changed.
    virtual bool DemolishRegion(bool apply, const VX9CellRegion<int32>& region, int64* cost) {
        if (cost != nullptr)
            *cost = 0;
        return false;
    }

protected:
    ~cIVX9DemolitionUtility() = default;
};
