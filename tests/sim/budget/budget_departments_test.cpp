// Departments, their line items, the budget items of buildings and the buildings a department
// funds one by one.
#include <gtest/gtest.h>

#include "props/vx_property_holder.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/sim_messages.h"

namespace {

constexpr uint32 kDepartment = 0x1100;
constexpr uint32 kGroup = 0x2200;
constexpr uint32 kLine = 0x33;
constexpr uint32 kPurpose = 0x44;

struct Budget {
    cJNAutoRefCount<cVX9BudgetSimulator> sim{new cVX9BudgetSimulator};
    cIVX9DepartmentBudget* department = sim->CreateDepartmentBudget(kDepartment, kGroup);
    ~Budget() { sim->Shutdown(); }
};

// A building whose one budget item books `cost` into the test department's line item.
cJNAutoRefCount<cVXPropertyHolder> Building(int64 cost) {
    cJNAutoRefCount<cVXPropertyHolder> holder(new cVXPropertyHolder);
    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemDepartment, std::vector<uint32>{kDepartment});
    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemLine, std::vector<uint32>{kLine});
    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemPurpose, std::vector<uint32>{kPurpose});
    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemCost, std::vector<int64>{cost});
    return holder;
}

float LevelOf(cVX9BudgetSimulator& sim, cIVXPropertyHolder* holder) {
    cIVX9BudgetSimulator::BudgetItem item;
    EXPECT_TRUE(sim.GetBudgetItemForPurpose(holder, kPurpose, item));
    return item.localFunding.value;
}

TEST(LineItems, CurrentExpensesFollowTheFundingUnlessFundedOneByOne) {
    simtest::MessageWorld world;
    Budget b;
    cIVX9LineItem* row = b.department->CreateLineItem(1, false);
    cIVX9LineItem* local = b.department->CreateLineItem(2, true);
    cIVX9LineItem* income = b.department->CreateLineItem(3, false);
    income->SetType(cIVX9LineItem::kIncome);
    income->SetFullExpenses(1000);
    b.department->SetFundingPercentage(0.75f, 0);
    world.Deliver();
    row->SetFullExpenses(1000);
    EXPECT_EQ(row->GetCurrentExpenses(), 750);
    size_t moneyPosts = 0;
    for (const auto& d : world.Deliver())
        moneyPosts += d.type == kVX9MsgDepartmentLineItemMoneyChanged;
    EXPECT_EQ(moneyPosts, 1u);
    local->SetFullExpenses(1000);
    EXPECT_EQ(local->GetCurrentExpenses(), 0);

    struct Case {
        float funding;
        int64 current;
    };
    for (const Case c : {Case{0.55f, 550}, Case{0.333f, 333}, Case{1.2f, 1000}, Case{-0.1f, 0}}) {
        SCOPED_TRACE(c.funding);
        b.department->SetFundingPercentage(c.funding, 0);
        EXPECT_EQ(row->GetCurrentExpenses(), c.current);
    }
    EXPECT_EQ(b.department->GetFundingPercentage().value, 0.0f) << "clamped to 0 .. the maximum";
    EXPECT_EQ(income->GetCurrentExpenses(), 1000) << "income rows keep their expenses";
    EXPECT_EQ(local->GetCurrentExpenses(), 0);

    income->SetIncome(200);
    income->AddToIncome(-500);
    EXPECT_EQ(income->GetIncome(), -300);
    income->SetIncome(-300);
    EXPECT_EQ(income->GetIncome(), 0);
    row->SetDisplayFlag(4, false);
    EXPECT_EQ(row->GetDisplayFlags(), 1u);
}

TEST(Departments, UnchangedFundingAndFixedFundingPostNothing) {
    simtest::MessageWorld world;
    Budget b;
    b.department->CreateLineItem(1, false)->SetFullExpenses(100);
    world.Deliver();
    b.department->SetFundingPercentage(1.0f, 0);
    b.department->SetFixedFunding(true);
    b.department->SetFundingPercentage(0.5f, 0);
    EXPECT_EQ(b.department->GetFundingPercentage().value, 1.0f);
    for (const auto& d : world.Deliver())
        EXPECT_NE(d.type, kVX9MsgDepartmentFundingChanged);
}

