// A business unit: lots that work as one business, one of them travelling for the others (its
// travel designate). Each member lot keeps a reference to its unit and the unit keeps one to each
// member; the lot's Shutdown breaks the pair through Remove.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Lot;

inline constexpr uint32 kIVX9BusinessUnitIID = 0x6A233069;

class cIVX9BusinessUnit : public cIKWUnknown {
public:
    // Appends the lot unless it is a member already, and makes this its unit either way.
    virtual bool Add(cIVX9Lot* lot) = 0;
    // Takes every entry of the lot out; the lot's unit and travel designate are cleared.
    virtual bool Remove(cIVX9Lot* lot) = 0;
    virtual const std::vector<cJNAutoRefCount<cIVX9Lot>>& GetMembers() const = 0;

protected:
    ~cIVX9BusinessUnit() = default;
};
