// Filters by occupant type: one type, an ordered list (empty includes every type) and a hashed set
// (empty includes none). Occupants are tested through the base rule, by their type.
#pragma once

#include <unordered_set>
#include <vector>

#include "occupants/filters/vx9_occupant_filter.h"

class cVX9OccupantTypeFilter : public cVX9OccupantFilter {
public:
    bool IsOccupantTypeIncluded(uint32 type) override { return type == mType; }
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    uint32 mType = 0;
};

class cVX9OccupantTypesFilter : public cVX9OccupantFilter {
public:
    bool IsOccupantTypeIncluded(uint32 type) override;
    bool Write(cIKWOStream& stream) const override;
    // The count is checked against the stream before the list is sized.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    std::vector<uint32> mTypes;
};

class cVX9OccupantTypesFilterHashed : public cVX9OccupantFilter {
public:
    bool IsOccupantTypeIncluded(uint32 type) override { return mTypes.count(type) != 0; }
    // The types in ascending order, so that equal sets write equal bytes.
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    std::unordered_set<uint32> mTypes;
};
