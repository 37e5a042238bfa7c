#include "sim/budget/vx9_budget_simulator.h"

#include <chrono>
#include <cmath>

#include "app_interface/vx9_app_interface.h"
#include "city/city/vx9_city_interface.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "sim/budget/budget_seams.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/services/vx9_ordinance_simulator_interface.h"
#include "sim/sim_money.h"
#include "sim/sim_post.h"
#include "util/text/jn_cmd_line.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr uint32 kBudgetClassId = 0xE990BE01;
constexpr uint32 kMsgSimulationBegin = 0x66956810;
constexpr uint32 kMsgDay = 0x66956814;
constexpr uint32 kMsgMonth = 0x66956816;
constexpr uint32 kMsgPaneSwitch = 0x29222F02;
constexpr uint32 kPaneFromExpense = 0xC92230EE;
constexpr uint32 kPaneFromIncome = 0x892230F2;
constexpr uint32 kTaxRateSeriesFirst = 0xAABAAA9F;
constexpr uint32 kFundsSeries = 0x4A5BA3D0;
constexpr uint32 kIncomeSeries = 0x6A51178B;
constexpr uint32 kExpenseSeries = 0xCA5BA3FB;

int32 RoundToInt(float v) { return static_cast<int32>(std::nearbyint(v)); }

} // namespace

cIKWUnknown* KWCOM_CreatecVX9BudgetSimulator() {
    return static_cast<cIVX9BudgetSimulator*>(new cVX9BudgetSimulator);
}

cVX9BudgetSimulator::cVX9BudgetSimulator()
    : mRandom(static_cast<uint32>(std::chrono::system_clock::now().time_since_epoch().count())) {
    const float points[] = {0.0f, 0.0f, 255.0f, 10.0f};
    mTunables.landValueCurve.SetResponseCurveData(points, 4);
}

cVX9BudgetSimulator::~cVX9BudgetSimulator() { ReleaseDepartments(); }

bool cVX9BudgetSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9BudgetSimulatorIID || iid == kBudgetClassId)
        *out = static_cast<cIVX9BudgetSimulator*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9BudgetSimulator::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9BudgetSimulator::GetKWCLSID() const { return kBudgetClassId; }

int32 cVX9BudgetSimulator::Difficulty() const {
    return QP::spCity ? static_cast<int32>(QP::spCity->GetDifficultyLevel()) : 0;
}

void cVX9BudgetSimulator::SimDate(int32& year, int32& month) const {
    year = 0;
    month = 1;
    if (QP::spSimulator) {
        int32 day = 0, dayOfYear = 0, weekDay = 0;
        QP::spSimulator->GetSimDate(&year, &month, &day, &dayOfYear, &weekDay);
    }
}

void cVX9BudgetSimulator::PostSimple(uint32 type) {
    sVX9SimPost post;
    post.type = type;
    post.object = static_cast<cIVX9BudgetSimulator*>(this);
    VX9SimPost(post);
}

void cVX9BudgetSimulator::PostFundsChanged() { PostSimple(kVX9MsgFundsChanged); }

void cVX9BudgetSimulator::SetTotalFunds(int64 funds) {
    if (funds == mFunds)
        return;
    mFunds = funds;
    PostFundsChanged();
}

bool cVX9BudgetSimulator::DepositFunds(int64 amount) {
    if (amount == 0)
        return true;
    if (amount == INT64_MIN)
        return false;
    if (amount < 0)
        return WithdrawFunds(-amount);
    if (mFunds >= 0 && amount >= INT64_MAX - mFunds)
        mFunds = INT64_MAX;
    else
        mFunds += amount;
    PostFundsChanged();
    return true;
}

bool cVX9BudgetSimulator::WithdrawFunds(int64 amount) {
    if (amount == 0)
        return true;
    if (amount == INT64_MIN)
        return false;
    if (amount < 0) {
        // A deposit of -amount (positive, so no way back here).
        return DepositFunds(-amount);
    }
    if (mFunds < amount)
        return false;
    mFunds -= amount;
    PostFundsChanged();
    return true;
}

