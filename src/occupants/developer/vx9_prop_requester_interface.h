// A prop requester: a component that asks the prop developer for a share of the optional props of
// every tract and says which props serve it. The wealth requester is one; simulators may add more.
// Requesters are serializable objects, saved by the developer as object references.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIVX9PropRequesterIID = 0x89C498BE;

class cIVX9PropRequester : public cIKWUnknown {
public:
    // The requester's weight among the requesters in the tract of these cells (inclusive).
    virtual uint32 GetRequestedShare(const VX9Rect<int32>& tractCells) const = 0;
    // Props whose exemplar property 0x49A1E05A holds this id serve the requester.
    virtual uint32 GetRequesterSatisfactionId() const = 0;
    // True: the requester chooses among the candidates itself (SelectProp).
    virtual bool UsesCustomPropSelector() const = 0;
    // The chosen prop type for a slot on cell (x, z); 0 for none.
    virtual uint32 SelectProp(const std::vector<uint32>& candidates, int32 cellX, int32 cellZ) const = 0;

protected:
    ~cIVX9PropRequester() = default;
};
