// The buildings a department funds one by one: their levels move the department's percentage,
// and a new department percentage is spread over them. Amounts in "percent units" are cost x
// level x 100, held in 64 bits; the products are taken in single precision as the budget window
// shows them.
#include <algorithm>
#include <cmath>

#include "occupants/vx9_occupant_interface.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/sim_money.h"
#include "sim/sim_post.h"

namespace {

int64 PercentUnits(int64 cost, float level) { return VX9FloorToInt64(float(cost) * 100.0f * level + 0.5f); }

} // namespace

const cVX9DepartmentBudget::Funded* cVX9DepartmentBudget::FindFunded(const cIVXPropertyHolder* holder,
                                                                      uint32 purpose) const {
    for (const Funded& f : mFunded)
        if (f.holder.get() == holder && f.purpose == purpose)
            return &f;
    return nullptr;
}

bool cVX9DepartmentBudget::ItemFor(const cIVXPropertyHolder* holder, uint32 purpose,
                                   cIVX9BudgetSimulator::BudgetItem& item) const {
    return mBudget && holder && mBudget->GetBudgetItemForPurpose(holder, purpose, item);
}

void cVX9DepartmentBudget::AddLocallyFundedObject(cIVXPropertyHolder* holder, uint32 purpose) {
    cIVX9BudgetSimulator::BudgetItem item;
    // Nothing is booked for an object without an item of the purpose, whose line item is not in
    // this department, or that is funded here already.
    if (!ItemFor(holder, purpose, item) || FindFunded(holder, purpose))
        return;
    cIVX9LineItem* line = GetLineItem(item.lineItemId);
    if (!line)
        return;
    Funded f;
    f.holder = holder;
    f.purpose = purpose;
    mFunded.push_back(std::move(f));
    line->AddToFullExpenses(item.cost);
    line->SetCurrentExpenses(line->GetCurrentExpenses() +
                             VX9TruncToInt64(double(item.cost) * double(mFunding.value)));
    mBudget->ChangeBudgetItemLocalFunding(holder, item.index, mFunding);
    mBudget->FundingPercentageChanged(this);
}

void cVX9DepartmentBudget::RemoveLocallyFundedObject(cIVXPropertyHolder* holder, uint32 purpose) {
    if (!FindFunded(holder, purpose))
        return;
    SetLocalFullFunding(holder, 0, purpose);
    // The holder may be held by this department alone: it goes only after the pair is erased.
    cJNAutoRefCount<cIVXPropertyHolder> keep(holder);
    mFunded.erase(std::remove_if(mFunded.begin(), mFunded.end(),
                                 [&](const Funded& f) { return f.holder.get() == holder && f.purpose == purpose; }),
                  mFunded.end());
    if (mFunded.empty() && GetIdealMonthlyFunding() == 0)
        SetFundingPercentage(kVX9PercentageOneHundred, 0, true);
}

void cVX9DepartmentBudget::SetLocalFundingPercent(cIVXPropertyHolder* holder, const VX9Percentage& level,
                                                  uint32 purpose) {
    cIVX9BudgetSimulator::BudgetItem item;
    if (!(level.value >= 0.0f) || level.value > mMaxFunding.value || !FindFunded(holder, purpose) ||
        !ItemFor(holder, purpose, item))
        return;
    const float p = mFunding.value;
    float d = p;
    const int64 now = PercentUnits(item.cost, level.value);
    const int64 before = PercentUnits(item.cost, item.localFunding.value);
    if (now != before) {
        const int64 ideal = GetIdealMonthlyFunding();
        if (ideal != 0) {
            const int64 funded = PercentUnits(ideal, p);
            d = 0.01f * float(VX9SubMoney(VX9AddMoney(funded, now), before)) / float(ideal);
        } else {
            d = level.value;
        }
        cJNAutoRefCount<cIVX9Occupant> occupant;
        if (holder->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam()) && occupant) {
            sVX9SimPost post;
            post.type = kVX9MsgLocalFundingChanged;
            post.object = occupant.get();
            VX9SimPost(post);
        }
    }
    mBudget->ChangeBudgetItemLocalFunding(holder, item.index, level);
    RecalculateLineItemCurrentExpenses(item.lineItemId);
    if (d != p)
        SetFundingPercentage(d, 0, false);
}