void cVX9BudgetSimulator::ResetFundsToStartingLevel() {
    mFunds = ByLevel<int64>(mTunables.startingFunds, uint32(Difficulty()), 100000);
    PostFundsChanged();
}

void cVX9BudgetSimulator::ResetTaxRatesToDefault() {
    const float rate = ByLevel<float>(mTunables.defaultTaxRates, uint32(Difficulty()), 9.0f);
    for (TaxRecord& t : mTaxes)
        t.rate = rate;
}

float cVX9BudgetSimulator::GetTaxRate(int32 type) const {
    return type >= 0 && type < int32(kVX9TaxTypeCount) ? mTaxes[type].rate : 0.0f;
}

void cVX9BudgetSimulator::SetTaxRate(int32 type, float rate) {
    if (type >= 0 && type < int32(kVX9TaxTypeCount) && std::isfinite(rate))
        mTaxes[type].rate = rate;
}

int64 cVX9BudgetSimulator::GetWeightedAssessedTaxValue(int32 type) const {
    return type >= 0 && type < int32(kVX9TaxTypeCount) ? mTaxes[type].weightedAssessedValue : 0;
}

int64 cVX9BudgetSimulator::GetEstIncome() const {
    int32 year = 0, month = 1;
    SimDate(year, month);
    return VX9AddMoney(mYtdIncome, int64(uint64(GetTotalMonthlyIncome()) * uint64(13 - month)));
}

int64 cVX9BudgetSimulator::GetEstExpenses() const {
    int32 year = 0, month = 1;
    SimDate(year, month);
    return VX9AddMoney(mYtdExpenses, int64(uint64(GetTotalMonthlyExpense()) * uint64(13 - month)));
}

int64 cVX9BudgetSimulator::GetTotalMonthlyIncome() const {
    int64 sum = 0;
    for (int32 t = 0; t < int32(kVX9TaxTypeCount); ++t)
        sum = VX9AddMoney(sum, GetTaxIncome(t));
    if (QP::spOrdinanceSim)
        sum = VX9AddMoney(sum, QP::spOrdinanceSim->GetOrdinanceMonthlyIncome());
    sum = VX9AddMoney(sum, VX9BudgetNeighborDealIncome());
    for (const auto& [id, department] : mDepartments)
        sum = VX9AddMoney(sum, department->GetTotalIncome());
    return sum;
}

int64 cVX9BudgetSimulator::GetTotalMonthlyExpense() const {
    int64 sum = QP::spOrdinanceSim ? QP::spOrdinanceSim->GetOrdinanceMonthlyExpense() : 0;
    sum = VX9AddMoney(sum, VX9BudgetNeighborDealExpense());
    for (const auto& [id, department] : mDepartments)
        sum = VX9AddMoney(sum, department->GetTotalExpenses());
    return VX9AddMoney(sum, GetTotalMonthlyBondPayments());
}

void cVX9BudgetSimulator::DoDailySimulation() {
    if (!QP::spHistoryWarehouse)
        return;
    for (uint32 t = 0; t < kVX9TaxTypeCount; ++t)
        QP::spHistoryWarehouse->RecordHistoryData(kTaxRateSeriesFirst + t, RoundToInt(10.0f * mTaxes[t].rate));
}

void cVX9BudgetSimulator::DoMonthlySimulation() {
    int32 year = 0, month = 1;
    SimDate(year, month);
    std::vector<TaxLot> lots;
    CollectTaxLots(lots);
    DoMonthlySimulation(lots, year, month);
}

