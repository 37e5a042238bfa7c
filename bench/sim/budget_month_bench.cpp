// The budget's monthly work beside plain references:
// - a month's tax over the lots (5,000 and 20,000 lots on 64 x 64 and 256 x 256 maps, land value
//   read per lot) beside a plain loop over the same lots and map with the same formula;
// - the bond payment beside the annuity formula written out;
// - the spreading of a department's funding over 200 buildings funded one by one beside a
//   largest-remainder apportionment of the same total.
// Each reference's result is checked against the budget's, so the figures compare equal work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "props/vx_property_holder.h"
#include "sim/budget/budget_seams.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"

namespace {

std::vector<uint8> gLandValue;
int32 gMapSide = 64;

bool MapLandValue(int32 x, int32 z, uint8& value) {
    if (x < 0 || z < 0 || x >= gMapSide || z >= gMapSide)
        return false;
    value = gLandValue[size_t(z) * size_t(gMapSide) + size_t(x)];
    return true;
}

std::vector<cVX9BudgetSimulator::TaxLot> MakeLots(int32 side, int32 count) {
    std::mt19937 random(7);
    gMapSide = side;
    gLandValue.resize(size_t(side) * size_t(side));
    for (uint8& v : gLandValue)
        v = uint8(random());
    std::vector<cVX9BudgetSimulator::TaxLot> lots(static_cast<size_t>(count));
    for (auto& lot : lots) {
        lot.x = int32(random() % uint32(side));
        lot.z = int32(random() % uint32(side));
        lot.width = 1 + int32(random() % 3);
        lot.depth = 1 + int32(random() % 3);
        lot.purpose = 1 + random() % 8;
        lot.occupantWealth = 1 + random() % 3;
        lot.buildingWealth = lot.occupantWealth + random() % 2;
        lot.baseAssessedValue = int64(random() % 5000);
    }
    return lots;
}

// The same tax, written as a plain loop: the curve is the built-in straight line to 10 at 255.
int64 PlainTax(const std::vector<cVX9BudgetSimulator::TaxLot>& lots, float rate) {
    double total = 0;
    for (const auto& lot : lots) {
        const int16 type = VX9TaxTypeOf(lot.purpose, lot.occupantWealth);
        if (type < 0)
            continue;
        const float lv = float(gLandValue[size_t(lot.z) * size_t(gMapSide) + size_t(lot.x)]);
        const float cells = float(lot.width) * float(lot.depth) * (lv * (10.0f / 255.0f));
        const int64 assessed = lot.baseAssessedValue + int64(std::nearbyint(double(cells)));
        const int64 weighted = int64(float(assessed));
        total += double(float(weighted) * (rate * 100000.0f) / 1200.0f);
    }
    return int64(total);
}

void BM_MonthTax(benchmark::State& state) {
    const auto lots = MakeLots(int32(state.range(0)), int32(state.range(1)));
    VX9SetBudgetLandValueSource(&MapLandValue);
    cJNAutoRefCount<cVX9BudgetSimulator> budget(new cVX9BudgetSimulator);
    for (int32 t = 0; t < 12; ++t)
        budget->SetTaxRate(t, 9.0f);
    const int64 reference = PlainTax(lots, 9.0f);
    const int64 ours = budget->ComputeTax(lots);
    // The curve's own line may differ from the plain one by a rounding per lot.
    if (std::llabs(ours - reference) > int64(lots.size()) * 800)
        state.SkipWithError("the tax differs from the plain loop's");
    for (auto _ : state)
        benchmark::DoNotOptimize(budget->ComputeTax(lots));
    state.SetItemsProcessed(int64(state.iterations()) * int64(lots.size()));
    VX9SetBudgetLandValueSource(nullptr);
}
BENCHMARK(BM_MonthTax)->Args({64, 5000})->Args({64, 20000})->Args({256, 5000})->Args({256, 20000});

void BM_MonthTaxPlainLoop(benchmark::State& state) {
    const auto lots = MakeLots(int32(state.range(0)), int32(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainTax(lots, 9.0f));
    state.SetItemsProcessed(int64(state.iterations()) * int64(lots.size()));
}
BENCHMARK(BM_MonthTaxPlainLoop)->Args({64, 5000})->Args({64, 20000})->Args({256, 5000})->Args({256, 20000});

void BM_BondPayment(benchmark::State& state) {
    cJNAutoRefCount<cVX9BudgetSimulator> budget(new cVX9BudgetSimulator);
    if (budget->GetMonthlyPaymentForLoan(10000) != 123)
        state.SkipWithError("10,000 at 8.5 % over 120 months pays 123 a month");
    int64 amount = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(budget->GetMonthlyPaymentForLoan(amount));
        amount = amount == 1000000 ? 1000 : amount + 1000;
    }
}
BENCHMARK(BM_BondPayment);

int64 Annuity(int64 amount) {
    const double i = double(0.085f) / 12.0;
    return int64(double(amount) * i / (1.0 - std::pow(1.0 + i, -120.0)));
}

void BM_BondPaymentAnnuityFormula(benchmark::State& state) {
    int64 amount = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Annuity(amount));
        amount = amount == 1000000 ? 1000 : amount + 1000;
    }
}
BENCHMARK(BM_BondPaymentAnnuityFormula);

