#include "sim/budget/vx9_line_item.h"

#include "persist/savegame/vx9_serializable_refs.h"
#include "props/strings/vx9_load_string.h"

namespace {

constexpr uint32 kLineItemClassId = 0xAA313C9F;

} // namespace

cIKWUnknown* KWCOM_CreatecVX9LineItem() { return static_cast<cIVX9LineItem*>(new cVX9LineItem); }

bool cVX9LineItem::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9LineItemIID)
        *out = static_cast<cIVX9LineItem*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9LineItem::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9LineItem::GetKWCLSID() const { return kLineItemClassId; }

bool cVX9LineItem::Init() {
    mInitialised = true;
    return true;
}

bool cVX9LineItem::Shutdown() {
    mInitialised = false;
    // The department holds the item and the item its department: the item lets go here.
    mDepartment = nullptr;
    return true;
}

void cVX9LineItem::SetDepartment(cIVX9DepartmentBudget* department) { mDepartment = department; }

void cVX9LineItem::Changed() {
    if (mDepartment)
        mDepartment->DoLineItemMoneyChanged();
}

void cVX9LineItem::GetName(cJNString& name) {
    if (mNameStale) {
        SetName(mNameGroup, mNameInstance);
        mNameStale = false;
    }
    name = mName;
}

void cVX9LineItem::SetName(uint32 group, uint32 instance) {
    mNameGroup = group;
    mNameInstance = instance;
    mName = cJNString();
    // Building rows (group 0) are named by the building development simulator; until it answers
    // they keep an empty name.
    if (group != 0)
        VX9LoadString(mName, group, instance, nullptr);
}

void cVX9LineItem::SetFullExpenses(int64 amount) {
    mFullExpenses = amount;
    if (!mLocalFunding) {
        const double fraction = mDepartment ? double(float(mDepartment->GetFundingPercentage())) : 1.0;
        mCurrentExpenses = static_cast<int64>(double(amount) * fraction);
    }
    Changed();
}

void cVX9LineItem::AddToFullExpenses(int64 amount) {
    SetFullExpenses(int64(uint64(mFullExpenses) + uint64(amount)));
}

void cVX9LineItem::SetIncome(int64 amount) {
    mIncome = amount < 0 ? 0 : amount;
    Changed();
}

void cVX9LineItem::AddToIncome(int64 amount) {
    mIncome = int64(uint64(mIncome) + uint64(amount));
    Changed();
}

void cVX9LineItem::SetDisplayFlag(uint32 mask, bool on) {
    if (on)
        mDisplayFlags |= mask;
    else
        mDisplayFlags &= ~mask;
}

bool cVX9LineItem::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVX9LineItemRecordVersion);
    stream.SetKWStr(mName);
    stream.SetSint64(mSecondary);
    stream.SetSint64(mFullExpenses);
    stream.SetSint64(mCurrentExpenses);
    stream.SetSint64(mIncome);
    stream.SetUint32(mId);
    stream.SetUint32(mDisplayFlags);
    stream.SetUint8(mLocalFunding ? 1 : 0);
    stream.SetUint16(static_cast<uint16>(mType));
    VX9WriteKWSerializable(stream, mDepartment.get());
    stream.SetUint32(mNameInstance);
    stream.SetUint32(mNameGroup);
    return !stream.GetError();
}

bool cVX9LineItem::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVX9LineItemRecordVersion)
        return false;
    cJNString name;
    int64 secondary = 0, full = 0, current = 0, income = 0;
    uint32 id = 0, flags = 0, instance = 0, group = 0;
    uint8 local = 0;
    uint16 type = 0;
    if (!stream.GetKWStr(name) || !stream.GetSint64(secondary) || !stream.GetSint64(full) ||
        !stream.GetSint64(current) || !stream.GetSint64(income) || !stream.GetUint32(id) ||
        !stream.GetUint32(flags) || !stream.GetUint8(local) || !stream.GetUint16(type))
        return false;
    cJNAutoRefCount<cIVX9DepartmentBudget> department;
    if (!VX9ReadKWSerializable(stream, kVX9DepartmentBudgetReadIID, department.AsPPVoidParam(), false))
        return false;
    if (!stream.GetUint32(instance) || !stream.GetUint32(group) || stream.GetError())
        return false;
    mName = name;
    mSecondary = secondary;
    mFullExpenses = full;
    mCurrentExpenses = current < 0 ? 0 : current;
    mIncome = income;
    mId = id;
    mDisplayFlags = flags;
    mLocalFunding = local != 0;
    mType = type;
    mDepartment = department.get();
    mNameInstance = instance;
    mNameGroup = group;
    mNameStale = true;
    return true;
}
