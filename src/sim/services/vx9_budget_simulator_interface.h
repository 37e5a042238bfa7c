// The budget simulator as the rest of the city sees it: the city's funds, and how well the budget
// item that pays for a purpose of a building is funded. Absent (QP::spBudgetSim null) until the
// budget simulator exists; callers then find no budget item, which counts as no funding, and no
// funds to take from.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVXPropertyHolder;

class cIVX9BudgetSimulator : public cIKWUnknown {
public:
    // The city's funds.
    virtual int64 GetTotalFunds() const = 0;
    // Sets the funds and announces the change.
    virtual void SetTotalFunds(int64 funds) = 0;
    // Takes `amount` from the funds and announces the change; false, with nothing taken, when the
    // funds are below it. A negative amount deposits; zero changes nothing and succeeds.
    virtual bool WithdrawFunds(int64 amount) = 0;

    // The funding of the building's budget item for `purpose` as a fraction (1.0 full funding);
    // false when the building has no such item.
    virtual bool GetFundingForPurpose(const cIVXPropertyHolder* building, uint32 purpose, float& fraction) const {
        return false;
    }

protected:
    ~cIVX9BudgetSimulator() = default;
};
