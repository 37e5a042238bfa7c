// The city's lot manager (a face of the zone developer) as other components see it: the lot on a
// cell. Absent (QP::spLotManager null) until the zoning and development subsystem exists.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX9Lot;

inline constexpr uint32 kIVX9LotManagerIID = 0x681905BD;

class cIVX9LotManager : public cIKWUnknown {
public:
    // The lot covering cell (x, z); with `atLocationOnly` only when (x, z) is the lot's origin
    // cell. No reference added; null when there is none.
    virtual cIVX9Lot* GetLot(int32 x, int32 z, bool atLocationOnly) const = 0;

protected:
    ~cIVX9LotManager() = default;
};
