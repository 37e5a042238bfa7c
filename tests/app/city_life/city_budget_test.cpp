// The city's budget in a running game: made with the city, booking its months as days pass, and
// kept by the saved city.
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "framework/core/qp_pointers.h"
#include "sim/budget/vx9_budget_simulator.h"

using namespace citylife;

namespace {

class CityBudget : public CityAppTest {};

cVX9BudgetSimulator* Budget() { return dynamic_cast<cVX9BudgetSimulator*>(QP::spBudgetSim); }

TEST_F(CityBudget, TheBudgetRunsWithTheCityAndComesBackFromItsFile) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_NE(Budget(), nullptr);
    EXPECT_EQ(city->GetBudgetSimulator(), QP::spBudgetSim);
    // Established, the city's budget starts from its starting funds and books its months.
    city->SetEstablished(true);
    Run(1);
    EXPECT_GT(Budget()->GetTotalFunds(), 0);

    cIVX9DepartmentBudget* department = Budget()->CreateDepartmentBudget(0x51000001, 0x4A357EAF);
    ASSERT_NE(department, nullptr);
    department->CreateLineItem(1, false)->SetFullExpenses(300);
    department->SetFundingPercentage(0.5f, 0);
    ASSERT_TRUE(Budget()->IssueBond(2000));
    Budget()->SetTaxRate(4, 11.5f);
    RunDays(40);
    city->GetSimulator()->Pause();
    Run(2);
    EXPECT_GT(department->GetTotalSpending(), 0) << "a month was booked";
    const int64 funds = Budget()->GetTotalFunds();
    const int64 borrowed = Budget()->GetTotalBorrowed();

    ASSERT_TRUE(app->SaveCity(false));
    const auto first = SavedRecordsOf(CityPath());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    ASSERT_NE(Budget(), nullptr);
    EXPECT_EQ(Budget()->GetTotalFunds(), funds);
    EXPECT_EQ(Budget()->GetTotalBorrowed(), borrowed);
    EXPECT_EQ(Budget()->GetBonds().size(), 1u);
    EXPECT_EQ(Budget()->GetTaxRate(4), 11.5f);
    cIVX9DepartmentBudget* loaded = Budget()->GetDepartmentBudget(0x51000001);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->GetFundingPercentage().value, 0.5f);
    ASSERT_NE(loaded->GetLineItem(1), nullptr);
    EXPECT_EQ(loaded->GetLineItem(1)->GetCurrentExpenses(), 150);
    ASSERT_TRUE(app->SaveCity(false));
    ExpectSameRecords(first, SavedRecordsOf(CityPath()));
}

} // namespace
