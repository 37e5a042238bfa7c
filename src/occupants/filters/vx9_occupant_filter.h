// Occupant filters: the test that every occupant query by cell, rectangle or box can take, and the
// serialisable base class that every filter derives from. The base includes everything; its
// IsOccupantIncluded asks the (overridable) type test for the occupant's type.
//
// Every filter writes a u16 version first; filters that derive from the base write the base's form
// (version 3) after their own version, and their own fields only when that succeeded.
#pragma once

#include <vector>

#include "util/io/kw_stream.h"

class cIVX9Occupant;
class cIVXPropertyHolder;

inline constexpr uint32 kIVX9OccupantFilterIID = 0x46a80026;

inline constexpr uint32 kVX9OccupantTypeNetwork = 0xc772bf98;
inline constexpr uint32 kVX9OccupantTypePowerPole = 0x2890d4de;
inline constexpr uint32 kVX9OccupantTypePowerLine = 0x0990b2ea;
inline constexpr uint32 kVX9OccupantTypeBuilding = 0x278128a0;
inline constexpr uint32 kVX9OccupantTypeFlora = 0x74758926;
inline constexpr uint32 kVX9OccupantTypeProp = 0xa823821e;
inline constexpr uint32 kVX9OccupantTypeVehicle = 0xc7cc75f1;
inline constexpr uint32 kVX9OccupantTypePedestrian = 0x496e5783;
inline constexpr uint32 kVX9OccupantTypeAircraft = 0x480e6151;
inline constexpr uint32 kVX9OccupantTypeWatercraft = 0x897f7ec2;
inline constexpr uint32 kVX9OccupantTypePylon = 0xa9b6d7de;
inline constexpr uint32 kVX9OccupantTypeFire = 0x69d25c5f;
inline constexpr uint32 kVX9OccupantTypeAutomaton = 0x49d57875;
inline constexpr uint32 kVX9OccupantTypeConstruction = 0x096e763c;
inline constexpr uint32 kVX9OccupantTypeFoundation = 0x68fd0c69;
inline constexpr uint32 kVX9OccupantTypeLotBaseTexture = 0x497f6d9d;
inline constexpr uint32 kVX9OccupantTypeLotRetainingWall = 0x895d1169;

// View levels.
inline constexpr uint32 kVX9ViewLevelSurface = 1;
inline constexpr uint32 kVX9ViewLevelSubway = 2;
inline constexpr uint32 kVX9ViewLevelPlumbing = 3;

class cIVX9OccupantFilter : public cIKWUnknown {
public:
    virtual bool IsOccupantIncluded(cIVX9Occupant* occupant) = 0;
    virtual bool IsOccupantTypeIncluded(uint32 type) = 0;
    virtual bool IsPropertyHolderIncluded(cIVXPropertyHolder* holder) = 0;

protected:
    ~cIVX9OccupantFilter() = default;
};

class cVX9OccupantFilter : public cIVX9OccupantFilter, public cIKWSerializable {
public:
    static constexpr uint16 kVersion = 3;

    cVX9OccupantFilter() = default;
    virtual ~cVX9OccupantFilter() = default;
    cVX9OccupantFilter(const cVX9OccupantFilter&) = delete;
    cVX9OccupantFilter& operator=(const cVX9OccupantFilter&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool IsOccupantTypeIncluded(uint32 type) override { return true; }
    bool IsPropertyHolderIncluded(cIVXPropertyHolder* holder) override { return true; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

protected:
    // The base's own form: version 3 and nothing else.
    static bool WriteBase(cIKWOStream& stream);
    static bool ReadBase(cIKWIStream& stream);
    // A list of u32 values: the count, then the values. Reading checks the count against the
    // stream before anything is allocated and changes `ids` only when the whole list was read.
    static bool WriteIds(cIKWOStream& stream, const std::vector<uint32>& ids);
    static bool ReadIds(cIKWIStream& stream, std::vector<uint32>& ids);

private:
    uint32 mRefCount = 0;
};

// The view level of any occupant: 1 surface, 2 subway, 3 plumbing.
uint32 VX9GetOccupantViewLevel(cIVX9Occupant* occupant);
