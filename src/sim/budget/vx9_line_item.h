// cVX9LineItem (class 0xAA313C9F): one row of a department budget: what the row costs at full
// funding, what is paid of it each month, an income, a name and the budget window's flags.
//
// Stored: u16 version (4), string name, s64 secondary value, full expenses, current expenses,
// income, u32 id, u32 display flags, u8 local funding item, u16 type, the department as an object
// reference, u32 name instance, u32 name group. Only version 4 is read.
#pragma once

#include "sim/services/vx9_department_budget_interface.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

inline constexpr uint16 kVX9LineItemRecordVersion = 4;
inline constexpr uint32 kVX9LineItemDefaultDisplayFlags = 5;

class cVX9LineItem final : public cIVX9LineItem, public cIKWSerializable {
public:
    cVX9LineItem() = default;
    cVX9LineItem(const cVX9LineItem&) = delete;
    cVX9LineItem& operator=(const cVX9LineItem&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init();
    bool Shutdown();
    void SetID(uint32 id) { mId = id; }
    void SetDepartment(cIVX9DepartmentBudget* department);
    void SetLocalFundingItem(bool local) { mLocalFunding = local; }

    uint32 GetID() const override { return mId; }
    uint32 GetType() const override { return mType; }
    void SetType(uint32 type) override { mType = type; }
    void GetName(cJNString& name) override;
    void SetName(uint32 group, uint32 instance) override;
    int64 GetSecondaryInfoField() const override { return mSecondary; }
    void SetSecondaryInfoField(int64 value) override { mSecondary = value; }
    int64 GetFullExpenses() const override { return mFullExpenses; }
    int64 GetCurrentExpenses() const override { return mCurrentExpenses; }
    void SetFullExpenses(int64 amount) override;
    void AddToFullExpenses(int64 amount) override;
    int64 GetIncome() const override { return mIncome; }
    void SetIncome(int64 amount) override;
    void AddToIncome(int64 amount) override;
    uint32 GetDisplayFlags() const override { return mDisplayFlags; }
    void SetDisplayFlag(uint32 mask, bool on) override;
    bool IsLocalFundingItem() const override { return mLocalFunding; }
    void SetCurrentExpenses(int64 amount) override { mCurrentExpenses = amount < 0 ? 0 : amount; }
    cIVX9DepartmentBudget* GetDepartment() const override { return mDepartment.get(); }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    ~cVX9LineItem() = default;
    void Changed();

    uint32 mRefCount = 0;
    bool mInitialised = false;
    uint32 mId = 0;
    uint32 mType = kExpense;
    cJNString mName;
    uint32 mNameGroup = 0;
    uint32 mNameInstance = 0;
    bool mNameStale = false;
    int64 mSecondary = 0;
    int64 mFullExpenses = 0;
    int64 mCurrentExpenses = 0;
    int64 mIncome = 0;
    uint32 mDisplayFlags = kVX9LineItemDefaultDisplayFlags;
    bool mLocalFunding = false;
    cJNAutoRefCount<cIVX9DepartmentBudget> mDepartment;
};

cIKWUnknown* KWCOM_CreatecVX9LineItem();
