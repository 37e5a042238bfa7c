// The prop manager as the other occupant code sees it: the city component (class id 0xA990BD10,
// cached as QP::spPropManager) that knows every prop type from its exemplar, creates prop
// occupants and files them in the city as city, lot, building or street props.
//
// Only the operations that props, the prop developer and the lot developer use are declared here;
// the manager's own implementation adds the rest after them. While a city has no prop manager
// QP::spPropManager is null and callers take the failure answers (false, null, nothing added).
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "util/data/jn_containers.h"
#include "util/data/jn_geometry.h"

class cIVX9Lot;
class cIVX9Occupant;

inline constexpr uint32 kIVX9PropManagerIID = 0x28326F3E;

class cIVX9PropManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Whether a prop exemplar was loaded for this type.
    virtual bool IsPropTypeValid(uint32 type) = 0;
    // Fills `out` with the prop types of a family; the answer is whether there are any.
    virtual bool GetPropTypesByFamily(std::vector<uint32>& out, uint32 family) = 0;
    // The profile kept for the type (an all-zero one for a type without exemplar).
    virtual const cIVX9PropOccupant::PropProfile& GetPropProfile(uint32 type) const = 0;
    // A new prop occupant of that type with one reference for the caller; false when none can be
    // made (out null).
    virtual bool CreateProp(uint32 type, cIVX9PropOccupant*& out) = 0;
    // Appends the props standing on the lot, each with a reference; false without a lot or
    // without an occupant manager.
    virtual bool GetLotProps(ilist<cIVX9Occupant*>& out, cIVX9Lot* lot) = 0;
    // Files an existing occupant as a prop of the lot.
    virtual bool AddLotProp(cIVX9Lot* lot, cIVX9Occupant* occupant) = 0;
    // Takes a prop out of the city (the occupant manager announces the removal).
    virtual bool RemovePropA(cIVX9Occupant* occupant) = 0;
    // Appends the street props of a city cell or a cell rectangle (inclusive), each with a
    // reference; the answer is whether the query ran.
    virtual bool GetStreetProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ) = 0;
    virtual bool GetStreetProps(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells) = 0;

protected:
    ~cIVX9PropManager() = default;
};
