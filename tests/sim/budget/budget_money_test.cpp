// The budget's funds, taxes, bonds and month: the arithmetic the budget window and the scripts rely
// on, with the messages each change posts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "at_scope_end.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "framework/core/qp_pointers.h"
#include "script/registry/vx9_game_data_registry.h"
#include "sim/budget/budget_seams.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/services/vx9_neighbors_simulator_interface.h"
#include "sim/sim_messages.h"
#include "util/data/jn_variant.h"

namespace {

using Sim = cVX9BudgetSimulator;

cJNAutoRefCount<Sim> NewBudget() { return cJNAutoRefCount<Sim>(new Sim); }

size_t CountOf(const std::vector<simtest::Delivered>& seen, uint32 type) {
    size_t n = 0;
    for (const auto& d : seen)
        n += d.type == type;
    return n;
}

struct FundsCase {
    const char* name;
    int64 start;
    bool deposit;
    int64 amount;
    bool result;
    int64 after;
    size_t posts;
};

TEST(BudgetFunds, DepositsAndWithdrawalsNeverRecurseAndStopAtTheEnds) {
    const FundsCase cases[] = {
        {"deposit nothing", 100, true, 0, true, 100, 0},
        {"withdraw nothing", 100, false, 0, true, 100, 0},
        {"withdraw a negative deposits", 100, false, -500, true, 600, 1},
        {"deposit a negative withdraws", 200, true, -500, false, 200, 0},
        {"withdraw more than there is", 200, false, 201, false, 200, 0},
        {"withdraw all", 200, false, 200, true, 0, 1},
        {"deposit into debt", -300, true, 100, true, -200, 1},
        {"withdraw from debt", -300, false, 1, false, -300, 0},
        {"deposit saturates", INT64_MAX - 10, true, 100, true, INT64_MAX, 1},
        {"deposit exactly to the top", INT64_MAX - 10, true, 10, true, INT64_MAX, 1},
        {"smallest deposit", 500, true, INT64_MIN, false, 500, 0},
        {"smallest withdrawal", 500, false, INT64_MIN, false, 500, 0},
        {"largest withdrawal of a negative", 0, false, -INT64_MAX, true, INT64_MAX, 1},
    };
    simtest::MessageWorld world;
    for (const FundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto budget = NewBudget();
        budget->SetTotalFunds(c.start);
        world.Deliver();
        const bool got = c.deposit ? budget->DepositFunds(c.amount) : budget->WithdrawFunds(c.amount);
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(budget->GetTotalFunds(), c.after);
        EXPECT_EQ(CountOf(world.Deliver(), kVX9MsgFundsChanged), c.posts);
    }
}

TEST(BudgetFunds, SettingTheSameFundsPostsNothing) {
    simtest::MessageWorld world;
    auto budget = NewBudget();
    budget->SetTotalFunds(5);
    EXPECT_EQ(CountOf(world.Deliver(), kVX9MsgFundsChanged), 1u);
    budget->SetTotalFunds(5);
    EXPECT_EQ(CountOf(world.Deliver(), kVX9MsgFundsChanged), 0u);
}

TEST(BudgetTaxRates, OnlyFiniteRatesOfTheTwelveTypesAreKept) {
    auto budget = NewBudget();
    budget->SetTaxRate(3, 250.0f);
    EXPECT_EQ(budget->GetTaxRate(3), 250.0f);
    budget->SetTaxRate(3, NAN);
    budget->SetTaxRate(3, INFINITY);
    EXPECT_EQ(budget->GetTaxRate(3), 250.0f);
    budget->SetTaxRate(12, 5.0f);
    budget->SetTaxRate(-1, 5.0f);
    EXPECT_EQ(budget->GetTaxRate(12), 0.0f);
    EXPECT_EQ(budget->GetTaxRate(-1), 0.0f);
}

// A land value of 255 everywhere, while a test installs it.
bool FullLandValue(int32, int32, uint8& value) {
    value = 255;
    return true;
}

struct LandValueAt255 {
    LandValueAt255() { VX9SetBudgetLandValueSource(&FullLandValue); }
    ~LandValueAt255() { VX9SetBudgetLandValueSource(nullptr); }
};

Sim::TaxLot Lot(uint32 purpose, uint32 buildingWealth, uint32 occupantWealth, int32 w = 2, int32 d = 3) {
    Sim::TaxLot lot;
    lot.width = w;
    lot.depth = d;
    lot.purpose = purpose;
    lot.buildingWealth = buildingWealth;
    lot.occupantWealth = occupantWealth;
    return lot;
}

TEST(BudgetTax, LotsAreAssessedByTypeLandValueAndWealthGap) {
    LandValueAt255 land;
    auto budget = NewBudget();
    for (int32 t = 0; t < 12; ++t)
        budget->SetTaxRate(t, 9.0f);
    budget->GetTunables().wealthGapFactors = {1.0f, 0.5f, 0.25f};
    struct Case {
        const char* name;
        Sim::TaxLot lot;
        int32 type; // -1: untaxed
        int64 weighted;
    };
    const Case cases[] = {
        {"2 x 3 residence", Lot(1, 1, 1), 0, 60},
        {"residence without occupants", Lot(1, 1, 0), -1, 0},
        {"office of low wealth", Lot(3, 1, 1), -1, 0},
        {"building without purpose", Lot(0, 1, 1), -1, 0},
        {"tourism as services", Lot(4, 2, 2), 4, 60},
        {"high tech", Lot(8, 3, 3), 11, 60},
        {"one level above its occupants", Lot(2, 2, 1), 3, 30},
        {"three above, taxed", Lot(5, 5, 2), 8, 15},
        {"below its occupants counts as no gap", Lot(6, 1, 3), 9, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64 tax = budget->ComputeTax({c.lot});
        int64 weightedSum = 0;
        for (int32 t = 0; t < 12; ++t)
            weightedSum += budget->GetWeightedAssessedTaxValue(t);
        EXPECT_EQ(weightedSum, c.weighted);
        if (c.type >= 0) {
            EXPECT_EQ(budget->GetWeightedAssessedTaxValue(c.type), c.weighted);
            // The lot's tax: W x rate x multiplier / 1200.
            EXPECT_EQ(tax, int64(float(c.weighted) * (9.0f * 100000.0f) / 1200.0f));
            EXPECT_EQ(budget->GetTaxRecord(c.type).tax, tax);
        } else {
            EXPECT_EQ(tax, 0);
        }
    }
}

TEST(BudgetTax, WithoutLandValueOnlyTheBaseValueIsTaxed) {
    auto budget = NewBudget();
    budget->SetTaxRate(0, 12.0f);
    Sim::TaxLot lot = Lot(1, 1, 1);
    EXPECT_EQ(budget->ComputeTax({lot}), 0);
    lot.baseAssessedValue = 1000;
    EXPECT_EQ(budget->ComputeTax({lot}), 1000 * 12 * 100000 / 1200);
    EXPECT_EQ(budget->GetTaxIncome(0), 1000 * 12 * 100000 / 1200) << "the estimate uses the last weighted value";
}

TEST(BudgetBonds, PaymentAndCostFollowTheAnnuity) {
    auto budget = NewBudget();
    EXPECT_EQ(budget->GetMonthlyPaymentForLoan(10000), 123);
    EXPECT_EQ(budget->GetFullCostOfLoan(10000), 14760);
    budget->GetTunables().bondInterest = 0.0f;
    EXPECT_EQ(budget->GetMonthlyPaymentForLoan(12000), 100) << "no interest: the principal in equal parts";
}

TEST(BudgetBonds, IssuingRoundsToTheIncrementAndKeepsTheLimits) {
    simtest::MessageWorld world;
    auto budget = NewBudget();
    struct Case {
        uint32 amount;
        bool issued;
        int64 borrowed;
    };
    const Case cases[] = {{1499, true, 1000}, {999, true, 2000}, {0, false, 2000},  {20000, false, 2000},
                          {10000, true, 12000}, {10000, true, 22000}, {10000, true, 32000}, {10000, false, 32000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(budget->IssueBondOn(c.amount, 2000, 3), c.issued);
        EXPECT_EQ(budget->GetTotalBorrowed(), c.borrowed);
    }
    EXPECT_EQ(budget->GetBonds().size(), 5u) << "the sixth bond is refused";
    EXPECT_EQ(budget->GetTotalFunds(), 32000);
    const auto seen = world.Deliver();
    EXPECT_EQ(CountOf(seen, kVX9MsgBondIssued), 5u);

    auto full = NewBudget();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(full->IssueBondOn(10000, 2000, 3));
    EXPECT_EQ(full->GetTotalBorrowed(), full->GetCurrentBorrowingLimit());
}

TEST(BudgetBonds, MaturityComesAfterTheLoanTime) {
    auto budget = NewBudget();
    ASSERT_TRUE(budget->IssueBondOn(1000, 2000, 3));
    EXPECT_EQ(budget->GetBonds().back().maturityYear, 2010);
    EXPECT_EQ(budget->GetBonds().back().maturityMonth, 3);
    budget->GetTunables().loanTimeMonths = 15;
    ASSERT_TRUE(budget->IssueBondOn(1000, 2000, 11));
    EXPECT_EQ(budget->GetBonds().back().maturityYear, 2002);
    EXPECT_EQ(budget->GetBonds().back().maturityMonth, 2);
}

TEST(BudgetBonds, TheLastPaymentClearsTheBalanceAndTheBondGoesAtMaturity) {
    simtest::MessageWorld world;
    auto budget = NewBudget();
    budget->GetTunables().loanTimeMonths = 3;
    ASSERT_TRUE(budget->IssueBondOn(10000, 2000, 1)); // matures in April
    const int64 payment = budget->GetBonds().front().monthlyPayment;
    budget->DoMonthlySimulation({}, 2000, 2);
    budget->DoMonthlySimulation({}, 2000, 3);
    ASSERT_EQ(budget->GetBonds().size(), 1u);
    const Sim::Bond& bond = budget->GetBonds().front();
    EXPECT_EQ(bond.monthlyPayment, bond.balance) << "the month before maturity pays what is left";
    EXPECT_EQ(bond.amountPaid, 2 * payment);
    std::vector<cIVX9BudgetSimulator::LoanInfo> loans;
    budget->GetAllLoansOn(loans, 2000, 3);
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0].monthsLeft, 1);
    EXPECT_EQ(loans[0].yearsLeft, 0);
    const int64 before = budget->GetTotalFunds();
    const int64 last = bond.monthlyPayment;
    world.Deliver();
    budget->DoMonthlySimulation({}, 2000, 4);
    EXPECT_TRUE(budget->GetBonds().empty());
    EXPECT_EQ(budget->GetTotalBorrowed(), 0);
    EXPECT_EQ(budget->GetTotalFunds(), before - last) << "the maturity month's payment is booked first";
    EXPECT_EQ(CountOf(world.Deliver(), kVX9MsgBondPaidOff), 1u);
    EXPECT_TRUE(budget->IssueBondOn(10000, 2000, 4)) << "room again once a bond has gone";
}

TEST(BudgetMonth, TheYearEndsAfterDecemberAndTheMinimumIsAnnounced) {
    simtest::MessageWorld world;
    auto budget = NewBudget();
    budget->SetTaxRate(0, 12.0f);
    Sim::TaxLot lot = Lot(1, 1, 1);
    lot.baseAssessedValue = 10;
    budget->DoMonthlySimulation({lot}, 2001, 12); // books November
    EXPECT_EQ(budget->GetYTDIncome(), 10000);
    EXPECT_EQ(budget->GetTotalFunds(), 10000);
    budget->DoMonthlySimulation({lot}, 2002, 1); // books December and closes the year
    EXPECT_EQ(budget->GetYTDIncome(), 0);
    EXPECT_EQ(budget->GetYTDExpenses(), 0);
    EXPECT_EQ(budget->GetLastMonthIncome(), 10000);
    EXPECT_EQ(budget->GetTotalFunds(), 20000);
    world.Deliver();

    for (const int64 funds : {int64(-99999), int64(-100000)}) {
        SCOPED_TRACE(funds);
        budget->SetTotalFunds(funds);
        budget->DoMonthlySimulation({}, 2002, 2);
        EXPECT_EQ(CountOf(world.Deliver(), kVX9MsgFundsExhausted), funds <= -100000 ? 1u : 0u);
    }
}

// A neighbours simulator that holds only this month's deal money.
struct DealMoney final : cIVX9NeighborsSimulator {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    int64 GetTotalMonthlyNeighborDealIncome() const override { return income; }
    int64 GetTotalMonthlyNeighborDealExpense() const override { return expense; }
    int64 income = 0;
    int64 expense = 0;
};

TEST(BudgetMonth, NeighbourDealMoneyIsBookedWithTheMonthAndIsZeroWithoutNeighbours) {
    simtest::MessageWorld world;
    cIVX9NeighborsSimulator* const before = QP::spNeighborsSim;
    const AtScopeEnd restore([before] { QP::spNeighborsSim = before; });
    auto budget = NewBudget();
    budget->SetTaxRate(0, 12.0f);
    Sim::TaxLot lot = Lot(1, 1, 1);
    lot.baseAssessedValue = 10; // 10000 of tax a month
    budget->SetTotalFunds(0);

    QP::spNeighborsSim = nullptr;
    const int64 taxOnly = budget->GetTotalMonthlyIncome(), expenseAlone = budget->GetTotalMonthlyExpense();
    DealMoney deals;
    deals.income = 700;
    deals.expense = 250;
    QP::spNeighborsSim = &deals;
    EXPECT_EQ(budget->GetTotalMonthlyIncome(), taxOnly + 700);
    EXPECT_EQ(budget->GetTotalMonthlyExpense(), expenseAlone + 250);
    budget->DoMonthlySimulation({lot}, 2001, 5);
    EXPECT_EQ(budget->GetLastMonthIncome(), 10000 + 700);
    EXPECT_EQ(budget->GetLastMonthExpense(), 250);
    EXPECT_EQ(budget->GetTotalFunds(), 10000 + 700 - 250);

    QP::spNeighborsSim = nullptr;
    budget->DoMonthlySimulation({lot}, 2001, 6);
    EXPECT_EQ(budget->GetLastMonthIncome(), 10000);
    EXPECT_EQ(budget->GetLastMonthExpense(), 0);
    EXPECT_EQ(budget->GetTotalFunds(), 2 * 10000 + 700 - 250);
    world.Deliver();
}

TEST(BudgetCheats, TheSmallCheatWorksAnywhereAndTheSetCheatNeedsAnAmount) {
    auto budget = NewBudget();
    budget->SetTotalFunds(10);
    EXPECT_TRUE(budget->DoCheat(kVX9CheatFundsSmall, nullptr));
    EXPECT_EQ(budget->GetTotalFunds(), 1010);
    // Without an established city the gamble gives nothing and counts nothing.
    EXPECT_TRUE(budget->DoCheat(kVX9CheatFundsGamble, nullptr));
    EXPECT_EQ(budget->GetTotalFunds(), 1010);
    EXPECT_EQ(budget->GetCheatCounter(), 0u);
    const cJNString alone(kVX9CheatFundsSetString), set("SetTheTreasury 4242"), junk("SetTheTreasury 12abc");
    EXPECT_FALSE(budget->DoCheat(kVX9CheatFundsSet, &alone));
    EXPECT_FALSE(budget->DoCheat(kVX9CheatFundsSet, &junk));
    EXPECT_EQ(budget->GetTotalFunds(), 1010);
    EXPECT_TRUE(budget->DoCheat(kVX9CheatFundsSet, &set));
    EXPECT_EQ(budget->GetTotalFunds(), 4242);
    EXPECT_FALSE(budget->DoCheat(0x12345678, nullptr));
}

} // namespace

