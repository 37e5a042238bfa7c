// The budget's saved records (budget, department, line item) read back as they were written, and
// the versions each accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "persist/savegame/reference_streams.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/budget/vx9_line_item.h"

namespace {

std::vector<uint8> WriteOf(const cIKWSerializable& object, const std::vector<const void*>& refs) {
    cMemReferenceOStream out(refs);
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

bool ReadInto(cIKWSerializable& object, const std::vector<uint8>& bytes, const std::vector<cIKWSerializable*>& refs) {
    cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), refs);
    return object.Read(in);
}

// A budget in play: funds, rates, a department of two rows, a bond, two booked months.
struct PlayedBudget {
    cJNAutoRefCount<cVX9BudgetSimulator> sim{new cVX9BudgetSimulator};
    cIVX9DepartmentBudget* department;
    cIVX9LineItem* row;
    cIVX9LineItem* local;
    PlayedBudget() {
        sim->SetTotalFunds(12345);
        for (int32 t = 0; t < 12; ++t)
            sim->SetTaxRate(t, 7.0f + float(t));
        department = sim->CreateDepartmentBudget(0x1100, 0x2200);
        row = department->CreateLineItem(1, false);
        local = department->CreateLineItem(2, true);
        row->SetFullExpenses(1000);
        row->SetIncome(40);
        department->SetFundingPercentage(0.8f, 0);
        EXPECT_TRUE(sim->IssueBondOn(3000, 2000, 5));
        cVX9BudgetSimulator::TaxLot lot;
        lot.width = lot.depth = 1;
        lot.purpose = 1;
        lot.occupantWealth = 2;
        lot.baseAssessedValue = 500;
        sim->DoMonthlySimulation({lot}, 2000, 6);
        sim->DoMonthlySimulation({lot}, 2000, 7);
    }
    ~PlayedBudget() { sim->Shutdown(); }
};


TEST(BudgetRecords, APlayedBudgetReadsBackAndWritesTheSameRecords) {
    PlayedBudget played;
    const std::vector<const void*> budgetRefs{played.department};
    const std::vector<const void*> departmentRefs{played.row, played.local};
    const std::vector<const void*> itemRefs{played.department};
    const auto budgetBytes = WriteOf(*played.sim, budgetRefs);
    const auto departmentBytes = WriteOf(*dynamic_cast<cVX9DepartmentBudget*>(played.department), departmentRefs);
    const auto rowBytes = WriteOf(*dynamic_cast<cVX9LineItem*>(played.row), itemRefs);
    const auto localBytes = WriteOf(*dynamic_cast<cVX9LineItem*>(played.local), itemRefs);

    // Fresh objects, each read from its record with the others standing for its references.
    cJNAutoRefCount<cVX9BudgetSimulator> sim(new cVX9BudgetSimulator);
    cJNAutoRefCount<cVX9DepartmentBudget> department(new cVX9DepartmentBudget);
    cJNAutoRefCount<cVX9LineItem> row(new cVX9LineItem), local(new cVX9LineItem);
    ASSERT_TRUE(ReadInto(*row, rowBytes, {department.get()}));
    ASSERT_TRUE(ReadInto(*local, localBytes, {department.get()}));
    ASSERT_TRUE(ReadInto(*department, departmentBytes, {row.get(), local.get()}));
    ASSERT_TRUE(ReadInto(*sim, budgetBytes, {department.get()}));

    EXPECT_EQ(sim->GetTotalFunds(), played.sim->GetTotalFunds());
    EXPECT_EQ(sim->GetTotalBorrowed(), 3000);
    EXPECT_EQ(sim->GetBonds().size(), 1u);
    EXPECT_EQ(sim->GetTaxRate(11), 18.0f);
    EXPECT_EQ(sim->GetDepartmentBudget(0x1100), department.get());
    EXPECT_FLOAT_EQ(department->GetFundingPercentage().value, 0.8f);
    EXPECT_EQ(department->GetLineItem(1), row.get());
    EXPECT_EQ(row->GetCurrentExpenses(), 800);
    EXPECT_EQ(sim->GetYTDIncome(), 0) << "the year's running totals start again after a load";

    const std::vector<const void*> budgetRefs2{static_cast<cIVX9DepartmentBudget*>(department.get())};
    const std::vector<const void*> departmentRefs2{static_cast<cIVX9LineItem*>(row.get()),
                                                   static_cast<cIVX9LineItem*>(local.get())};
    EXPECT_EQ(WriteOf(*sim, budgetRefs2), budgetBytes);
    EXPECT_EQ(WriteOf(*department, departmentRefs2), departmentBytes);
    EXPECT_EQ(WriteOf(*row, budgetRefs2), rowBytes);
    sim->Shutdown();
}

