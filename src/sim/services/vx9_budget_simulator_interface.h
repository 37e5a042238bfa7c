// The budget simulator as the city view sees it: how well the budget item that pays for a purpose of
// a building is funded. Absent (QP::spBudgetSim null) until the budget simulator exists; callers
// then find no budget item, which counts as no funding.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVXPropertyHolder;

class cIVX9BudgetSimulator : public cIKWUnknown {
public:
    // The funding of the building's budget item for `purpose` as a fraction (1.0 full funding);
    // false when the building has no such item.
    virtual bool GetFundingForPurpose(const cIVXPropertyHolder* building, uint32 purpose, float& fraction) const {
        return false;
    }

protected:
    ~cIVX9BudgetSimulator() = default;
};
