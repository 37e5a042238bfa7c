// The tax of the city's lots and the bonds of the budget simulator.
#include <algorithm>
#include <cmath>

#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "sim/budget/budget_seams.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/sim_money.h"
#include "sim/sim_post.h"

namespace {

constexpr uint32 kBaseAssessedValueProperty = 0xE91A0B5F;

constexpr int16 kTaxTypeByPurposeAndWealth[9][4] = {
    {-1, -1, -1, -1}, {-1, 0, 1, 2},  {-1, 3, 4, 5},    {-1, -1, 6, 7},    {-1, 3, 4, 5},
    {-1, 8, 8, 8},    {-1, 9, 9, 9}, {-1, 10, 10, 10}, {-1, 11, 11, 11},
};

} // namespace

int16 VX9TaxTypeOf(uint32 purpose, uint32 occupantWealth) {
    if (purpose > 8 || occupantWealth > 3)
        return -1;
    return kTaxTypeByPurposeAndWealth[purpose][occupantWealth];
}

void cVX9BudgetSimulator::CollectTaxLots(std::vector<TaxLot>& out) {
    out.clear();
    if (!QP::spLotManager)
        return;
    std::vector<cIVX9Lot*> lots;
    QP::spLotManager->GetAllLots(lots);
    for (cIVX9Lot* lot : lots) {
        cIVX9Occupant* building = lot ? lot->GetBuilding() : nullptr;
        if (!building || !lot->IsInLivableState())
            continue;
        cJNAutoRefCount<cIVX9BuildingOccupant> face;
        if (!building->QueryInterface(kIVX9BuildingOccupantIID, face.AsPPVoidParam()) || !face)
            continue;
        const cVX9BuildingProfile& profile = face->GetBuildingProfile();
        TaxLot t;
        lot->GetLocation(t.x, t.z);
        lot->GetSize(t.width, t.depth);
        t.purpose = profile.purposeType;
        t.buildingWealth = profile.wealthType;
        t.occupantWealth = lot->GetOccupantWealth();
        cVXPropertyHelp::GetPropertyValue(building->AsPropertyHolder(), kBaseAssessedValueProperty,
                                          t.baseAssessedValue);
        out.push_back(t);
    }
}

int64 cVX9BudgetSimulator::ComputeTax(const std::vector<TaxLot>& lots) {
    double sums[kVX9TaxTypeCount] = {};
    double total = 0.0;
    for (TaxRecord& t : mTaxes)
        t.weightedAssessedValue = 0;
    const uint32 level = uint32(Difficulty());
    const float multiplier = ByLevel<float>(mTunables.taxMultipliers, level, 100000.0f);
    for (const TaxLot& lot : lots) {
        const int16 type = VX9TaxTypeOf(lot.purpose, lot.occupantWealth);
        if (type < 0)
            continue;
        uint8 landValue = 0;
        if (!VX9BudgetLandValue(lot.x, lot.z, landValue))
            landValue = 0;
        const float cells = float(lot.width) * float(lot.depth) * mTunables.landValueCurve.GetOutputValue(float(landValue));
        const int64 assessed = VX9AddMoney(lot.baseAssessedValue, VX9TruncToInt64(std::nearbyint(double(cells))));
        // A building more than two levels above its occupants, or below them, is taxed as one
        // level off: the gap is held to 0 .. 2.
        int64 gap = int64(lot.buildingWealth) - int64(lot.occupantWealth);
        gap = gap < 0 ? 0 : gap > 2 ? 2 : gap;
        const float gapFactor = ByLevel<float>(mTunables.wealthGapFactors, uint32(gap), 1.0f);
        const int64 weighted = VX9TruncToInt64(double(float(assessed) * mTunables.taxFactors[type] * gapFactor));
        mTaxes[type].weightedAssessedValue = VX9AddMoney(mTaxes[type].weightedAssessedValue, weighted);
        const float lotTax = float(weighted) * (mTaxes[type].rate * multiplier) / 1200.0f;
        sums[type] += double(lotTax);
        total += double(lotTax);
    }
    for (uint32 t = 0; t < kVX9TaxTypeCount; ++t)
        mTaxes[t].tax = VX9TruncToInt64(sums[t]);
    return VX9TruncToInt64(total);
}

int64 cVX9BudgetSimulator::GetTaxIncome(int32 type) const {
    if (type < 0 || type >= int32(kVX9TaxTypeCount))
        return 0;
    const float multiplier = ByLevel<float>(mTunables.taxMultipliers, uint32(Difficulty()), 100000.0f);
    return VX9TruncToInt64(
        double(float(mTaxes[type].weightedAssessedValue) * (mTaxes[type].rate * multiplier) / 1200.0f));
}