void cVX9DepartmentBudget::SetLocalFullFunding(cIVXPropertyHolder* holder, int64 cost, uint32 purpose) {
    cIVX9BudgetSimulator::BudgetItem item;
    if (!FindFunded(holder, purpose) || !ItemFor(holder, purpose, item))
        return;
    const float p = mFunding.value;
    const int64 ideal = GetIdealMonthlyFunding();
    mBudget->ChangeBudgetItemCost(holder, item.index, cost);
    const int64 delta = int64(uint64(cost) - uint64(item.cost));
    const int64 a = PercentUnits(delta, item.localFunding.value);
    const int64 funded = PercentUnits(ideal, p);
    const int64 idealAfter = int64(uint64(ideal) + uint64(delta));
    const float d = idealAfter != 0 ? 0.01f * float(VX9AddMoney(funded, a)) / float(idealAfter) : 1.0f;
    if (cIVX9LineItem* line = GetLineItem(item.lineItemId)) {
        line->AddToFullExpenses(delta);
        line->SetCurrentExpenses(VX9AddMoney(line->GetCurrentExpenses(), a / 100));
    }
    DoLineItemMoneyChanged();
    SetFundingPercentage(d, 0, false);
}

VX9Percentage cVX9DepartmentBudget::GetLocalFundingPercent(cIVXPropertyHolder* holder, uint32 purpose) const {
    cIVX9BudgetSimulator::BudgetItem item;
    if (!FindFunded(holder, purpose) || !ItemFor(holder, purpose, item))
        return kVX9PercentageZero;
    return item.localFunding;
}

int64 cVX9DepartmentBudget::GetLocalFullFunding(cIVXPropertyHolder* holder, uint32 purpose) const {
    cIVX9BudgetSimulator::BudgetItem item;
    if (!FindFunded(holder, purpose) || !ItemFor(holder, purpose, item))
        return 0;
    return item.cost;
}

bool cVX9DepartmentBudget::IsLocallyFundedObjectInDepartment(cIVXPropertyHolder* holder, uint32 purpose) const {
    return FindFunded(holder, purpose) != nullptr;
}

void cVX9DepartmentBudget::GetLocallyFundedItemsByPurpose(uint32 purpose, tVX9HolderList& out) const {
    for (const Funded& f : mFunded)
        if (f.purpose == purpose)
            out.emplace_back(f.holder.get());
}

bool cVX9DepartmentBudget::HasLocallyFundedItemsByPurpose(uint32 purpose) const {
    return std::any_of(mFunded.begin(), mFunded.end(), [&](const Funded& f) { return f.purpose == purpose; });
}

void cVX9DepartmentBudget::RecalculateLineItemCurrentExpenses(uint32 lineItemId) {
    cIVX9LineItem* line = GetLineItem(lineItemId);
    if (!line || !line->IsLocalFundingItem() || line->GetType() != cIVX9LineItem::kExpense || !mBudget)
        return;
    int64 sum = 0;
    std::vector<cIVX9BudgetSimulator::BudgetItem> items;
    for (const Funded& f : mFunded) {
        mBudget->GetBudgetItemInfo(f.holder.get(), items);
        for (const auto& item : items)
            if (item.lineItemId == lineItemId && item.departmentId == mId)
                sum = VX9TruncToInt64(double(float(item.cost) * 100.0f * item.localFunding.value + float(sum)));
    }
    line->SetCurrentExpenses(sum / 100);
}

