// A department of the city budget and the line items it is made of, as the simulators that pay for
// buildings see them. Departments are made and owned by the budget simulator
// (cIVX9BudgetSimulator::CreateDepartmentBudget); line items by their department.
#pragma once

#include <list>
#include <vector>

#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "props/vx_property_help.h"

class cIKWString;
class cJNString;
class cIVXPropertyHolder;
class cIVX9DepartmentBudget;

inline constexpr uint32 kIVX9DepartmentBudgetIID = 0x223E2B67;
inline constexpr uint32 kIVX9LineItemIID = 0xAA313C9F;
// The ids a department and a line item are read back under from a saved city (their class ids).
inline constexpr uint32 kVX9DepartmentBudgetReadIID = 0xE990BFFC;
inline constexpr uint32 kVX9LineItemReadIID = 0xAA313C9F;

// Posted by a department (object and first pointer: the department; data 2 its id, data 3 the
// caller's data).
inline constexpr uint32 kVX9MsgDepartmentFundingChanged = 0x08DAC3E7;
inline constexpr uint32 kVX9MsgDepartmentLineItemMoneyChanged = 0x08DAC3E8;
// Posted when the local funding level of an occupant changed (object: the occupant).
inline constexpr uint32 kVX9MsgLocalFundingChanged = 0x6A5FD3FD;

class cIVX9LineItem : public cIKWUnknown {
public:
    enum LineItemType : uint32 { kExpense = 0, kIncome = 1 };

    virtual uint32 GetID() const = 0;
    virtual uint32 GetType() const = 0;
    virtual void SetType(uint32 type) = 0;
    virtual void GetName(cJNString& name) = 0;
    // With a non-zero group: the localised string (group, instance); with group 0 the instance is
    // a building type and the item is named after that building.
    virtual void SetName(uint32 group, uint32 instance) = 0;
    virtual int64 GetSecondaryInfoField() const = 0;
    virtual void SetSecondaryInfoField(int64 value) = 0;
    virtual int64 GetFullExpenses() const = 0;
    virtual int64 GetCurrentExpenses() const = 0;
    virtual void SetFullExpenses(int64 amount) = 0;
    virtual void AddToFullExpenses(int64 amount) = 0;
    virtual int64 GetIncome() const = 0;
    virtual void SetIncome(int64 amount) = 0;
    virtual void AddToIncome(int64 amount) = 0;
    virtual uint32 GetDisplayFlags() const = 0;
    virtual void SetDisplayFlag(uint32 mask, bool on) = 0;
    virtual bool IsLocalFundingItem() const = 0;
    // Below zero becomes zero; no message.
    virtual void SetCurrentExpenses(int64 amount) = 0;
    virtual cIVX9DepartmentBudget* GetDepartment() const = 0;

protected:
    ~cIVX9LineItem() = default;
};

using tVX9HolderList = std::list<cJNAutoRefCount<cIVXPropertyHolder>>;

class cIVX9DepartmentBudget : public cIKWUnknown {
public:
    virtual uint32 GetDepartmentID() const = 0;
    virtual void GetDepartmentName(cIKWString& name) const = 0;
    virtual void SetDepartmentName(uint32 group, uint32 instance) = 0;
    virtual uint32 GetBudgetGroup() const = 0;
    virtual void SetBudgetGroup(uint32 group) = 0;
    virtual bool GetIsFixedFunding() const = 0;
    virtual void SetFixedFunding(bool fixed) = 0;
    virtual const VX9Percentage& GetFundingPercentage() const = 0;
    // Clamped to 0 .. the maximum; spread over the locally funded objects.
    virtual void SetFundingPercentage(const VX9Percentage& percentage, uint32 data) = 0;
    virtual const VX9Percentage& GetMaxAllowedFundingPercentage() const = 0;
    virtual void SetMaxAllowedFundingPercentage(const VX9Percentage& percentage) = 0;
    virtual int64 GetIdealMonthlyFunding() const = 0;
    virtual int64 GetTotalExpenses() const = 0;
    virtual int64 GetTotalIncome() const = 0;
    virtual cIVX9LineItem* CreateLineItem(uint32 id, bool localFunding) = 0;
    virtual cIVX9LineItem* CreateLineItemForBuildingType(uint32 buildingType, bool localFunding) = 0;
    virtual void RemoveLineItem(uint32 id) = 0;
    virtual cIVX9LineItem* GetLineItem(uint32 id) const = 0;
    // Each with a reference for the caller.
    virtual void GetAllLineItems(std::vector<cIVX9LineItem*>& out) const = 0;
    virtual void AddLocallyFundedObject(cIVXPropertyHolder* holder, uint32 purpose) = 0;
    virtual void RemoveLocallyFundedObject(cIVXPropertyHolder* holder, uint32 purpose) = 0;
    virtual void SetLocalFundingPercent(cIVXPropertyHolder* holder, const VX9Percentage& level, uint32 purpose) = 0;
    virtual void SetLocalFullFunding(cIVXPropertyHolder* holder, int64 cost, uint32 purpose) = 0;
    virtual VX9Percentage GetLocalFundingPercent(cIVXPropertyHolder* holder, uint32 purpose) const = 0;
    virtual int64 GetLocalFullFunding(cIVXPropertyHolder* holder, uint32 purpose) const = 0;
    virtual bool IsLocallyFundedObjectInDepartment(cIVXPropertyHolder* holder, uint32 purpose) const = 0;
    virtual void RecalculateAllLineItemCurrentExpenses() = 0;
    virtual int64 GetTotalSpending() const = 0;
    virtual void SetTotalSpending(int64 amount) = 0;
    virtual void GetLocallyFundedItemsByPurpose(uint32 purpose, tVX9HolderList& out) const = 0;
    virtual bool HasLocallyFundedItemsByPurpose(uint32 purpose) const = 0;
    // Told by its line items whenever their full expenses or income change.
    virtual void DoLineItemMoneyChanged() = 0;

protected:
    ~cIVX9DepartmentBudget() = default;
};
