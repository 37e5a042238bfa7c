// Filters of what the city view shows: the default filter (surface objects only), the realistic
// view's filter on top of it, the network filter (network occupants of the masked network types)
// and the view-level filter.
#pragma once

#include "occupants/filters/vx9_occupant_filter.h"

class cVX9DefaultOccupantFilter : public cVX9OccupantFilter {
public:
    // Excludes underground occupants and their connections, the subway groups, and holders marked
    // as plumbing, subway or underground objects.
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool IsPropertyHolderIncluded(cIVXPropertyHolder* holder) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

protected:
    bool WriteDefault(cIKWOStream& stream) const { return cVX9DefaultOccupantFilter::Write(stream); }
    bool ReadDefault(cIKWIStream& stream) { return cVX9DefaultOccupantFilter::Read(stream); }
};

class cVX9RealisticOccupantFilter : public cVX9DefaultOccupantFilter {
public:
    static constexpr uint16 kRealisticVersion = 4;

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool Write(cIKWOStream& stream) const override;
    // Versions 3 and up; a version-3 record has two switches and the third takes the second's value.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    bool mShowEmptyLotBaseTextures = false;
    bool mShowHiddenGroup = false;
    bool mShowSignsAndTextDecals = false;
};

class cVX9NetworkOccupantFilter : public cVX9OccupantFilter {
public:
    static constexpr uint16 kOwnVersion = 1;

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    uint32 mNetworkMask = 0x1fff;
};

class cVX9ViewLevelOccupantFilter : public cVX9OccupantFilter {
public:
    static constexpr uint16 kOwnVersion = 1;

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    uint32 mViewLevel = kVX9ViewLevelSurface;
};