void cVX9BudgetSimulator::DoMonthlySimulation(const std::vector<TaxLot>& lots, int32 year, int32 month) {
    const int32 booked = month <= 1 ? 11 : month - 2;
    const int64 tax = ComputeTax(lots);
    mYtdTax = VX9AddMoney(mYtdTax, tax);
    mLastMonthTax = tax;
    int64 income = tax;
    const int64 ordinanceIncome = QP::spOrdinanceSim ? QP::spOrdinanceSim->GetOrdinanceMonthlyIncome() : 0;
    mOrdinanceIncomeByMonth[booked] = ordinanceIncome;
    mYtdOrdinanceIncome = VX9AddMoney(mYtdOrdinanceIncome, ordinanceIncome);
    income = VX9AddMoney(income, ordinanceIncome);
    income = VX9AddMoney(income, VX9BudgetNeighborDealIncome());
    for (const auto& [id, department] : mDepartments)
        income = VX9AddMoney(income, department->GetTotalIncome());
    const int64 ordinanceExpense = QP::spOrdinanceSim ? QP::spOrdinanceSim->GetOrdinanceMonthlyExpense() : 0;
    mOrdinanceExpenseByMonth[booked] = ordinanceExpense;
    mYtdOrdinanceExpense = VX9AddMoney(mYtdOrdinanceExpense, ordinanceExpense);
    int64 expense = VX9AddMoney(ordinanceExpense, VX9BudgetNeighborDealExpense());
    for (const auto& [id, department] : mDepartments) {
        department->RecalculateAllLineItemCurrentExpenses();
        const int64 d = department->GetTotalExpenses();
        department->SetTotalSpending(VX9AddMoney(department->GetTotalSpending(), d));
        expense = VX9AddMoney(expense, d);
    }
    PayBonds(year, month, expense);
    SetTotalFunds(int64(uint64(mFunds) + uint64(income) - uint64(expense)));
    mYtdIncome = VX9AddMoney(mYtdIncome, income);
    mYtdExpenses = VX9AddMoney(mYtdExpenses, expense);
    mLastMonthIncome = income;
    mLastMonthExpense = expense;
    if (QP::spHistoryWarehouse) {
        QP::spHistoryWarehouse->RecordHistoryData(kIncomeSeries, int32(uint32(std::min<int64>(income, 0xFFFFFFFF))));
        QP::spHistoryWarehouse->RecordHistoryData(kExpenseSeries, int32(uint32(std::min<int64>(expense, 0xFFFFFFFF))));
        QP::spHistoryWarehouse->RecordHistoryData(kFundsSeries, int32(mFunds / 1000));
    }
    if (booked == 11) {
        mYtdTax = mYtdOrdinanceIncome = mYtdOrdinanceExpense = mYtdIncome = mYtdExpenses = mYtdBondPayments = 0;
        for (int64& v : mYtdOther)
            v = 0;
        for (const auto& [id, department] : mDepartments)
            department->SetTotalSpending(0);
    }
    if (mFunds <= mTunables.minAllowableFunds)
        PostSimple(kVX9MsgFundsExhausted);
}

void cVX9BudgetSimulator::Subscribe(bool on) {
    if (on == mSubscribed)
        return;
    mSubscribed = on;
    auto* self = static_cast<cIKWMessageTarget2*>(this);
    if (QP::spSimulator) {
        const cJNString name("cVX9BudgetSimulator");
        // Days and months once the city is established. The start of the simulation is not taken
        // from the clock (a start agent holds the date for a tick, so a loaded city would run a
        // tick behind the one that was saved): Init announces the funds instead.
        if (on) {
            QP::spSimulator->AddAgent(self, kVX9IntervalMonth, name, kVX9AgentWhenEstablished);
            QP::spSimulator->AddAgent(self, kVX9IntervalDay, name, kVX9AgentWhenEstablished);
        }
        else
            QP::spSimulator->RemoveAgent(self);
    }
    if (QP::spMS2) {
        for (uint32 type : {kVX9MsgCityEstablished, kMsgPaneSwitch, kVX9MsgDepartmentLineItemMoneyChanged,
                            kVX9MsgDepartmentFundingChanged}) {
            if (on)
                QP::spMS2->AddNotification(self, type);
            else
                QP::spMS2->RemoveNotification(self, type);
        }
    }
    if (QP::spCCM) {
        if (on) {
            QP::spCCM->AddNotification2(self, 0);
            mCheats.Register(QP::spCCM, kVX9CheatFundsGamble, kVX9CheatFundsGambleString);
            mCheats.Register(QP::spCCM, kVX9CheatFundsSmall, kVX9CheatFundsSmallString);
            if (QP::spVX9 && QP::spVX9->GetDebugFunctionalityEnabled())
                mCheats.Register(QP::spCCM, kVX9CheatFundsSet, kVX9CheatFundsSetString);
        } else {
            QP::spCCM->RemoveNotification2(self, 0);
            mCheats.UnregisterAll(QP::spCCM);
        }
    }
}

