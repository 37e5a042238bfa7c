// A lot of the city as the components beside the zoning and lot development see it: its place,
// size, state, occupancy and wealth, and the configuration whose objects say what stands on it.
//
// The lots themselves come with the zoning and development subsystem; until it exists no lot is
// ever handed out (the lot manager is absent), so everything that asks for a lot finds none.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIVX9BusinessUnit;
class cIVX9Occupant;

// Lot states.
enum eVX9LotState : uint32 {
    kVX9LotStateCreated = 0,
    kVX9LotStateEmpty = 1,
    kVX9LotStateConstructing = 2,
    kVX9LotStateOccupied = 3,
    kVX9LotStateVacant = 4,
    kVX9LotStateDestructing = 5,
    kVX9LotStateDestroyed = 6,
};

// Lot flags.
inline constexpr uint32 kVX9LotFlagLevelled = 0x01;      // levelled to one altitude
inline constexpr uint32 kVX9LotFlagRetainingWall = 0x04; // has a retaining wall occupant

// The interface id of a lot (lots are stored as object references read back through it).
inline constexpr uint32 kIVX9LotIID = 0xE818FCED;

// Posted by a lot just after its state changed: the message's object = a copy of the lot taken at
// that moment (held while queued), data 1 the old state, data 2 the new one, data 3 the building
// type, data 4 the occupant wealth.
inline constexpr uint32 kVX9MsgLotStateChanged = 0xE8BDA2E7;

// Posted by a lot when its condition changed: the message's object = a copy of the lot, data 1 the
// old condition, data 2 the new one, data 3 the building type.
inline constexpr uint32 kVX9MsgLotConditionChanged = 0xE99B3D4D;

// Object kinds of a lot configuration.
inline constexpr uint8 kVX9LotObjectKindProp = 1;
inline constexpr uint8 kVX9LotObjectKindFlora = 4;
// Object flag: an optional prop, which the lot developer leaves to the prop developer.
inline constexpr uint8 kVX9LotObjectFlagOptional = 0x01;

// One object of a lot configuration (what this part of the game reads of it).
struct cVX9LotConfigurationObject {
    uint8 kind = 0;
    uint8 flags = 0;
    // Every prop placed for the object carries this id as its lot tag.
    uint32 objectId = 0;
    // Prop types or prop families (for other kinds, their own ids).
    std::vector<uint32> candidates;
    // Quarter turns, 0 to 3; base textures may be drawn mirrored.
    uint8 rotation = 0;
    bool mirrored = false;
    // World units from the lot's corner (y a height, kept for props only).
    float position[3] = {0, 0, 0};
    // The footprint: maximum x, maximum z, minimum x, minimum z.
    float bounds[4] = {0, 0, 0, 0};
    // What the kind makes of it (the foundation's id for a foundation).
    uint32 resource = 0;
};

class cIVX9LotConfiguration : public cIKWUnknown {
public:
    // Null when the configuration has no objects.
    virtual const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const = 0;
    // The retaining wall types allowed for lots of this configuration; empty where none is given.
    virtual void GetRetainingWallIDArray(std::vector<uint32>& out) const { out.clear(); }
    // True when a lot of this configuration may stay on cells rezoned to the type.
    virtual bool IsCompatibleWithZoneType(int32 zoneType) const { return false; }
    // The instance of the exemplar the configuration was read from; 0 where it has none.
    virtual uint32 GetID() const { return 0; }

protected:
    ~cIVX9LotConfiguration() = default;
};

class cIVX9Lot : public cIKWUnknown {
public:
    // The lot states GetState answers.
    using HabitationState = eVX9LotState;

    // The lot's origin cell and its size in cells.
    virtual void GetLocation(int32& x, int32& z) const = 0;
    virtual void GetSize(int32& width, int32& depth) const = 0;
    virtual uint32 GetState() const = 0;
    virtual bool IsInLivableState() const = 0;
    virtual uint32 GetBuildingType(bool includeConstruction) const = 0;
    // 1.0 is full.
    virtual float GetOccupancy() const = 0;
    // 1 low, 2 medium, 3 high.
    virtual uint32 GetOccupantWealth() const = 0;
    // No reference added; null without one.
    virtual cIVX9LotConfiguration* GetLotConfiguration() const = 0;
    // The building standing on the lot (no reference added); null without one, and from a lot that
    // does not keep its building.
    virtual cIVX9Occupant* GetBuilding() const { return nullptr; }
    // The occupants standing on the lot (no references added); none from a lot that does not keep
    // them.
    virtual void GetLotOccupants(std::vector<cIVX9Occupant*>& out) const { out.clear(); }
    // The inclusive cell rectangle (x0, z0, x1, z1); false where the lot cannot tell.
    virtual bool GetBoundingRect(VX9Rect<int32>& cells) const { return false; }
    // The altitude a levelled lot is levelled to.
    virtual float GetAltitude() const { return 0.0f; }
    // Lot flags (kVX9LotFlag...); 0 (not levelled, no wall) where the lot cannot tell.
    virtual uint32 GetFlags() const { return 0; }
    virtual void SetFlags(uint32 flags) {}
    // The lot's condition (0 to 6; what each means is the lot's business, the renderer shows 2 to 6
    // as tinted textures on the lot's models). 0 where the lot cannot tell.
    virtual uint32 GetCondition() const { return 0; }
    // The zone of the lot's anchor cell; 0 where the lot cannot tell.
    virtual uint32 GetZoneType() const { return 0; }
    // The business unit the lot belongs to (the lot keeps a reference), and the lot that travels
    // for it; a lot that keeps neither ignores them.
    virtual void SetUnit(cIVX9BusinessUnit* unit) {}
    virtual void SetTravelDesignate(cIVX9Lot* lot) {}
    // The lot's centre in world units: the middle of its cells, at its levelled altitude, unless
    // the lot knows better.
    virtual void GetCenter(float out[3]) const {
        int32 x = 0, z = 0, w = 0, d = 0;
        GetLocation(x, z);
        GetSize(w, d);
        out[0] = (static_cast<float>(x) + static_cast<float>(w) * 0.5f) * 16.0f;
        out[1] = GetAltitude();
        out[2] = (static_cast<float>(z) + static_cast<float>(d) * 0.5f) * 16.0f;
    }

protected:
    ~cIVX9Lot() = default;
};
