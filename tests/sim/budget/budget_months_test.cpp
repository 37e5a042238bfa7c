// Two years of a budget with departments, buildings funded one by one, bonds and ordinances, run
// twice from the same seed: the records at the end are the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "persist/savegame/reference_streams.h"
#include "framework/core/qp_pointers.h"
#include "props/vx_property_holder.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/ordinance/ordinance_fixture.h"
#include "sim/ordinance/vx9_ordinance_simulator.h"

namespace {

std::vector<uint8> TwoYears(uint32 seed) {
    std::mt19937 random(seed);
    cJNAutoRefCount<cVX9OrdinanceSimulator> ordinances(new cVX9OrdinanceSimulator);
    QP::spOrdinanceSim = ordinances.get();
    cJNAutoRefCount<simtest::FixtureOrdinance> law(new simtest::FixtureOrdinance(0xA1));
    law->conditions = true;
    law->enact = -400;
    law->monthly = -35;
    ordinances->AddOrdinance(law.get());
    ordinances->SetOrdinanceOn(0xA1, true);

    cJNAutoRefCount<cVX9BudgetSimulator> budget(new cVX9BudgetSimulator);
    budget->SetTotalFunds(50000);
    for (int32 t = 0; t < 12; ++t)
        budget->SetTaxRate(t, 8.0f + float(t % 3));
    cIVX9DepartmentBudget* department = budget->CreateDepartmentBudget(0x55, 0x66);
    department->SetMaxAllowedFundingPercentage(1.2f);
    department->CreateLineItem(1, true);
    department->CreateLineItem(2, false)->SetFullExpenses(700);
    std::vector<cJNAutoRefCount<cVXPropertyHolder>> buildings;
    for (int i = 0; i < 6; ++i) {
        cJNAutoRefCount<cVXPropertyHolder> b(new cVXPropertyHolder);
        cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemDepartment, std::vector<uint32>{0x55});
        cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemLine, std::vector<uint32>{1});
        cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemPurpose, std::vector<uint32>{9});
        cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemCost,
                                          std::vector<int64>{int64(100 + random() % 900)});
        department->AddLocallyFundedObject(b.get(), 9);
        buildings.push_back(b);
    }
    std::vector<cVX9BudgetSimulator::TaxLot> lots(40);
    for (auto& lot : lots) {
        lot.width = lot.depth = 1 + int32(random() % 3);
        lot.purpose = 1 + random() % 8;
        lot.occupantWealth = 1 + random() % 3;
        lot.buildingWealth = lot.occupantWealth;
        lot.baseAssessedValue = int64(random() % 100);
    }
    for (int32 month = 0; month < 24; ++month) {
        if (month % 5 == 0)
            budget->IssueBondOn(uint32(1000 + random() % 9000), 2000 + month / 12, month % 12 + 1);
        department->SetFundingPercentage(0.5f + float(random() % 60) / 100.0f, 0);
        ordinances->DoMonthlyPass();
        budget->DoMonthlySimulation(lots, 2000 + (month + 1) / 12, (month + 1) % 12 + 1);
    }
    const std::vector<const void*> refs{department};
    cMemReferenceOStream out(refs);
    EXPECT_TRUE(budget->Write(out));
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    cMemReferenceOStream ordinanceOut(std::vector<const void*>{static_cast<cIVX9Ordinance*>(law.get())});
    EXPECT_TRUE(ordinances->Write(ordinanceOut));
    bytes.insert(bytes.end(), ordinanceOut.GetData(), ordinanceOut.GetData() + ordinanceOut.GetSize());
    for (const auto& b : buildings) {
        std::vector<float> levels;
        cVXPropertyHelp::GetPropertyValue(b.get(), kVX9PropertyBudgetItemLocalFunding, levels);
        const auto* raw = reinterpret_cast<const uint8*>(levels.data());
        bytes.insert(bytes.end(), raw, raw + levels.size() * sizeof(float));
    }
    QP::spOrdinanceSim = nullptr;
    budget->Shutdown();
    return bytes;
}

TEST(BudgetMonths, TwoYearsFromTheSameSeedGiveTheSameRecords) {
    const auto first = TwoYears(2027);
    EXPECT_EQ(TwoYears(2027), first);
    EXPECT_NE(TwoYears(2028), first) << "the run depends on its seed";
}

} // namespace
