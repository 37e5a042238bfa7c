// The building that stands on a lot, and the foundation under a building or lot on sloping ground,
// as the rest of the game sees them. Both are occupants: AsOccupant gives the occupant face (null
// for a null object), through which they are filed in the occupant manager.
#pragma once

#include "ground/kw_unknown.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_help.h"

class cIKWString;
class cIVX9Occupant;
class cJNString;

inline constexpr uint32 kIVX9BuildingOccupantIID = 0x87DDA3A9;
inline constexpr uint32 kIVX9FoundationOccupantIID = 0xC8FCE101;

// Posted (object: the building's occupant face) when a building's lights go on or off.
inline constexpr uint32 kVX9MsgBuildingLitChanged = 0x09D8E0B6;
// Posted with every filing and unfiling of a building, in the occupant messages' layout.
inline constexpr uint32 kVX9MsgBuildingInserted = 0x8B8B2CED;
inline constexpr uint32 kVX9MsgBuildingRemoved = 0x8B8B2CEE;

// Building properties: the name the player gave, the key of the localised name (the exemplar's
// name is kVX9PropertyExemplarName).
inline constexpr uint32 kVX9PropertyBuildingUserName = 0x899AFBAD;
inline constexpr uint32 kVX9PropertyBuildingLocalisedName = 0x8A416A99;

class cIVX9BuildingOccupant : public cIKWUnknown {
public:
    using BuildingProfile = cVX9BuildingProfile;

    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual uint32 GetBuildingType() const = 0;
    virtual void SetBuildingType(uint32 type) = 0;
    // Always 0; setting does nothing.
    virtual int32 GetBuildingAge() const = 0;
    virtual void SetBuildingAge(int32 age) = 0;
    virtual void SetBoundingBox(const float* min3, const float* max3) = 0;
    virtual const VX9Percentage& GetCompletionPercent() const = 0;
    virtual void SetCompletionPercent(const VX9Percentage& percent) = 0;
    // From the building development simulator; empty while there is none or it does not know the type.
    virtual const BuildingProfile& GetBuildingProfile() const = 0;
    virtual const cJNString& GetBuildingName() const = 0;
    virtual const cJNString& GetExemplarName() const = 0;
    virtual int32 GetOrientation() const = 0;
    // Clamped into 0..3; true.
    virtual bool SetOrientation(int32 orientation) = 0;
    virtual bool IsLit() const = 0;
    virtual bool SetLit(bool on) = 0;
    virtual void SetName(const cIKWString& name) = 0;
    // The player's name, else the localised name, else the exemplar's name; false when none exists.
    virtual bool GetName(cIKWString& name) const = 0;

protected:
    ~cIVX9BuildingOccupant() = default;
};

class cIVX9FoundationOccupant : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual uint32 GetFoundationType() const = 0;
    virtual void SetFoundationType(uint32 type) = 0;
    virtual float GetMaxHeight() const = 0;
    virtual void SetMaxHeight(float height) = 0;
    // Width x, depth below the position y, length z; true.
    virtual bool SetSize(const float* size3) = 0;
    virtual int32 GetUsage() const = 0;
    // Keeps the low byte.
    virtual void SetUsage(int32 usage) = 0;
    virtual int32 GetOrientation() const = 0;
    // Clamped into 0..3; true.
    virtual bool SetOrientation(int32 orientation) = 0;

protected:
    ~cIVX9FoundationOccupant() = default;
};