TEST(Departments, TheRegistryKeepsOneDepartmentPerIdInItsFirstGroup) {
    simtest::MessageWorld world;
    Budget b;
    EXPECT_EQ(b.sim->CreateDepartmentBudget(kDepartment, 0x9999), b.department);
    EXPECT_EQ(b.department->GetBudgetGroup(), kGroup);
    std::vector<cIVX9DepartmentBudget*> inGroup;
    b.sim->GetDepartmentBudgetsInGroup(kGroup, inGroup);
    ASSERT_EQ(inGroup.size(), 1u);
    inGroup[0]->Release();
    b.sim->GetDepartmentBudgetsInGroup(0x9999, inGroup);
    EXPECT_TRUE(inGroup.empty());

    // The group's totals are announced when they change, and only then.
    world.Deliver();
    cIVX9LineItem* row = b.department->CreateLineItem(1, false);
    row->SetFullExpenses(400);
    size_t groupPosts = 0;
    for (const auto& d : world.Deliver())
        if (d.type == kVX9MsgBudgetGroupChanged) {
            ++groupPosts;
            EXPECT_EQ(d.d1, kGroup);
            EXPECT_EQ(d.d2, 400u);
        }
    EXPECT_EQ(groupPosts, 1u);
    row->SetFullExpenses(400);
    for (const auto& d : world.Deliver())
        EXPECT_NE(d.type, kVX9MsgBudgetGroupChanged);

    EXPECT_TRUE(b.sim->RemoveDepartmentBudget(kDepartment));
    EXPECT_FALSE(b.sim->RemoveDepartmentBudget(kDepartment));
    EXPECT_EQ(b.sim->GetDepartmentBudget(kDepartment), nullptr);
}

TEST(BudgetItems, MissingEntriesTakeTheirDefaultsAndChangesStayWithinTheLists) {
    Budget b;
    cJNAutoRefCount<cVXPropertyHolder> holder(new cVXPropertyHolder);
    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemDepartment, std::vector<uint32>{7, 8, 9});
    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemLine, std::vector<uint32>{0x77});
    std::vector<cIVX9BudgetSimulator::BudgetItem> items;
    ASSERT_TRUE(b.sim->GetBudgetItemInfo(holder.get(), items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].lineItemId, 0x77u);
    EXPECT_EQ(items[1].lineItemId, 0u);
    EXPECT_EQ(items[2].cost, 0);
    EXPECT_EQ(items[2].localFunding.value, 1.0f);

    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemLocalFunding, std::vector<float>{80.0f});
    b.sim->ChangeBudgetItemLocalFunding(holder.get(), 3, 0.5f);
    std::vector<float> funding;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(holder.get(), kVX9PropertyBudgetItemLocalFunding, funding));
    EXPECT_EQ(funding, (std::vector<float>{80.0f, 0.0f, 0.0f, 50.0f}));

    cVXPropertyHelp::SetPropertyValue(holder.get(), kVX9PropertyBudgetItemCost, std::vector<int64>{5});
    b.sim->ChangeBudgetItemCost(holder.get(), 1, 99);
    std::vector<int64> costs;
    ASSERT_TRUE(cVXPropertyHelp::GetPropertyValue(holder.get(), kVX9PropertyBudgetItemCost, costs));
    EXPECT_EQ(costs, std::vector<int64>{5});

    cJNAutoRefCount<cVXPropertyHolder> bare(new cVXPropertyHolder);
    EXPECT_FALSE(b.sim->GetBudgetItemInfo(bare.get(), items));
    EXPECT_TRUE(items.empty());
}

// Two buildings of costs 100 and 300 funded one by one, both at 100 %.
struct TwoFunded : Budget {
    cJNAutoRefCount<cVXPropertyHolder> small = Building(100), large = Building(300);
    cIVX9LineItem* line = department->CreateLineItem(kLine, true);
    explicit TwoFunded(float maximum) {
        department->SetMaxAllowedFundingPercentage(maximum);
        department->AddLocallyFundedObject(small.get(), kPurpose);
        department->AddLocallyFundedObject(large.get(), kPurpose);
    }
};

