// A business unit: lots that work as one business, one of them travelling for the others (its
// travel designate). Lots hold their unit; the unit holds its lots.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Lot;

inline constexpr uint32 kIVX9BusinessUnitIID = 0x6A233069;

class cIVX9BusinessUnit : public cIKWUnknown {
public:
    // Takes the lot out of the unit; the lot's unit and travel designate are cleared.
    virtual bool Remove(cIVX9Lot* lot) = 0;

protected:
    ~cIVX9BusinessUnit() = default;
};
