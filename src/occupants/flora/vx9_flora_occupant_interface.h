// The face of a tree or plant: its flora type, dates of planting and last seeding, growth state and
// orientation. The flora simulator plants, ages, seeds and kills plants; the flora tool places them.
#pragma once

#include "occupants/vx9_occupant_interface.h"

class cVX9StaticFloraData;

inline constexpr uint32 kIVX9FloraOccupantIID = 0xC83DD057;

class cIVX9FloraOccupant : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual uint32 GetFloraType() const = 0;
    virtual void SetFloraType(uint32 type) = 0;
    virtual uint32 GetBirthDate() const = 0;
    virtual void SetBirthDate(uint32 date) = 0;
    virtual uint32 GetLastSeedingDate() const = 0;
    virtual void SetLastSeedingDate(uint32 date) = 0;
    // Stored in a signed byte.
    virtual int32 GetState() const = 0;
    virtual void SetState(int32 state) = 0;
    // Stored in a byte.
    virtual uint32 GetOrientation() const = 0;
    virtual void SetOrientation(uint32 orientation) = 0;
    // Attaches the shared data of the plant's type (null detaches it) and takes its exemplar as the
    // plant's default exemplar.
    virtual void SetStaticFloraData(cVX9StaticFloraData* data) = 0;

protected:
    ~cIVX9FloraOccupant() = default;
};
