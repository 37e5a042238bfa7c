// cVX9BudgetSimulator (class 0xE990BE01): the city's money. It keeps the funds, the rates of the
// twelve tax types, the departments in their budget groups, the outstanding bonds and the totals
// of the year; once a month it collects the taxes of every lot and the incomes of ordinances and
// departments, pays their expenses and the bonds, and moves the balance into the funds.
//
// Deposits and withdrawals never recurse into each other: the smallest amount (-2^63) changes
// nothing, deposits stop at 2^63 - 1, and a withdrawal never takes the funds below zero (only the
// monthly balance and SetTotalFunds can). Tax rates must be finite.
//
// Stored (version 5; 4 and 5 are read): see Write.
#pragma once

#include <list>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "city/city/vx9_city_cheat_codes.h"
#include "city/city/vx9_city_component.h"
#include "city/curves/vx9_response_curve.h"
#include "framework/messages/kw_message2.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "sim/services/vx9_department_budget_interface.h"
#include "util/io/kw_stream.h"

class cVX9DepartmentBudget;
class cIKWCommandParameterSet;
class cIKWVariant;
class cIVX9GameDataRegistry;

inline constexpr uint16 kVX9BudgetRecordVersion = 5;
inline constexpr uint16 kVX9BudgetOldestRecordVersion = 4;
inline constexpr uint32 kVX9BudgetTuningInstance = 0x0BFF6824;
inline constexpr uint32 kVX9BudgetStringGroup = 0x6A3FF01C;
inline constexpr uint32 kVX9EarthquakeDisasterId = 0x42963812;

// Cheat ids and our own words for them.
inline constexpr uint32 kVX9CheatFundsGamble = 0xCBF31943;
inline constexpr uint32 kVX9CheatFundsSmall = 0x4AB87766;
inline constexpr uint32 kVX9CheatFundsSet = 0x493F4FE6;
inline constexpr const char* kVX9CheatFundsGambleString = "TemptTheEarth";
inline constexpr const char* kVX9CheatFundsSmallString = "LooseChange";
inline constexpr const char* kVX9CheatFundsSetString = "SetTheTreasury";

// The tax type of a lot by its building's purpose (0 to 8) and its occupants' wealth (0 to 3);
// -1 for no tax.
int16 VX9TaxTypeOf(uint32 purpose, uint32 occupantWealth);

