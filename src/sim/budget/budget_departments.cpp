// The budget simulator's departments, budget groups and the budget items of buildings.
#include <algorithm>
#include <cctype>

#include "props/strings/vx9_load_string.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/sim_post.h"

namespace {

std::string LowerText(const cIKWString& text) {
    std::string out(text.Data(), text.Strlen());
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

cJNString GroupName(uint32 group) {
    cJNString name;
    VX9LoadString(name, kVX9BudgetStringGroup, group, nullptr);
    return name;
}

// Writes a list back to the holder as a property of its own, over the exemplar's.
template <typename T> void PutOwnList(cIVXPropertyHolder* holder, uint32 id, const std::vector<T>& values) {
    cJNAutoRefCount<cVXProperty> property(new cVXProperty(id));
    holder->AddProperty(property.get(), false);
    cVXPropertyHelp::SetPropertyValue(holder, id, values);
}

} // namespace

cIVX9DepartmentBudget* cVX9BudgetSimulator::CreateDepartmentBudget(uint32 id, uint32 group) {
    auto found = mDepartments.find(id);
    if (found != mDepartments.end())
        return found->second.get();
    cJNAutoRefCount<cVX9DepartmentBudget> department(new cVX9DepartmentBudget);
    department->SetBudget(this);
    department->Init();
    mDepartments.emplace(id, department);
    department->SetDepartmentID(id);
    department->SetFundingPercentage(kVX9PercentageOneHundred, 0);
    auto g = mGroups.find(group);
    if (g == mGroups.end()) {
        BudgetGroup made;
        made.info.groupId = group;
        made.nameId = group;
        made.info.name = GroupName(group);
        g = mGroups.emplace(group, std::move(made)).first;
    }
    g->second.departments.insert(id);
    department->SetBudgetGroup(group);
    DoBudgetGroupChanged(group);
    return department.get();
}

bool cVX9BudgetSimulator::RemoveDepartmentBudget(uint32 id) {
    auto found = mDepartments.find(id);
    if (found == mDepartments.end())
        return false;
    cJNAutoRefCount<cVX9DepartmentBudget> department = found->second;
    const uint32 group = department->GetBudgetGroup();
    mDepartments.erase(found);
    auto g = mGroups.find(group);
    if (g != mGroups.end()) {
        g->second.departments.erase(id);
        DoBudgetGroupChanged(group);
    }
    department->SetBudget(nullptr);
    department->Shutdown();
    return true;
}

cIVX9DepartmentBudget* cVX9BudgetSimulator::GetDepartmentBudget(uint32 id) const {
    auto found = mDepartments.find(id);
    return found != mDepartments.end() ? found->second.get() : nullptr;
}

cIVX9DepartmentBudget* cVX9BudgetSimulator::GetDepartmentBudget(const cIKWString& name) const {
    const std::string wanted = LowerText(name);
    for (const auto& [id, department] : mDepartments) {
        cJNString own;
        department->GetDepartmentName(own);
        if (LowerText(own).compare(0, wanted.size(), wanted) == 0)
            return department.get();
    }
    return nullptr;
}

void cVX9BudgetSimulator::GetAllGroups(std::vector<BudgetGroupInfo>& out) const {
    out.clear();
    for (const auto& [id, group] : mGroups)
        out.push_back(group.info);
}

void cVX9BudgetSimulator::SetGroupName(uint32 group, const cJNString& name) {
    auto g = mGroups.find(group);
    if (g == mGroups.end()) {
        BudgetGroup made;
        made.info.groupId = group;
        made.nameId = group;
        g = mGroups.emplace(group, std::move(made)).first;
    }
    g->second.info.name = name;
}

void cVX9BudgetSimulator::GetDepartmentBudgetsInGroup(uint32 group, std::vector<cIVX9DepartmentBudget*>& out) const {
    out.clear();
    auto g = mGroups.find(group);
    if (g == mGroups.end())
        return;
    for (uint32 id : g->second.departments)
        if (cIVX9DepartmentBudget* department = GetDepartmentBudget(id)) {
            department->AddRef();
            out.push_back(department);
        }
}

void cVX9BudgetSimulator::NeededFundingChanged(cIVX9DepartmentBudget* department) {
    if (department)
        DoBudgetGroupChanged(department->GetBudgetGroup());
}

void cVX9BudgetSimulator::FundingPercentageChanged(cIVX9DepartmentBudget* department) {
    if (department)
        DoBudgetGroupChanged(department->GetBudgetGroup());
}

void cVX9BudgetSimulator::DoBudgetGroupChanged(uint32 group) {
    auto g = mGroups.find(group);
    if (g == mGroups.end())
        return;
    int64 expenses = 0, income = 0;
    for (uint32 id : g->second.departments)
        if (cIVX9DepartmentBudget* department = GetDepartmentBudget(id)) {
            expenses += department->GetTotalExpenses();
            income += department->GetTotalIncome();
        }
    BudgetGroupInfo& info = g->second.info;
    if (expenses == info.totalExpenses && income == info.totalIncome)
        return;
    info.totalExpenses = expenses;
    info.totalIncome = income;
    sVX9SimPost post;
    post.type = kVX9MsgBudgetGroupChanged;
    post.object = static_cast<cIVX9BudgetSimulator*>(this);
    post.hasData1 = true;
    post.data1 = group;
    post.data2 = uint32(uint64(expenses));
    post.data3 = uint32(uint64(income));
    VX9SimPost(post);
}

bool cVX9BudgetSimulator::GetBudgetItemInfo(const cIVXPropertyHolder* holder, std::vector<BudgetItem>& out) const {
    out.clear();
    std::vector<uint32> departments, lines, purposes;
    if (!holder || !cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemDepartment, departments) ||
        departments.empty())
        return false;
    std::vector<int64> costs;
    std::vector<float> funding;
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemLine, lines);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemPurpose, purposes);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemCost, costs);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemLocalFunding, funding);
    for (size_t i = 0; i < departments.size(); ++i) {
        BudgetItem item;
        item.departmentId = departments[i];
        item.lineItemId = i < lines.size() ? lines[i] : 0;
        item.purpose = i < purposes.size() ? purposes[i] : 0;
        item.cost = i < costs.size() ? costs[i] : 0;
        item.index = int32(i);
        item.localFunding = (i < funding.size() ? funding[i] : 100.0f) * 0.01f;
        out.push_back(item);
    }
    return true;
}