bool cVX9BudgetSimulator::Init() {
    if (mStarted)
        return true;
    mStarted = true;
    ReadSimulatorTunableValues();
    Subscribe(true);
    if (!mLoaded) {
        ResetFundsToStartingLevel();
        const float rate = ByLevel<float>(mTunables.defaultTaxRates, uint32(Difficulty()), 9.0f);
        for (TaxRecord& t : mTaxes) {
            t = TaxRecord{};
            t.rate = rate;
            t.secondRate = mTunables.secondRate;
        }
        if (QP::spHistoryWarehouse) {
            for (uint32 t = 0; t < kVX9TaxTypeCount; ++t)
                QP::spHistoryWarehouse->SetHistoryDataQueueLength(kTaxRateSeriesFirst + t, 365);
            QP::spHistoryWarehouse->RecordHistoryData(kFundsSeries, int32(mFunds / 1000));
        }
    }
    if (mFixTaxType8)
        mTaxes[8].rate = ByLevel<float>(mTunables.defaultTaxRates, uint32(Difficulty()), 9.0f);
    mFixTaxType8 = false;
    PublishNode(true);
    PostFundsChanged();
    return true;
}

bool cVX9BudgetSimulator::Shutdown() {
    if (!mStarted)
        return true;
    mStarted = false;
    PublishNodeIn(mNodeRegistry, false);
    Subscribe(false);
    ReleaseDepartments();
    return true;
}

void cVX9BudgetSimulator::ReleaseDepartments() {
    auto departments = std::move(mDepartments);
    mDepartments.clear();
    for (auto& [id, department] : departments) {
        department->SetBudget(nullptr);
        department->Shutdown();
    }
}

bool cVX9BudgetSimulator::DoCheat(uint32 id, const cIKWString* text) {
    switch (id) {
    case kVX9CheatFundsGamble: {
        if (!QP::spCity || !QP::spCity->GetEstablished())
            return true;
        DepositFunds(10000);
        ++mCheatCounter;
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const double p = 1.0 - 1.0 / (1.0 + 0.2 * double(mCheatCounter));
        if (uniform(mRandom) < p) {
            const double u1 = uniform(mRandom), u2 = uniform(mRandom);
            const auto x = int32(double(QP::spCity->SizeX()) * (0.375 + 0.25 * u1));
            const auto z = int32(double(QP::spCity->SizeZ()) * (0.375 + 0.25 * u2));
            if (VX9BudgetStartDisaster(kVX9EarthquakeDisasterId, x, z))
                mCheatCounter = 0;
        }
        return true;
    }
    case kVX9CheatFundsSmall:
        SetTotalFunds(int64(uint64(mFunds) + 1000));
        return true;
    case kVX9CheatFundsSet: {
        if (!text)
            return false;
        cJNCmdLine line(text->ToChar());
        if (line.argc() < 2)
            return false;
        const char* argument = line.argv(1);
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(argument, &end, 10);
        if (end == argument || *end != '\0' || errno == ERANGE)
            return false;
        SetTotalFunds(value);
        return true;
    }
    default:
        return false;
    }
}

bool cVX9BudgetSimulator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam());
    switch (message->GetType()) {
    case kMsgSimulationBegin:
        PostFundsChanged();
        return true;
    case kMsgDay:
        DoDailySimulation();
        return true;
    case kMsgMonth:
        DoMonthlySimulation();
        return true;
    case kVX9MsgCityEstablished:
        ResetFundsToStartingLevel();
        ResetTaxRatesToDefault();
        return true;
    case kMsgPaneSwitch:
        // The budget window's panes open themselves from the window layer; the switch is noted.
        if (standard && standard->GetData1() == kPaneFromExpense)
            mNextPaneExpense = false;
        else if (standard && standard->GetData1() == kPaneFromIncome)
            mNextPaneExpense = true;
        return true;
    case kKWCheatCodeMessageType:
        if (!standard)
            return false;
        return DoCheat(standard->GetData1(), static_cast<const cIKWString*>(standard->GetVoid2()));
    default:
        return true;
    }
}