TEST(BudgetRecords, VersionsOutsideTheReadRangeAndCutRecordsAreRefusedWhole) {
    PlayedBudget played;
    const auto bytes = WriteOf(*played.sim, {played.department});
    cJNAutoRefCount<cVX9DepartmentBudget> department(new cVX9DepartmentBudget);
    for (uint16 version : {uint16(3), uint16(6)}) {
        SCOPED_TRACE(version);
        auto changed = bytes;
        changed[0] = uint8(version);
        cJNAutoRefCount<cVX9BudgetSimulator> sim(new cVX9BudgetSimulator);
        EXPECT_FALSE(ReadInto(*sim, changed, {department.get()}));
        EXPECT_EQ(sim->GetTotalFunds(), 0);
    }
    for (size_t cut : {size_t(1), size_t(30), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        cJNAutoRefCount<cVX9BudgetSimulator> sim(new cVX9BudgetSimulator);
        sim->SetTotalFunds(77);
        EXPECT_FALSE(ReadInto(*sim, std::vector<uint8>(bytes.begin(), bytes.begin() + long(cut)), {department.get()}));
        EXPECT_EQ(sim->GetTotalFunds(), 77);
        EXPECT_EQ(sim->GetDepartmentBudget(0x1100), nullptr);
    }
}

TEST(BudgetRecords, AVersionFourRecordGetsTheDefaultRateForAgricultureOnlyWhenItWasZero) {
    struct Case {
        float agriculture;
        float after;
    };
    for (const Case c : {Case{0.0f, 9.0f}, Case{4.5f, 4.5f}}) {
        SCOPED_TRACE(c.agriculture);
        cJNAutoRefCount<cVX9BudgetSimulator> source(new cVX9BudgetSimulator);
        source->SetTaxRate(8, c.agriculture);
        auto bytes = WriteOf(*source, {});
        bytes[0] = 4;
        cJNAutoRefCount<cVX9BudgetSimulator> sim(new cVX9BudgetSimulator);
        ASSERT_TRUE(ReadInto(*sim, bytes, {}));
        sim->GetTunables().defaultTaxRates = {9.0f, 10.0f, 11.0f};
        ASSERT_TRUE(sim->Init());
        EXPECT_EQ(sim->GetTaxRate(8), c.after);
        sim->Shutdown();
    }
}

TEST(DepartmentRecords, OlderRecordsHoldPercentAndNewerOnesAreRefused) {
    cJNAutoRefCount<cVX9DepartmentBudget> department(new cVX9DepartmentBudget);
    department->SetMaxAllowedFundingPercentage(1.2f);
    department->SetFundingPercentage(0.8f, 0);
    auto bytes = WriteOf(*department, {});
    // The two fractions, where the record holds them.
    const float fractions[2] = {0.8f, 1.2f};
    const auto found = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8*>(fractions),
                                   reinterpret_cast<const uint8*>(fractions) + sizeof fractions);
    ASSERT_NE(found, bytes.end());
    const size_t at = size_t(found - bytes.begin());
    const float percents[2] = {80.0f, 120.0f};
    std::memcpy(&bytes[at], percents, sizeof percents);
    bytes[0] = 9;
    cJNAutoRefCount<cVX9DepartmentBudget> read(new cVX9DepartmentBudget);
    ASSERT_TRUE(ReadInto(*read, bytes, {}));
    EXPECT_FLOAT_EQ(read->GetFundingPercentage().value, 0.8f);
    EXPECT_FLOAT_EQ(read->GetMaxAllowedFundingPercentage().value, 1.2f);
    bytes[0] = 11;
    EXPECT_FALSE(ReadInto(*read, bytes, {}));

    cJNAutoRefCount<cVX9LineItem> item(new cVX9LineItem);
    auto itemBytes = WriteOf(*item, {});
    itemBytes[0] = 3;
    EXPECT_FALSE(ReadInto(*item, itemBytes, {}));
}

} // namespace