TEST(LocalFunding, ADepartmentPercentageIsSpreadExactlyWithoutPassingTheMaximum) {
    struct Case {
        const char* name;
        float maximum;
        std::vector<float> steps;
        int64 smallAmount, largeAmount;
    };
    const Case cases[] = {
        {"down to half", 1.0f, {0.5f}, 50, 150},
        {"half, then up to 110 %", 1.2f, {0.5f, 1.1f}, 111, 329},
        {"down to nothing", 1.0f, {0.0f}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoFunded f(c.maximum);
        EXPECT_EQ(f.line->GetFullExpenses(), 400);
        EXPECT_EQ(f.line->GetCurrentExpenses(), 400);
        for (float step : c.steps)
            f.department->SetFundingPercentage(step, 0);
        EXPECT_NEAR(LevelOf(*f.sim, f.small.get()) * 100.0f, float(c.smallAmount), 0.01f);
        EXPECT_NEAR(LevelOf(*f.sim, f.large.get()) * 300.0f, float(c.largeAmount), 0.01f);
        EXPECT_EQ(f.line->GetCurrentExpenses(), c.smallAmount + c.largeAmount);
        EXPECT_LE(c.smallAmount, int64(100 * c.maximum));
        EXPECT_LE(c.largeAmount, int64(300 * c.maximum));
    }
}

TEST(LocalFunding, OneBuildingsLevelMovesTheDepartment) {
    simtest::MessageWorld world;
    Budget b;
    b.department->CreateLineItem(kLine, true);
    auto first = Building(200), second = Building(200);
    b.department->AddLocallyFundedObject(first.get(), kPurpose);
    b.department->AddLocallyFundedObject(second.get(), kPurpose);
    b.department->SetLocalFundingPercent(first.get(), 0.5f, kPurpose);
    EXPECT_FLOAT_EQ(b.department->GetFundingPercentage().value, 0.75f);
    EXPECT_FLOAT_EQ(LevelOf(*b.sim, first.get()), 0.5f);
    EXPECT_FLOAT_EQ(LevelOf(*b.sim, second.get()), 1.0f) << "the other building is not spread over";
    EXPECT_EQ(b.department->GetLineItem(kLine)->GetCurrentExpenses(), 300);

    b.department->SetLocalFundingPercent(first.get(), 1.5f, kPurpose);
    EXPECT_FLOAT_EQ(LevelOf(*b.sim, first.get()), 0.5f) << "above the maximum is refused, not clamped";

    // The recalculation of the month leaves a department that matches its percentage alone.
    b.department->RecalculateAllLineItemCurrentExpenses();
    EXPECT_FLOAT_EQ(b.department->GetFundingPercentage().value, 0.75f);

    b.department->RemoveLocallyFundedObject(first.get(), kPurpose);
    b.department->RemoveLocallyFundedObject(second.get(), kPurpose);
    EXPECT_EQ(b.department->GetIdealMonthlyFunding(), 0);
    EXPECT_FLOAT_EQ(b.department->GetFundingPercentage().value, 1.0f) << "an empty department is back at 100 %";
    EXPECT_FALSE(b.department->IsLocallyFundedObjectInDepartment(first.get(), kPurpose));
}

TEST(LocalFunding, ObjectsWithoutCostShareNothing) {
    Budget b;
    b.department->CreateLineItem(kLine, true);
    auto free1 = Building(0), free2 = Building(0);
    b.department->AddLocallyFundedObject(free1.get(), kPurpose);
    b.department->AddLocallyFundedObject(free2.get(), kPurpose);
    b.department->SetFundingPercentage(0.4f, 0);
    EXPECT_EQ(b.department->GetLineItem(kLine)->GetCurrentExpenses(), 0);
    EXPECT_FLOAT_EQ(b.department->GetFundingPercentage().value, 0.4f);
}

} // namespace
