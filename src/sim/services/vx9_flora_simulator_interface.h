// The flora simulator as the rest of the city reaches it (QP::spFloraSim, null while no city is
// open): the flora types and their shared data, whether and where a plant may stand, planting,
// demolishing and burning plants, and the records of an obliterated city's flora. A plant's shared
// data is found here by its type; without a simulator a plant has none.
//
// The operations the flora simulator does not answer keep the failure values below (nothing
// planted, nothing found).
#pragma once

#include <unordered_set>
#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWPersistDBSegment;
class cIVX9Occupant;
class cVX9StaticFloraData;

inline constexpr uint32 kIVX9FloraSimulatorIID = 0x06C66177;

// Brush flag bits of a flora type (GetFloraBrushFlags): the type is not planted on its own; it rests
// on poor ground once the city is founded; a third flag other subsystems may read.
inline constexpr uint8 kVX9FloraBrushNotAutoPlanted = 0x80;
inline constexpr uint8 kVX9FloraBrushDormant = 0x40;
inline constexpr uint8 kVX9FloraBrushThird = 0x20;

// Chooses flora types by their id.
class cIVX9FloraTypeFilter : public cIKWUnknown {
public:
    virtual bool IsFloraTypeIncluded(uint32 type) = 0;

protected:
    ~cIVX9FloraTypeFilter() = default;
};

class cIVX9FloraSimulator : public cIKWUnknown {
public:
    // The shared data of a flora type without an added count, or null when the type is unknown.
    virtual cVX9StaticFloraData* GetStaticFloraData(uint32 floraType) const = 0;
    // Writes the flora records for a city that is being reduced to its landscape.
    virtual bool SaveObliterated(cIKWPersistDBSegment* segment) = 0;
    // Plants a flora occupant of the type at (x, y, z) (type 0: the type best suited to the place; y
    // at or below 0: on the ground); with `skipChecks` the place is not checked and no cluster
    // merges. False when nothing was planted.
    virtual bool AddNewFloraOccupant(uint32 type, const float position[3], bool skipChecks) { return false; }
    // As above, handing out the plant (one reference for the caller; null when none was planted).
    virtual bool PlantFloraOccupant(uint32 type, const float position[3], cIVX9Occupant** out) {
        *out = nullptr;
        return false;
    }
    // Inserts a plant made elsewhere into the city; false when it could not be.
    virtual bool AddNewFloraOccupant(cIVX9Occupant* occupant) { return false; }
    // Takes the plant out of the city; false when it is no plant of this simulator.
    virtual bool DemolishFloraOccupant(cIVX9Occupant* occupant, uint32 reason) { return false; }
    // Every plant in the inclusive cell rectangle; false when any could not be taken out.
    virtual bool DemolishFloraInCellArea(const VX9Rect<int32>& cells, uint32 reason) { return false; }
    // Every plant the box (x, y, z corners) meets; false when any could not be taken out.
    virtual bool DemolishFloraInBoundingBox(const float* min3, const float* max3, uint32 reason) { return false; }
    // Demolishing a plant costs nothing.
    virtual int64 GetCostOfOccupantDemolition(cIVX9Occupant* occupant, uint32 reason) { return 0; }
    // Burns a plant: it turns into the burnt type and goes a few at a time. False when it is no
    // plant in the city.
    virtual bool KillFloraOccupant(cIVX9Occupant* occupant) { return false; }

    // With a null array the number of flora types in `count`; otherwise up to `count` type ids.
    virtual void GetAllFloraTypes(uint32* types, uint32& count) const { count = 0; }
    virtual void GetAllFloraTypes(std::vector<uint32>& types) const { types.clear(); }
    virtual void GetAllFloraFamilyTypes(std::vector<uint32>& families) const { families.clear(); }
    virtual bool IsFloraTypeValid(uint32 type) const { return false; }
    virtual bool IsFloraFamilyTypeValid(uint32 id) const { return false; }
    // The types the filter takes (every type without one) and their number.
    virtual uint32 GetFloraTypesByFilter(std::unordered_set<uint32>& out, cIVX9FloraTypeFilter* filter) const {
        return 0;
    }
    virtual uint32 GetFloraTypesByFamily(std::unordered_set<uint32>& out, uint32 family) const { return 0; }
    // The brush flags byte of a flora type's shared data (bit 6 set and bit 7 clear: the flora brush
    // may plant it); 0 for an unknown type.
    virtual uint8 GetFloraBrushFlags(uint32 type) const { return 0; }
    // Whether a plant of the type may stand at (x, z), `ignore` not counted as in the way.
    virtual bool LocationIsOKForNewFlora(uint32 type, float x, float z, cIVX9Occupant* ignore) { return false; }
    // The type that grows best at (x, z), 0 when none beats the defaults; its score in `score`.
    virtual uint32 GetBestFloraTypeForLocation(float x, float z, float& score) const {
        score = 0.0f;
        return 0;
    }

protected:
    ~cIVX9FloraSimulator() = default;
};
