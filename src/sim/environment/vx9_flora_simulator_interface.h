// The flora simulator as the flora occupants reach it (QP::spFloraSim; null while the simulator is
// not built, and then a plant has no per-type data).
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIKWPersistDBSegment;
class cVX9StaticFloraData;

class cIVX9FloraSimulator : public cIKWUnknown {
public:
    // The shared data of a flora type without an added count, or null when the type is unknown.
    virtual cVX9StaticFloraData* GetStaticFloraData(uint32 floraType) const = 0;
    // Writes the flora records for a city that is being reduced to its landscape.
    virtual bool SaveObliterated(cIKWPersistDBSegment* segment) = 0;

protected:
    ~cIVX9FloraSimulator() = default;
};