class cVX9BudgetSimulator final : public cIVX9BudgetSimulator,
                                  public cIVX9CityComponent,
                                  public cIKWSerializable,
                                  public cIKWMessageTarget2 {
public:
    struct TaxRecord {
        float rate = 0.0f;
        float secondRate = 0.0f;
        int64 reserved[12] = {};
        int64 reservedTotal = 0;
        int64 weightedAssessedValue = 0;
        int64 tax = 0;
    };
    struct Bond {
        int32 maturityMonth = 0;
        int32 maturityYear = 0;
        int64 principal = 0;
        int64 totalCost = 0;
        int64 remainingCost = 0;
        int64 amountPaid = 0;
        int64 monthlyPayment = 0;
        int64 balance = 0;
    };
    struct BudgetGroup {
        BudgetGroupInfo info;
        uint32 nameId = 0;
        std::set<uint32> departments;
    };
    // The inputs of one lot's tax.
    struct TaxLot {
        int32 x = 0, z = 0;
        int32 width = 0, depth = 0;
        uint32 purpose = 0;
        uint32 buildingWealth = 0;
        uint32 occupantWealth = 0;
        int64 baseAssessedValue = 0;
    };
    struct Tunables {
        std::vector<int64> startingFunds;
        std::vector<float> defaultTaxRates;
        float secondRate = 25.0f;
        int64 minAllowableFunds = -100000;
        int64 bondIncrement = 1000;
        int32 maxOutstandingBonds = 5;
        int64 bondLimit = 10000;
        float bondInterest = 0.085f;
        uint32 loanTimeMonths = 120;
        float taxFactors[kVX9TaxTypeCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        std::vector<float> wealthGapFactors{1.0f, 1.0f, 1.0f};
        std::vector<float> taxMultipliers{100000.0f, 100000.0f, 100000.0f};
        cVX9ResponseCurve landValueCurve;
    };

    cVX9BudgetSimulator();
    cVX9BudgetSimulator(const cVX9BudgetSimulator&) = delete;
    cVX9BudgetSimulator& operator=(const cVX9BudgetSimulator&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage2* message) override;

    // Funds.
    int64 GetTotalFunds() const override { return mFunds; }
    void SetTotalFunds(int64 funds) override;
    bool DepositFunds(int64 amount) override;
    bool WithdrawFunds(int64 amount) override;
    int64 GetMinAllowableFunds() const override { return mTunables.minAllowableFunds; }
    void ResetFundsToStartingLevel();
    void ResetTaxRatesToDefault();

    // Year and month figures.
    int64 GetYTDIncome() const { return mYtdIncome; }
    int64 GetYTDExpenses() const { return mYtdExpenses; }
    int64 GetEstIncome() const;
    int64 GetEstExpenses() const;
    int64 GetTotalMonthlyIncome() const override;
    int64 GetTotalMonthlyExpense() const override;
    int64 GetTotalYearlyIncome() const { return mYearlyIncome; }
    int64 GetTotalYearlyExpense() const { return mYearlyExpense; }
    void SetTotalMonthlyIncome(int64 v) { mLastMonthIncome = v; }
    void SetTotalYearlyIncome(int64 v) { mYearlyIncome = v; }
    void SetTotalMonthlyExpense(int64 v) { mLastMonthExpense = v; }
    void SetTotalYearlyExpense(int64 v) { mYearlyExpense = v; }
    int64 GetLastMonthIncome() const { return mLastMonthIncome; }
    int64 GetLastMonthExpense() const { return mLastMonthExpense; }

    // Taxes.
    int64 GetTaxIncome() const { return mLastMonthTax; }
    int64 GetTaxIncome(int32 type) const;
    float GetTaxRate(int32 type) const override;
    void SetTaxRate(int32 type, float rate) override;
    int64 GetWeightedAssessedTaxValue(int32 type) const;
    // The month's tax over the lots; fills each type's weighted value and tax.
    int64 ComputeTax(const std::vector<TaxLot>& lots);
    // The lots of the lot manager as the tax sees them.
    static void CollectTaxLots(std::vector<TaxLot>& out);
    const TaxRecord& GetTaxRecord(int32 type) const { return mTaxes[type]; }

    // Departments and groups.
    cIVX9DepartmentBudget* CreateDepartmentBudget(uint32 id, uint32 group) override;
    bool RemoveDepartmentBudget(uint32 id) override;
    cIVX9DepartmentBudget* GetDepartmentBudget(uint32 id) const override;
    cIVX9DepartmentBudget* GetDepartmentBudget(const cIKWString& name) const;
    void GetAllGroups(std::vector<BudgetGroupInfo>& out) const;
    void SetGroupName(uint32 group, const cJNString& name);
    void GetDepartmentBudgetsInGroup(uint32 group, std::vector<cIVX9DepartmentBudget*>& out) const;
    void NeededFundingChanged(cIVX9DepartmentBudget* department) override;
    void FundingPercentageChanged(cIVX9DepartmentBudget* department) override;
    int64 GetFunding(cIVX9DepartmentBudget*) const { return 0; }
    int64 GetFunding(uint32) const { return 0; }
    void DoBudgetGroupChanged(uint32 group);

    // Budget items.
    bool GetFundingForPurpose(const cIVXPropertyHolder* building, uint32 purpose, float& fraction) const override;
    bool GetBudgetItemInfo(const cIVXPropertyHolder* holder, std::vector<BudgetItem>& out) const override;
    bool GetBudgetItemForPurpose(const cIVXPropertyHolder* holder, uint32 purpose, BudgetItem& out) const override;
    void ChangeBudgetItemLine(cIVXPropertyHolder* holder, int32 index, uint32 lineItem);
    void ChangeBudgetItemCost(cIVXPropertyHolder* holder, int32 index, int64 cost) override;
    void ChangeBudgetItemLocalFunding(cIVXPropertyHolder* holder, int32 index, const VX9Percentage& level) override;
    void AddBudgetItemToBudget(const cIVXPropertyHolder* holder, int32 index);
    void RemoveBudgetItemFromBudget(const cIVXPropertyHolder* holder, int32 index);
    cIVX9LineItem* GetLineItemFromBudgetItem(const BudgetItem& item) const override;
    void CopyBudgetItemProperties(const cIVXPropertyHolder* from, cIVXPropertyHolder* to);

    // Bonds.
    int64 GetBondIncrement() const { return mTunables.bondIncrement; }
    bool IssueBond(uint32 amount);
    // The same as if the simulation date were (year, month 1 to 12).
    bool IssueBondOn(uint32 amount, int32 year, int32 month);
    int64 GetTotalBorrowed() const { return mTotalBorrowed; }
    int64 GetCurrentBorrowingLimit() const { return int64(mTunables.maxOutstandingBonds) * mTunables.bondLimit; }
    int64 GetCurrentBondLimit() const { return mTunables.bondLimit; }
    int64 GetCurrentMaxOutstandingBondsLimit() const { return mTunables.maxOutstandingBonds; }
    int64 GetTotalMonthlyBondPayments() const;
    void GetAllLoans(std::vector<LoanInfo>& out) const;
    void GetAllLoansOn(std::vector<LoanInfo>& out, int32 year, int32 month) const;
    uint32 GetLoanTimeInMonths() const { return mTunables.loanTimeMonths; }
    int64 GetMonthlyPaymentForLoan(int64 amount) const;
    int64 GetFullCostOfLoan(int64 amount) const;
    const std::list<Bond>& GetBonds() const { return mBonds; }

    // The clock's steps.
    void DoDailySimulation();
    void DoMonthlySimulation();
    // The month step over given lots at a given date (year, month 1 to 12).
    void DoMonthlySimulation(const std::vector<TaxLot>& lots, int32 year, int32 month);
    void ReadSimulatorTunableValues();
    Tunables& GetTunables() { return mTunables; }
    // Seeds the generator the funds cheat draws from.
    void SeedRandom(uint32 seed) { mRandom.seed(seed); }
    bool DoCheat(uint32 id, const cIKWString* text);
    uint32 GetCheatCounter() const { return mCheatCounter; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The script node's handlers.
    static bool sExchangeFunds(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry* registry);
    static bool sDepositFunds(void* data, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out,
                              cIVX9GameDataRegistry* registry);
    // Publishes (or takes away) a node "budget" for this budget in the given registry. The game
    // itself publishes one node for the process (on the first Init), which stands for the open
    // city's budget.
    void PublishNodeIn(cIVX9GameDataRegistry* registry, bool on);

private:
    ~cVX9BudgetSimulator();
    void PostFundsChanged();
    void PostSimple(uint32 type);
    void PayBonds(int32 year, int32 month, int64& expense);
    void ReleaseDepartments();
    int32 Difficulty() const;
    void SimDate(int32& year, int32& month) const;
    void Subscribe(bool on);
    void PublishNode(bool on);
    template <typename T> static T ByLevel(const std::vector<T>& values, uint32 level, T fallback) {
        if (values.empty())
            return fallback;
        return values[level < values.size() ? level : values.size() - 1];
    }

    uint32 mRefCount = 0;
    bool mStarted = false;
    bool mLoaded = false;
    bool mFixTaxType8 = false;
    int64 mFunds = 0;
    int64 mTotalBorrowed = 0;
    int64 mYtdExpenses = 0;
    int64 mYtdIncome = 0;
    uint32 mCheatCounter = 0;
    std::map<uint32, cJNAutoRefCount<cVX9DepartmentBudget>> mDepartments;
    std::map<uint32, BudgetGroup> mGroups;
    TaxRecord mTaxes[kVX9TaxTypeCount];
    int64 mLastMonthTax = 0;
    int64 mYtdOrdinanceExpense = 0;
    int64 mYtdOrdinanceIncome = 0;
    int64 mOrdinanceExpenseByMonth[12] = {};
    int64 mOrdinanceIncomeByMonth[12] = {};
    int64 mYtdTax = 0;
    int64 mYtdOther[5] = {};
    std::list<Bond> mBonds;
    uint32 mBondCount = 0;
    int64 mYtdBondPayments = 0;
    int64 mLastMonthIncome = 0;
    int64 mYearlyIncome = 0;
    int64 mLastMonthExpense = 0;
    int64 mYearlyExpense = 0;
    bool mNextPaneExpense = false;
    Tunables mTunables;
    std::mt19937 mRandom;
    cVX9CityCheatCodes mCheats;
    bool mSubscribed = false;
    bool mNodePublished = false;
    cIVX9GameDataRegistry* mNodeRegistry = nullptr;
    uint8 mScriptDepositTag = 0;
};

cIKWUnknown* KWCOM_CreatecVX9BudgetSimulator();