int64 cVX9BudgetSimulator::GetMonthlyPaymentForLoan(int64 amount) const {
    const uint32 n = mTunables.loanTimeMonths;
    if (n == 0)
        return amount;
    const double i = double(mTunables.bondInterest) / 12.0;
    // Without interest the principal is paid in equal parts.
    if (i == 0.0)
        return amount / int64(n);
    return VX9TruncToInt64(double(amount) * i / (1.0 - std::pow(1.0 + i, -double(n))));
}

int64 cVX9BudgetSimulator::GetFullCostOfLoan(int64 amount) const {
    return int64(uint64(GetMonthlyPaymentForLoan(amount)) * uint64(mTunables.loanTimeMonths));
}

int64 cVX9BudgetSimulator::GetTotalMonthlyBondPayments() const {
    int64 sum = 0;
    for (const Bond& b : mBonds)
        sum = VX9AddMoney(sum, b.monthlyPayment);
    return sum;
}

bool cVX9BudgetSimulator::IssueBond(uint32 amount) {
    int32 year = 0, month = 1;
    SimDate(year, month);
    return IssueBondOn(amount, year, month);
}

bool cVX9BudgetSimulator::IssueBondOn(uint32 amount, int32 year, int32 month) {
    if (amount == 0 || int64(mBondCount) >= int64(mTunables.maxOutstandingBonds) || mTunables.bondIncrement <= 0)
        return false;
    int64 a = (int64(amount) / mTunables.bondIncrement) * mTunables.bondIncrement;
    if (a == 0)
        a = mTunables.bondIncrement;
    if (a > mTunables.bondLimit || VX9AddMoney(mTotalBorrowed, a) > GetCurrentBorrowingLimit())
        return false;
    Bond bond;
    bond.principal = a;
    // The cost of a bond is kept in full (64 bits).
    bond.totalCost = bond.remainingCost = GetFullCostOfLoan(a);
    bond.monthlyPayment = GetMonthlyPaymentForLoan(a);
    bond.balance = a;
    bond.maturityYear = year + int32(mTunables.loanTimeMonths / 12);
    bond.maturityMonth = month + int32(mTunables.loanTimeMonths % 12);
    if (bond.maturityMonth > 12) {
        bond.maturityMonth -= 12;
        ++bond.maturityYear;
    }
    ++mBondCount;
    mBonds.push_back(bond);
    PostSimple(kVX9MsgBondIssued);
    mTotalBorrowed = VX9AddMoney(mTotalBorrowed, a);
    DepositFunds(a);
    return true;
}

void cVX9BudgetSimulator::PayBonds(int32 year, int32 month, int64& expense) {
    for (auto it = mBonds.begin(); it != mBonds.end();) {
        Bond& b = *it;
        const int64 p = b.monthlyPayment;
        mYtdBondPayments = VX9AddMoney(mYtdBondPayments, p);
        expense = VX9AddMoney(expense, p);
        b.remainingCost = VX9SubMoney(b.remainingCost, p);
        b.amountPaid = VX9AddMoney(b.amountPaid, p);
        int64 monthsLeft = int64(b.maturityMonth) - month;
        int64 yearsLeft = int64(b.maturityYear) - year;
        if (monthsLeft < 0) {
            monthsLeft += 12;
            --yearsLeft;
        }
        // A bond whose maturity has passed (a date set back, say) is paid off too.
        if (yearsLeft < 0 || (yearsLeft == 0 && monthsLeft == 0)) {
            mTotalBorrowed = VX9SubMoney(mTotalBorrowed, b.principal);
            it = mBonds.erase(it);
            --mBondCount;
            PostSimple(kVX9MsgBondPaidOff);
            continue;
        }
        const int64 interest = VX9TruncToInt64(double(float(b.balance) * (mTunables.bondInterest / 12.0f)));
        b.balance = VX9SubMoney(b.balance, VX9SubMoney(p, interest));
        if (yearsLeft == 0 && monthsLeft == 1)
            b.monthlyPayment = b.balance;
        ++it;
    }
}

void cVX9BudgetSimulator::GetAllLoans(std::vector<LoanInfo>& out) const {
    int32 year = 0, month = 1;
    SimDate(year, month);
    GetAllLoansOn(out, year, month);
}

void cVX9BudgetSimulator::GetAllLoansOn(std::vector<LoanInfo>& out, int32 year, int32 month) const {
    out.clear();
    for (const Bond& b : mBonds) {
        LoanInfo info;
        int64 monthsLeft = int64(b.maturityMonth) - month, yearsLeft = int64(b.maturityYear) - year;
        if (monthsLeft < 0) {
            monthsLeft += 12;
            --yearsLeft;
        }
        info.monthsLeft = int32(std::clamp<int64>(monthsLeft, INT32_MIN, INT32_MAX));
        info.yearsLeft = int32(std::clamp<int64>(yearsLeft, INT32_MIN, INT32_MAX));
        info.principal = b.principal;
        info.balance = b.balance;
        info.monthlyPayment = b.monthlyPayment;
        out.push_back(info);
    }
}