bool cVX9BudgetSimulator::GetBudgetItemForPurpose(const cIVXPropertyHolder* holder, uint32 purpose,
                                                  BudgetItem& out) const {
    std::vector<BudgetItem> items;
    GetBudgetItemInfo(holder, items);
    for (const BudgetItem& item : items)
        if (item.purpose == purpose) {
            out = item;
            return true;
        }
    return false;
}

bool cVX9BudgetSimulator::GetFundingForPurpose(const cIVXPropertyHolder* building, uint32 purpose,
                                               float& fraction) const {
    BudgetItem item;
    if (!GetBudgetItemForPurpose(building, purpose, item))
        return false;
    cIVX9DepartmentBudget* department = GetDepartmentBudget(item.departmentId);
    cIVX9LineItem* line = GetLineItemFromBudgetItem(item);
    fraction = line && line->IsLocalFundingItem() ? item.localFunding.value
               : department                       ? department->GetFundingPercentage().value
                                                  : item.localFunding.value;
    return true;
}

void cVX9BudgetSimulator::ChangeBudgetItemLine(cIVXPropertyHolder* holder, int32 index, uint32 lineItem) {
    std::vector<uint32> lines;
    if (!holder || index < 0 || !cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemLine, lines) ||
        size_t(index) >= lines.size())
        return;
    lines[size_t(index)] = lineItem;
    PutOwnList(holder, kVX9PropertyBudgetItemLine, lines);
}

void cVX9BudgetSimulator::ChangeBudgetItemCost(cIVXPropertyHolder* holder, int32 index, int64 cost) {
    std::vector<int64> costs;
    if (!holder || index < 0 || !cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemCost, costs) ||
        size_t(index) >= costs.size())
        return;
    costs[size_t(index)] = cost;
    PutOwnList(holder, kVX9PropertyBudgetItemCost, costs);
}

void cVX9BudgetSimulator::ChangeBudgetItemLocalFunding(cIVXPropertyHolder* holder, int32 index,
                                                       const VX9Percentage& level) {
    if (!holder || index < 0 || index > 4096)
        return;
    std::vector<float> funding;
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBudgetItemLocalFunding, funding);
    if (funding.size() < size_t(index) + 1)
        funding.resize(size_t(index) + 1, 0.0f);
    funding[size_t(index)] = 100.0f * level.value;
    PutOwnList(holder, kVX9PropertyBudgetItemLocalFunding, funding);
}

void cVX9BudgetSimulator::AddBudgetItemToBudget(const cIVXPropertyHolder* holder, int32 index) {
    std::vector<BudgetItem> items;
    GetBudgetItemInfo(holder, items);
    if (index < 0 || size_t(index) >= items.size())
        return;
    if (cIVX9LineItem* line = GetLineItemFromBudgetItem(items[size_t(index)]))
        line->AddToFullExpenses(items[size_t(index)].cost);
}

void cVX9BudgetSimulator::RemoveBudgetItemFromBudget(const cIVXPropertyHolder* holder, int32 index) {
    std::vector<BudgetItem> items;
    GetBudgetItemInfo(holder, items);
    if (index < 0 || size_t(index) >= items.size())
        return;
    if (cIVX9LineItem* line = GetLineItemFromBudgetItem(items[size_t(index)]))
        line->AddToFullExpenses(-items[size_t(index)].cost);
}

cIVX9LineItem* cVX9BudgetSimulator::GetLineItemFromBudgetItem(const BudgetItem& item) const {
    cIVX9DepartmentBudget* department = GetDepartmentBudget(item.departmentId);
    return department ? department->GetLineItem(item.lineItemId) : nullptr;
}

void cVX9BudgetSimulator::CopyBudgetItemProperties(const cIVXPropertyHolder* from, cIVXPropertyHolder* to) {
    if (!from || !to)
        return;
    for (uint32 id : {kVX9PropertyBudgetItemDepartment, kVX9PropertyBudgetItemLine, kVX9PropertyBudgetItemPurpose,
                      kVX9PropertyBudgetItemCost, kVX9PropertyBudgetItemLocalFunding})
        if (cIVXProperty* property = from->GetProperty(id))
            to->CopyAddProperty(property, false);
}