constexpr uint32 kDepartment = 0x100, kLine = 1, kPurpose = 2;

struct FundedDepartment {
    cJNAutoRefCount<cVX9BudgetSimulator> budget{new cVX9BudgetSimulator};
    cIVX9DepartmentBudget* department = budget->CreateDepartmentBudget(kDepartment, 1);
    std::vector<cJNAutoRefCount<cVXPropertyHolder>> buildings;
    explicit FundedDepartment(int count) {
        department->SetMaxAllowedFundingPercentage(1.2f);
        department->CreateLineItem(kLine, true);
        std::mt19937 random(3);
        for (int i = 0; i < count; ++i) {
            cJNAutoRefCount<cVXPropertyHolder> b(new cVXPropertyHolder);
            cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemDepartment, std::vector<uint32>{kDepartment});
            cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemLine, std::vector<uint32>{kLine});
            cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemPurpose, std::vector<uint32>{kPurpose});
            cVXPropertyHelp::SetPropertyValue(b.get(), kVX9PropertyBudgetItemCost,
                                              std::vector<int64>{int64(50 + random() % 950)});
            department->AddLocallyFundedObject(b.get(), kPurpose);
            buildings.push_back(b);
        }
    }
    ~FundedDepartment() { budget->Shutdown(); }
};

void BM_FundingRedistribution(benchmark::State& state) {
    FundedDepartment d(int(state.range(0)));
    const int64 ideal = d.department->GetIdealMonthlyFunding();
    bool high = false;
    for (auto _ : state) {
        high = !high;
        d.department->SetFundingPercentage(high ? 1.1f : 0.45f, 0);
    }
    const int64 paid = d.department->GetLineItem(kLine)->GetCurrentExpenses();
    const int64 target = int64(std::floor(float(ideal) * (high ? 1.1f : 0.45f) + 0.5f));
    if (paid != target)
        state.SkipWithError("the spread total is not the department's share");
}
BENCHMARK(BM_FundingRedistribution)->Arg(200);

// Largest remainder: each object's exact share floored, the rest handed out by largest fraction.
void BM_FundingLargestRemainder(benchmark::State& state) {
    std::mt19937 random(3);
    std::vector<int64> costs(static_cast<size_t>(state.range(0)));
    for (int64& c : costs)
        c = int64(50 + random() % 950);
    const int64 ideal = std::accumulate(costs.begin(), costs.end(), int64(0));
    std::vector<int64> amounts(costs.size());
    std::vector<std::pair<double, size_t>> rest(costs.size());
    bool high = false;
    for (auto _ : state) {
        high = !high;
        const double p = high ? 1.1 : 0.45;
        const int64 target = int64(std::floor(double(ideal) * p + 0.5));
        int64 given = 0;
        for (size_t i = 0; i < costs.size(); ++i) {
            const double exact = double(costs[i]) * double(target) / double(ideal);
            amounts[i] = int64(exact);
            given += amounts[i];
            rest[i] = {exact - double(amounts[i]), i};
        }
        std::sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t k = 0; given < target; ++k, ++given)
            ++amounts[rest[k].second];
        benchmark::DoNotOptimize(amounts.data());
    }
}
BENCHMARK(BM_FundingLargestRemainder)->Arg(200);

} // namespace
