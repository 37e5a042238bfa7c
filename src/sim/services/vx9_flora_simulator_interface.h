// The flora simulator as the flora occupants reach it (QP::spFloraSim; null while the simulator is
// not built, and then a plant has no per-type data).
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWPersistDBSegment;
class cIVX9Occupant;
class cVX9StaticFloraData;

class cIVX9FloraSimulator : public cIKWUnknown {
public:
    // The shared data of a flora type without an added count, or null when the type is unknown.
    virtual cVX9StaticFloraData* GetStaticFloraData(uint32 floraType) const = 0;
    // Writes the flora records for a city that is being reduced to its landscape.
    virtual bool SaveObliterated(cIKWPersistDBSegment* segment) = 0;
    // The terrain's flora brush: plants a flora occupant of the type at (x, y, z) (type 0: the type
    // best suited to the place); false when nothing was planted.
    virtual bool AddNewFloraOccupant(uint32 type, const float position[3], bool flag) { return false; }
    // Plants a flora occupant of the type at the position and hands it out (one reference for the
    // caller; null when none was planted).
    virtual bool PlantFloraOccupant(uint32 type, const float position[3], cIVX9Occupant** out) {
        *out = nullptr;
        return false;
    }
    // Takes the plant out of the city; false when it is no plant of this simulator.
    virtual bool DemolishFloraOccupant(cIVX9Occupant* occupant, uint32 reason) { return false; }
    // With a null array the number of flora types in `count`; otherwise up to `count` type ids.
    virtual void GetAllFloraTypes(uint32* types, uint32& count) const { count = 0; }
    // The brush flags byte of a flora type's shared data (bit 6 set and bit 7 clear: the flora brush
    // may plant it); 0 for an unknown type.
    virtual uint8 GetFloraBrushFlags(uint32 type) const { return 0; }

protected:
    ~cIVX9FloraSimulator() = default;
};