void cVX9DepartmentBudget::RecalculateAllLineItemCurrentExpenses() {
    std::map<uint32, int64> sums;
    int64 n = 0;
    for (const auto& [id, line] : mLineItems) {
        if (!line->IsLocalFundingItem())
            ++n;
        else if (line->GetType() == cIVX9LineItem::kExpense)
            sums[id] = 0;
    }
    if (mBudget && !sums.empty()) {
        std::vector<cIVX9BudgetSimulator::BudgetItem> items;
        for (const Funded& f : mFunded) {
            mBudget->GetBudgetItemInfo(f.holder.get(), items);
            for (const auto& item : items) {
                if (item.departmentId != mId)
                    continue;
                auto sum = sums.find(item.lineItemId);
                if (sum == sums.end())
                    continue;
                sum->second =
                    VX9TruncToInt64(double(float(item.cost) * 100.0f * item.localFunding.value + float(sum->second)));
                ++n;
            }
        }
    }
    for (const auto& [id, sum] : sums)
        mLineItems[id]->SetCurrentExpenses(sum / 100);
    const int64 current = GetTotalExpenses();
    const int64 full = GetIdealMonthlyFunding();
    if (full <= 0)
        return;
    float e = 100.0f * float(current) / float(full);
    const float p = mFunding.value;
    if (std::fabs(e - 100.0f * p) > 0.5f && std::fabs(float(current) - float(full) * p) > float(2 + n)) {
        e = std::clamp(e, 0.0f, 100.0f * mMaxFunding.value);
        SetFundingPercentage(0.01f * e, 0, true);
    }
}

void cVX9DepartmentBudget::DoDepartmentFundingChanged() {
    if (mFunded.empty() || !mBudget)
        return;
    struct Share {
        cIVXPropertyHolder* holder;
        cIVX9BudgetSimulator::BudgetItem item;
        bool saturated;
        int64 cost, maximum, current;
    };
    std::vector<Share> shares;
    int64 totalCost = 0, totalCurrent = 0;
    for (const Funded& f : mFunded) {
        Share s{f.holder.get(), {}, false, 0, 0, 0};
        if (!ItemFor(s.holder, f.purpose, s.item))
            continue;
        s.cost = s.item.cost;
        s.maximum = VX9FloorToInt64(float(s.cost) * mMaxFunding.value + 0.5f);
        s.current = VX9FloorToInt64(float(s.cost) * s.item.localFunding.value + 0.5f);
        // An object of no cost (or a negative one) takes no share.
        s.saturated = s.cost <= 0;
        if (!s.saturated)
            totalCost += s.cost;
        totalCurrent += s.current;
        shares.push_back(s);
    }
    const float p = mFunding.value;
    int64 delta = VX9FloorToInt64(float(totalCost) * p + 0.5f) - totalCurrent;
    int64 activeCost = totalCost;
    size_t active = size_t(std::count_if(shares.begin(), shares.end(), [](const Share& s) { return !s.saturated; }));
    float share = activeCost > 0 ? float(delta) / float(activeCost) : 0.0f;
    while (delta != 0 && active > 0 && activeCost > 0) {
        for (Share& s : shares) {
            if (delta == 0)
                break;
            if (s.saturated)
                continue;
            int64 step;
            if (delta < 0) {
                step = std::max(VX9FloorToInt64(share * float(s.cost)), delta);
                if (s.current + step < 0) {
                    step = -s.current;
                    s.saturated = true;
                }
            } else {
                step = std::min(VX9TruncToInt64(std::ceil(double(share * float(s.cost)))), delta);
                if (s.current + step > s.maximum) {
                    step = s.maximum - s.current;
                    s.saturated = true;
                }
            }
            if (s.saturated) {
                --active;
                activeCost -= s.cost;
            }
            s.current += step;
            delta -= step;
        }
        share = activeCost > 0 ? float(delta) / float(activeCost) : 0.0f;
    }
    for (auto& [id, line] : mLineItems)
        if (line->IsLocalFundingItem())
            line->SetCurrentExpenses(0);
    for (const Share& s : shares) {
        const float level = s.cost > 0 ? float(s.current) / float(s.cost) : p;
        mBudget->ChangeBudgetItemLocalFunding(s.holder, s.item.index, level);
        if (cIVX9LineItem* line = GetLineItem(s.item.lineItemId))
            line->SetCurrentExpenses(line->GetCurrentExpenses() + s.current);
    }
}
