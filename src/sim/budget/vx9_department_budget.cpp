#include "sim/budget/vx9_department_budget.h"

#include <algorithm>
#include <cmath>

#include "persist/savegame/vx9_serializable_refs.h"
#include "props/strings/vx9_load_string.h"
#include "props/vx_property_holder.h"
#include "sim/budget/vx9_line_item.h"
#include "sim/sim_post.h"

namespace {

constexpr uint32 kDepartmentClassId = 0xE990BFFC;

} // namespace

int64 VX9TruncToInt64(double value) {
    if (!(value == value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return INT64_MAX;
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64>(value);
}

int64 VX9FloorToInt64(float value) { return VX9TruncToInt64(std::floor(double(value))); }

cIKWUnknown* KWCOM_CreatecVX9DepartmentBudget() {
    return static_cast<cIVX9DepartmentBudget*>(new cVX9DepartmentBudget);
}

cVX9DepartmentBudget::~cVX9DepartmentBudget() { ReleaseAll(); }

bool cVX9DepartmentBudget::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9DepartmentBudgetIID || iid == kDepartmentClassId)
        *out = static_cast<cIVX9DepartmentBudget*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9DepartmentBudget::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9DepartmentBudget::GetKWCLSID() const { return kDepartmentClassId; }

bool cVX9DepartmentBudget::Init() {
    mInitialised = true;
    return true;
}

void cVX9DepartmentBudget::ReleaseAll() {
    // Items hold their department: each lets go of it before it is released.
    auto items = std::move(mLineItems);
    mLineItems.clear();
    for (auto& [id, item] : items)
        if (auto* own = dynamic_cast<cVX9LineItem*>(item.get()))
            own->Shutdown();
    items.clear();
    mFunded.clear();
}

bool cVX9DepartmentBudget::Shutdown() {
    if (!mInitialised && mLineItems.empty() && mFunded.empty())
        return true;
    mInitialised = false;
    ReleaseAll();
    return true;
}

void cVX9DepartmentBudget::SetDepartmentName(uint32 group, uint32 instance) {
    mNameGroup = group;
    mNameInstance = instance;
    cJNString name;
    if (VX9LoadString(name, group, instance, nullptr))
        mName = name;
}

void cVX9DepartmentBudget::SetFundingPercentage(const VX9Percentage& requested, uint32 data, bool redistribute) {
    float p = requested.value;
    if (!(p == p))
        return;
    if (p > mMaxFunding.value)
        p = mMaxFunding.value;
    if (p < 0.0f)
        p = 0.0f;
    if (mFixedFunding || p == mFunding.value)
        return;
    mFunding = p;
    for (auto& [id, item] : mLineItems)
        if (!item->IsLocalFundingItem() && item->GetType() != cIVX9LineItem::kIncome)
            item->SetCurrentExpenses(VX9TruncToInt64(double(float(item->GetFullExpenses()) * p + 0.5f)));
    if (redistribute)
        DoDepartmentFundingChanged();
    SendBudgetChangeMessage(kVX9MsgDepartmentFundingChanged, data);
}

void cVX9DepartmentBudget::SendBudgetChangeMessage(uint32 type, uint32 data) {
    if (mBudget) {
        if (type == kVX9MsgDepartmentFundingChanged)
            mBudget->FundingPercentageChanged(this);
        else
            mBudget->NeededFundingChanged(this);
    }
    sVX9SimPost post;
    post.type = type;
    post.object = static_cast<cIVX9DepartmentBudget*>(this);
    post.data2 = mId;
    post.data3 = data;
    VX9SimPost(post);
}

void cVX9DepartmentBudget::DoLineItemMoneyChanged() { SendBudgetChangeMessage(kVX9MsgDepartmentLineItemMoneyChanged, 0); }

int64 cVX9DepartmentBudget::GetIdealMonthlyFunding() const {
    uint64 sum = 0;
    for (const auto& [id, item] : mLineItems)
        sum += uint64(item->GetFullExpenses());
    return int64(sum);
}

int64 cVX9DepartmentBudget::GetTotalExpenses() const {
    uint64 sum = 0;
    for (const auto& [id, item] : mLineItems)
        sum += uint64(item->GetCurrentExpenses());
    return int64(sum);
}

int64 cVX9DepartmentBudget::GetTotalIncome() const {
    uint64 sum = 0;
    for (const auto& [id, item] : mLineItems)
        sum += uint64(item->GetIncome());
    return int64(sum);
}

cIVX9LineItem* cVX9DepartmentBudget::CreateLineItem(uint32 id, bool localFunding) {
    cJNAutoRefCount<cVX9LineItem> item(new cVX9LineItem);
    item->Init();
    item->SetID(id);
    item->SetDepartment(this);
    item->SetLocalFundingItem(localFunding);
    auto found = mLineItems.find(id);
    if (found != mLineItems.end()) {
        // The item it replaces lets go of this department and is released.
        cJNAutoRefCount<cIVX9LineItem> old = found->second;
        found->second = item.get();
        if (auto* own = dynamic_cast<cVX9LineItem*>(old.get()))
            own->Shutdown();
    } else {
        mLineItems.emplace(id, item.get());
    }
    return item.get();
}

cIVX9LineItem* cVX9DepartmentBudget::CreateLineItemForBuildingType(uint32 buildingType, bool localFunding) {
    cIVX9LineItem* item = CreateLineItem(buildingType, localFunding);
    item->SetName(0, buildingType);
    return item;
}

void cVX9DepartmentBudget::RemoveLineItem(uint32 id) {
    auto found = mLineItems.find(id);
    if (found == mLineItems.end())
        return;
    cJNAutoRefCount<cIVX9LineItem> item = found->second;
    mLineItems.erase(found);
    if (auto* own = dynamic_cast<cVX9LineItem*>(item.get()))
        own->Shutdown();
}

cIVX9LineItem* cVX9DepartmentBudget::GetLineItem(uint32 id) const {
    auto found = mLineItems.find(id);
    return found != mLineItems.end() ? found->second.get() : nullptr;
}

void cVX9DepartmentBudget::GetAllLineItems(std::vector<cIVX9LineItem*>& out) const {
    out.clear();
    for (const auto& [id, item] : mLineItems) {
        item->AddRef();
        out.push_back(item.get());
    }
}

bool cVX9DepartmentBudget::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVX9DepartmentRecordVersion);
    stream.SetUint8(mInitialised ? 1 : 0);
    stream.SetUint32(mId);
    stream.SetKWStr(mName);
    stream.SetUint32(mGroup);
    stream.SetFloat32(mFunding.value);
    stream.SetFloat32(mMaxFunding.value);
    stream.SetSint64(mSpending);
    stream.SetUint8(mFixedFunding ? 1 : 0);
    stream.SetUint32(static_cast<uint32>(mLineItems.size()));
    for (const auto& [id, item] : mLineItems)
        VX9WriteKWSerializable(stream, item.get());
    stream.SetUint32(static_cast<uint32>(mFunded.size()));
    for (const Funded& f : mFunded) {
        VX9WriteKWSerializable(stream, f.holder.get());
        stream.SetUint32(f.purpose);
    }
    stream.SetUint32(mNameInstance);
    stream.SetUint32(mNameGroup);
    return !stream.GetError();
}