// The node "budget" of the game-data registry, as scripts reach it.
namespace {

uint32 ChildNamed(cIVX9GameDataRegistry* registry, uint32 parent, const char* name) {
    struct Find {
        cIVX9GameDataRegistry* registry;
        const char* name;
        uint32 found = 0;
    } find{registry, name};
    registry->VisitImmediateChildren(
        parent,
        [](uint32 id, void* context) {
            auto* f = static_cast<Find*>(context);
            const cIKWString* entry = f->registry->GetEntryName(id);
            if (entry && std::string(entry->ToChar()) == f->name)
                f->found = id;
            return true;
        },
        &find);
    return find.found;
}

TEST(BudgetScriptNode, ScriptsReadAndSetTheFundsAndTheirDepositsNeverRecurse) {
    cJNAutoRefCount<cVX9GameDataRegistry> registry(new cVX9GameDataRegistry);
    auto budget = NewBudget();
    budget->SetTotalFunds(1000);
    budget->PublishNodeIn(registry.get(), true);
    const uint32 node = ChildNamed(registry.get(), registry->GetRootNodeEntry(), "budget");
    ASSERT_NE(node, 0u);
    const uint32 total = ChildNamed(registry.get(), node, "total_funds");
    const uint32 deposit = ChildNamed(registry.get(), node, "deposit_funds");
    ASSERT_NE(total, 0u);
    ASSERT_NE(deposit, 0u);

    cJNVariant value;
    ASSERT_TRUE(registry->DoValueExchange(total, value, false));
    EXPECT_EQ(value.GetValSint64(), 1000);
    value.SetValSint64(-250);
    ASSERT_TRUE(registry->DoValueExchange(total, value, true));
    EXPECT_EQ(budget->GetTotalFunds(), -250) << "scripts may set any funds";

    struct Case {
        int64 amount;
        int64 after;
    };
    budget->SetTotalFunds(1000);
    for (const Case c : {Case{500, 1500}, Case{INT64_MIN, 1500}, Case{-2000, 1500}, Case{-1500, 0}}) {
        SCOPED_TRACE(c.amount);
        cKWCommandParameterSet in, out;
        cJNVariant amount;
        amount.SetValSint64(c.amount);
        in.AppendParameter(amount);
        EXPECT_TRUE(registry->DoValueCall(deposit, &in, &out));
        EXPECT_EQ(budget->GetTotalFunds(), c.after);
    }
    cKWCommandParameterSet none, out;
    EXPECT_TRUE(registry->DoValueCall(deposit, &none, &out)) << "without an amount nothing happens";
    EXPECT_EQ(budget->GetTotalFunds(), 0);
    budget->PublishNodeIn(registry.get(), false);
    EXPECT_EQ(ChildNamed(registry.get(), registry->GetRootNodeEntry(), "budget"), 0u);
}

} // namespace
