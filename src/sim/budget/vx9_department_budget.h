// cVX9DepartmentBudget (class 0xE990BFFC): one department of the city budget: its line items, the
// funding percentage that scales what they cost, its maximum, the year's spending and the
// buildings it funds one by one (the locally funded objects, kept in the order they joined, so
// that a redistribution hands out its rounding the same way in every run).
//
// Stored: u16 version (10), u8 initialised, u32 id, string name, u32 group, f32 funding and f32
// maximum (fractions; percent below version 10), s64 spending, u8 fixed funding, u32 line item
// count and the items as object references, u32 funded object count and each as a holder
// reference with its u32 purpose, u32 name instance, u32 name group. Versions up to 10 are read.
#pragma once

#include <map>
#include <vector>

#include "props/vx_property_holder.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "sim/services/vx9_department_budget_interface.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

inline constexpr uint16 kVX9DepartmentRecordVersion = 10;

class cVX9DepartmentBudget final : public cIVX9DepartmentBudget, public cIKWSerializable {
public:
    cVX9DepartmentBudget() = default;
    cVX9DepartmentBudget(const cVX9DepartmentBudget&) = delete;
    cVX9DepartmentBudget& operator=(const cVX9DepartmentBudget&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init();
    bool Shutdown();
    // The budget the department tells of its changes and reads its objects' items through.
    void SetBudget(cIVX9BudgetSimulator* budget) { mBudget = budget; }
    void SetDepartmentID(uint32 id) { mId = id; }

    uint32 GetDepartmentID() const override { return mId; }
    void GetDepartmentName(cIKWString& name) const override { name = mName; }
    void SetDepartmentName(uint32 group, uint32 instance) override;
    uint32 GetBudgetGroup() const override { return mGroup; }
    void SetBudgetGroup(uint32 group) override { mGroup = group; }
    bool GetIsFixedFunding() const override { return mFixedFunding; }
    void SetFixedFunding(bool fixed) override { mFixedFunding = fixed; }
    const VX9Percentage& GetFundingPercentage() const override { return mFunding; }
    void SetFundingPercentage(const VX9Percentage& percentage, uint32 data) override {
        SetFundingPercentage(percentage, data, true);
    }
    // `redistribute`: whether the new percentage is spread over the locally funded objects.
    void SetFundingPercentage(const VX9Percentage& percentage, uint32 data, bool redistribute);
    const VX9Percentage& GetMaxAllowedFundingPercentage() const override { return mMaxFunding; }
    void SetMaxAllowedFundingPercentage(const VX9Percentage& percentage) override { mMaxFunding = percentage; }
    int64 GetIdealMonthlyFunding() const override;
    int64 GetTotalExpenses() const override;
    int64 GetTotalIncome() const override;
    cIVX9LineItem* CreateLineItem(uint32 id, bool localFunding) override;
    cIVX9LineItem* CreateLineItemForBuildingType(uint32 buildingType, bool localFunding) override;
    void RemoveLineItem(uint32 id) override;
    cIVX9LineItem* GetLineItem(uint32 id) const override;
    void GetAllLineItems(std::vector<cIVX9LineItem*>& out) const override;
    void AddLocallyFundedObject(cIVXPropertyHolder* holder, uint32 purpose) override;
    void RemoveLocallyFundedObject(cIVXPropertyHolder* holder, uint32 purpose) override;
    void SetLocalFundingPercent(cIVXPropertyHolder* holder, const VX9Percentage& level, uint32 purpose) override;
    void SetLocalFullFunding(cIVXPropertyHolder* holder, int64 cost, uint32 purpose) override;
    VX9Percentage GetLocalFundingPercent(cIVXPropertyHolder* holder, uint32 purpose) const override;
    int64 GetLocalFullFunding(cIVXPropertyHolder* holder, uint32 purpose) const override;
    bool IsLocallyFundedObjectInDepartment(cIVXPropertyHolder* holder, uint32 purpose) const override;
    void RecalculateAllLineItemCurrentExpenses() override;
    int64 GetTotalSpending() const override { return mSpending; }
    void SetTotalSpending(int64 amount) override { mSpending = amount; }
    void GetLocallyFundedItemsByPurpose(uint32 purpose, tVX9HolderList& out) const override;
    bool HasLocallyFundedItemsByPurpose(uint32 purpose) const override;
    void DoLineItemMoneyChanged() override;

    // Spreads the funding percentage over the locally funded objects.
    void DoDepartmentFundingChanged();
    void RecalculateLineItemCurrentExpenses(uint32 lineItemId);

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    struct Funded {
        cJNAutoRefCount<cIVXPropertyHolder> holder;
        uint32 purpose = 0;
    };

    ~cVX9DepartmentBudget();
    void SendBudgetChangeMessage(uint32 type, uint32 data);
    const Funded* FindFunded(const cIVXPropertyHolder* holder, uint32 purpose) const;
    bool ItemFor(const cIVXPropertyHolder* holder, uint32 purpose, cIVX9BudgetSimulator::BudgetItem& item) const;
    void ReleaseAll();

    uint32 mRefCount = 0;
    bool mInitialised = false;
    cIVX9BudgetSimulator* mBudget = nullptr;
    uint32 mId = 0;
    cJNString mName;
    uint32 mNameGroup = 0;
    uint32 mNameInstance = 0;
    uint32 mGroup = 0;
    VX9Percentage mFunding = kVX9PercentageOneHundred;
    VX9Percentage mMaxFunding = kVX9PercentageOneHundred;
    int64 mSpending = 0;
    bool mFixedFunding = false;
    std::map<uint32, cJNAutoRefCount<cIVX9LineItem>> mLineItems;
    std::vector<Funded> mFunded;
};

cIKWUnknown* KWCOM_CreatecVX9DepartmentBudget();
// The whole number nearest below a float product, held in 64 bits (non-finite values give 0,
// values past the range its ends).
int64 VX9FloorToInt64(float value);
int64 VX9TruncToInt64(double value);
