// The budget simulator as the rest of the city sees it: the city's funds, taxes, departments and
// bonds, and how well the budget item that pays for a purpose of a building is funded. Absent
// (QP::spBudgetSim null) until the budget simulator exists; callers then find no budget item,
// which counts as no funding, and no funds to take from. Every operation past the first four has
// an answer of "nothing" here, so that a face made for a test needs only what it uses.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "props/vx_property_help.h"
#include "util/text/jn_string.h"

class cIKWString;
class cIVXPropertyHolder;
class cIVX9DepartmentBudget;
class cIVX9LineItem;

inline constexpr uint32 kIVX9BudgetSimulatorIID = 0x6772BD23;
inline constexpr uint32 kVX9TaxTypeCount = 12;

// Posted on message server 2 with the simulator as object.
inline constexpr uint32 kVX9MsgFundsChanged = 0x0772FAD4;
inline constexpr uint32 kVX9MsgBondIssued = 0xC772FADA;
inline constexpr uint32 kVX9MsgBondPaidOff = 0xCA3FBDCE;
inline constexpr uint32 kVX9MsgFundsExhausted = 0xAA5CF1E3;
// Data 1 the group, data 2 and 3 the low 32 bits of its expenses and income.
inline constexpr uint32 kVX9MsgBudgetGroupChanged = 0x0A3E7624;

// The budget item properties of a building's exemplar: parallel lists, entry i for item i.
inline constexpr uint32 kVX9PropertyBudgetItemDepartment = 0xEA54D283;
inline constexpr uint32 kVX9PropertyBudgetItemLine = 0xEA54D284;
inline constexpr uint32 kVX9PropertyBudgetItemPurpose = 0xEA54D285;
inline constexpr uint32 kVX9PropertyBudgetItemCost = 0xEA54D286;
inline constexpr uint32 kVX9PropertyBudgetItemLocalFunding = 0xEA54D287;

class cIVX9BudgetSimulator : public cIKWUnknown {
public:
    struct BudgetGroupInfo {
        uint32 groupId = 0;
        cJNString name;
        int64 totalExpenses = 0;
        int64 totalIncome = 0;
    };
    struct BudgetItem {
        uint32 departmentId = 0;
        uint32 lineItemId = 0;
        uint32 purpose = 0;
        int64 cost = 0;
        int32 index = 0;
        VX9Percentage localFunding = kVX9PercentageOneHundred;
    };
    struct LoanInfo {
        int32 monthsLeft = 0;
        int32 yearsLeft = 0;
        int64 principal = 0;
        int64 balance = 0;
        int64 monthlyPayment = 0;
    };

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

    // Adds to the funds (saturating at the largest amount); a negative amount withdraws.
    virtual bool DepositFunds(int64 amount) { return false; }
    virtual int64 GetMinAllowableFunds() const { return 0; }
    virtual int64 GetTotalMonthlyIncome() const { return 0; }
    virtual int64 GetTotalMonthlyExpense() const { return 0; }

    // Tax rates in percent, by tax type 0 to 11.
    virtual float GetTaxRate(int32 type) const { return 0.0f; }
    virtual void SetTaxRate(int32 type, float rate) {}

    // Departments: made on first request under the id (in the group given then), null without a
    // budget; no reference for the caller.
    virtual cIVX9DepartmentBudget* CreateDepartmentBudget(uint32 id, uint32 group) { return nullptr; }
    virtual bool RemoveDepartmentBudget(uint32 id) { return false; }
    virtual cIVX9DepartmentBudget* GetDepartmentBudget(uint32 id) const { return nullptr; }
    virtual void NeededFundingChanged(cIVX9DepartmentBudget* department) {}
    virtual void FundingPercentageChanged(cIVX9DepartmentBudget* department) {}

    // The budget items of a building or service (the five parallel properties).
    virtual bool GetBudgetItemInfo(const cIVXPropertyHolder* holder, std::vector<BudgetItem>& out) const {
        out.clear();
        return false;
    }
    virtual bool GetBudgetItemForPurpose(const cIVXPropertyHolder* holder, uint32 purpose, BudgetItem& out) const {
        return false;
    }
    virtual void ChangeBudgetItemCost(cIVXPropertyHolder* holder, int32 index, int64 cost) {}
    virtual void ChangeBudgetItemLocalFunding(cIVXPropertyHolder* holder, int32 index, const VX9Percentage& level) {}
    virtual cIVX9LineItem* GetLineItemFromBudgetItem(const BudgetItem& item) const { return nullptr; }

protected:
    ~cIVX9BudgetSimulator() = default;
};
