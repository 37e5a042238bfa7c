// The occupant interface: everything placed in a city (buildings, props, flora, lot textures,
// walls, network pieces, automata) implements it. Occupants announce their life on message server 2
// with the messages below: the occupant as first pointer and as the message's object, data word 2 =
// visible, data word 3 = occupant type, data word 4 = an extra value.
#pragma once

#include <set>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIVXPropertyHolder;
class cIVX93DPlaceableObject;

inline constexpr uint32 kIVX9OccupantIID = 0x26BB767E;

inline constexpr uint32 kVX9MsgOccupantCreated = 0x99EF1140;
inline constexpr uint32 kVX9MsgOccupantDestroyed = 0x99EF1141;
inline constexpr uint32 kVX9MsgOccupantInserted = 0x99EF1142;
inline constexpr uint32 kVX9MsgOccupantRemoved = 0x99EF1143;
inline constexpr uint32 kVX9MsgOccupantChanged = 0x99EF1145;
inline constexpr uint32 kVX9MsgOccupantMoved = 0x99EF1146;
inline constexpr uint32 kVX9MsgOccupantGroupAdded = 0xEBFF18A3;
// Own layout: the occupant, data word 2 the previous level, data word 3 the new one.
inline constexpr uint32 kVX9MsgOccupantHighlighted = 0xE6E85114;

// Occupant flags.
inline constexpr uint32 kVX9OccupantFlagInManager = 0x01;
inline constexpr uint32 kVX9OccupantFlagModelsInRenderer = 0x02;
inline constexpr uint32 kVX9OccupantFlagVisible = 0x04;
inline constexpr uint32 kVX9OccupantFlagFlora = 0x08;
inline constexpr uint32 kVX9OccupantFlagConstructionMarker = 0x10;
inline constexpr uint32 kVX9OccupantFlagAnimated = 0x20;
inline constexpr uint32 kVX9OccupantFlagRubble = 0x40;
inline constexpr uint32 kVX9OccupantFlagNetworkProp = 0x80;

// The exemplar property that lists an occupant's groups.
inline constexpr uint32 kVX9PropertyOccupantGroups = 0xAA1DD396;
// The exemplar's name (a building's type name; a prop's template name when it names none).
inline constexpr uint32 kVX9PropertyExemplarName = 0x20;

class cIVX9Occupant : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsInitialized() const = 0;
    virtual cIVXPropertyHolder* AsPropertyHolder() = 0;
    virtual uint32 GetType() const = 0;
    virtual void GetPosition(float out[3]) const = 0;
    virtual void SetPosition(const float in[3]) = 0;
    virtual void GetBoundingBox(float min[3], float max[3]) const = 0;
    // Inclusive city cells x0, z0, x1, z1 under the bounding box.
    virtual void GetBoundingCityCells(VX9Rect<int32>& cells) const = 0;
    // Mask 0x1 and 0x2 each take or give back one lock of their own kind.
    virtual void SetRemovalFlags(int32 mask) = 0;
    virtual void UnsetRemovalFlags(int32 mask) = 0;
    virtual bool CanRemove(int32 mask) const = 0;
    virtual void PostOccupantMessage(uint32 type, uint32 extra) = 0;
    virtual int32 GetHighlight() const = 0;
    virtual void SetHighlight(int32 level, bool notify) = 0;
    virtual void SetVisibility(bool visible, bool notify) = 0;
    // No reference added.
    virtual cIVX93DPlaceableObject* GetPlaceableObject() const = 0;
    virtual cIVX93DPlaceableObject* GetOrCreatePlaceableObject() = 0;
    virtual void SetPlaceableObject(cIVX93DPlaceableObject* object) = 0;
    virtual bool IsOccupantGroup(uint32 group) const = 0;
    virtual void AddOccupantGroup(uint32 group) = 0;
    virtual bool GetOccupantGroups(std::set<uint32>& out) const = 0;
    virtual bool GetOccupantManagerBBox(uint8 out[4]) const = 0;
    virtual void SetOccupantManagerBBox(const uint8 in[4]) = 0;
    virtual bool GetLotTag(uint32& tag) const = 0;
    virtual void SetLotTag(uint32 tag) = 0;
    virtual void SetFlag(uint32 bits) = 0;
    virtual void SetAllFlags(uint32 flags) = 0;
    virtual void ClearFlag(uint32 bits) = 0;
    virtual bool IsFlagSet(uint32 bits) const = 0;
    virtual uint32 GetFlags() const = 0;

protected:
    ~cIVX9Occupant() = default;
};