bool cVX9DepartmentBudget::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version > kVX9DepartmentRecordVersion)
        return false;
    uint8 initialised = 0, fixed = 0;
    uint32 id = 0, group = 0, itemCount = 0;
    cJNString name;
    float funding = 0, maxFunding = 0;
    int64 spending = 0;
    if (!stream.GetUint8(initialised) || !stream.GetUint32(id) || !stream.GetKWStr(name) ||
        !stream.GetUint32(group) || !stream.GetFloat32(funding) || !stream.GetFloat32(maxFunding) ||
        !stream.GetSint64(spending) || !stream.GetUint8(fixed) || !stream.GetUint32(itemCount) ||
        !stream.CheckCount(itemCount, 4))
        return false;
    std::map<uint32, cJNAutoRefCount<cIVX9LineItem>> items;
    for (uint32 i = 0; i < itemCount; ++i) {
        cJNAutoRefCount<cIVX9LineItem> item;
        // Read at once: the item is filed under the id its own record holds.
        if (!VX9ReadKWSerializable(stream, kVX9LineItemReadIID, item.AsPPVoidParam(), true))
            return false;
        if (item)
            items[item->GetID()] = item.get();
    }
    uint32 fundedCount = 0;
    if (!stream.GetUint32(fundedCount) || !stream.CheckCount(fundedCount, 8))
        return false;
    std::vector<Funded> funded;
    for (uint32 i = 0; i < fundedCount; ++i) {
        Funded f;
        if (!VX9ReadKWSerializable(stream, kIVXPropertyHolderIID, f.holder.AsPPVoidParam(), false) ||
            !stream.GetUint32(f.purpose))
            return false;
        if (f.holder && !FindFunded(f.holder.get(), f.purpose) &&
            std::none_of(funded.begin(), funded.end(),
                         [&](const Funded& o) { return o.holder.get() == f.holder.get() && o.purpose == f.purpose; }))
            funded.push_back(std::move(f));
    }
    uint32 instance = 0, nameGroup = 0;
    if (!stream.GetUint32(instance) || !stream.GetUint32(nameGroup) || stream.GetError())
        return false;
    if (version < 10) {
        funding *= 0.01f;
        maxFunding *= 0.01f;
    }
    ReleaseAll();
    mInitialised = initialised != 0;
    mId = id;
    mName = name;
    mGroup = group;
    mFunding = funding == funding ? funding : 1.0f;
    mMaxFunding = maxFunding == maxFunding ? maxFunding : 1.0f;
    mSpending = spending;
    mFixedFunding = fixed != 0;
    mLineItems = std::move(items);
    mFunded = std::move(funded);
    mNameInstance = instance;
    mNameGroup = nameGroup;
    if (instance != 0 && nameGroup != 0)
        VX9LoadString(mName, nameGroup, instance, nullptr);
    return true;
}
