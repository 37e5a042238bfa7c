// The city's budget in a running game: made with the city, booking its months as days pass, and
// kept by the saved city.
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "framework/core/qp_pointers.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/demand/vx9_demand_simulator.h"

using namespace citylife;

namespace {

// Over the game's own simulation data: the budget's tuning and the demand channels.
class CityBudget : public CityAppTest {
protected:
    void SetUp() override {
        folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/Simulation.dat", folder.DataDirectory() + "Simulation.dat");
        CityAppTest::SetUp();
    }
};

cVX9BudgetSimulator* Budget() { return dynamic_cast<cVX9BudgetSimulator*>(QP::spBudgetSim); }
cVX9DemandSimulator* Demand() { return dynamic_cast<cVX9DemandSimulator*>(QP::spDemandSim); }

TEST_F(CityBudget, TheBudgetRunsWithTheCityAndComesBackFromItsFile) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_NE(Budget(), nullptr);
    EXPECT_EQ(city->GetBudgetSimulator(), QP::spBudgetSim);
    // Established, the city's budget starts from its starting funds and books its months.
    city->SetEstablished(true);
    Run(1);
    EXPECT_EQ(Budget()->GetTotalFunds(), 100000) << "the easy level's starting funds";
    EXPECT_EQ(Budget()->GetTaxRate(0), 9.0f);
    ASSERT_NE(Demand(), nullptr);
    EXPECT_EQ(Demand()->GetContentProblems(), std::vector<std::string>{}) << "every channel the game reads is made";
    cIVX9Demand* lowWealthHomes = Demand()->GetDemand(0x1010, kVX9DemandRegionScope);
    ASSERT_NE(lowWealthHomes, nullptr);
    // Jobs of low wealth want workers, which is demand for low-wealth homes (beyond the demand a new
    // city starts with).
    const float initial = lowWealthHomes->QueryDemandValue();
    Demand()->GetDemand(0x3110, 0)->AddToSupplyValue(400);
    Demand()->DoDemandIndexLinks();
    EXPECT_EQ(lowWealthHomes->QueryDemandValue(), initial + 400.0f);
    EXPECT_GT(lowWealthHomes->QueryActiveDemandValue(), 0.0f);

    cIVX9DepartmentBudget* department = Budget()->CreateDepartmentBudget(0x51000001, 0x4A357EAF);
    ASSERT_NE(department, nullptr);
    department->CreateLineItem(1, false)->SetFullExpenses(300);
    department->CreateLineItem(7, false)->SetFullExpenses(100);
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
    ASSERT_NE(loaded->GetLineItem(7), nullptr) << "each row under its own id";
    EXPECT_EQ(loaded->GetLineItem(7)->GetCurrentExpenses(), 50);
    ASSERT_NE(Demand(), nullptr);
    ASSERT_NE(Demand()->GetDemand(0x21010, 0), nullptr);
    EXPECT_EQ(Demand()->GetDemand(0x21010, 0)->QueryDemandValue(), initial + 400.0f) << "the channels come back";
    EXPECT_EQ(Demand()->GetDemand(0x3110, 0)->QuerySupplyValue(), 400.0f);
    ASSERT_TRUE(app->SaveCity(false));
    ExpectSameRecords(first, SavedRecordsOf(CityPath()));
}

} // namespace
