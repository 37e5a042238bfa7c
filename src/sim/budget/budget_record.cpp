// The budget simulator's saved record, its tuning and its script node.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/commands/kw_command_server.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/strings/vx9_load_string.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "script/registry/vx9_game_data_registry.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "util/data/kw_variant.h"

#include "framework/core/qp_pointers.h"

namespace {

constexpr uint32 kTuningGroup = 0xE7E2C2DB;
constexpr uint32 kStartingFunds = 0x6A9C7718;
constexpr uint32 kDefaultTaxRates = 0x0C032488;
constexpr uint32 kSecondRate = 0x890E0A99;
constexpr uint32 kMinFunds = 0x090E0A9F;
constexpr uint32 kBondIncrement = 0x490E0AA6;
constexpr uint32 kMaxBonds = 0x090E0AAC;
constexpr uint32 kBondLimit = 0x890E0AB4;
constexpr uint32 kBondInterest = 0x8A3FB98D;
constexpr uint32 kLoanTime = 0x0A3FB9A8;
constexpr uint32 kTaxFactors[kVX9TaxTypeCount] = {0xA9188EF5, 0xE918C920, 0x4918C925, 0xA918C929,
                                                  0x4918C92C, 0x4918C930, 0x8918C937, 0x4918C93A,
                                                  0x69A36E40, 0xA918C942, 0x8918C93E, 0xA9A36E47};
constexpr uint32 kWealthGapFactors = 0x8A480DF7;
constexpr uint32 kTaxMultipliers = 0xEBFF69E7;
constexpr uint32 kLandValueCurve = 0x4AC519B8;
// Bonds, groups and departments a record may hold: beyond these it is not a budget.
constexpr uint32 kMaxRecordDepartments = 65536;
constexpr uint32 kMaxRecordBonds = 4096;
constexpr uint32 kMaxRecordGroups = 65536;

// The budget an entry stands for: its context, or, for the process's own node, the open city's.
cVX9BudgetSimulator* FromEntry(void* data, cIVX9GameDataRegistry* registry) {
    if (!registry)
        return nullptr;
    if (void* context = registry->GetEntryContext(registry->GetEntryID(data)))
        return static_cast<cVX9BudgetSimulator*>(context);
    return dynamic_cast<cVX9BudgetSimulator*>(QP::spBudgetSim);
}

// The node the game publishes once for the process, for whichever city is open: scripts see it
// between cities too, and a city's start and close leave the registry (and the scripts' mirror of
// it) as they were.
uint8 sProcessFundsTag = 0;
uint8 sProcessDepositTag = 0;

} // namespace

void cVX9BudgetSimulator::ReadSimulatorTunableValues() {
    Tunables& t = mTunables;
    t.wealthGapFactors.resize(3, 1.0f);
    t.taxMultipliers.resize(3, 100000.0f);
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key{kExemplarTypeID, kTuningGroup, kVX9BudgetTuningInstance};
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    cVXPropertyHelp::GetPropertyValue(h, kStartingFunds, t.startingFunds);
    cVXPropertyHelp::GetPropertyValue(h, kDefaultTaxRates, t.defaultTaxRates);
    cVXPropertyHelp::GetPropertyValue(h, kSecondRate, t.secondRate);
    cVXPropertyHelp::GetPropertyValue(h, kMinFunds, t.minAllowableFunds);
    cVXPropertyHelp::GetPropertyValue(h, kBondIncrement, t.bondIncrement);
    cVXPropertyHelp::GetPropertyValue(h, kMaxBonds, t.maxOutstandingBonds);
    cVXPropertyHelp::GetPropertyValue(h, kBondLimit, t.bondLimit);
    float interest = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, kBondInterest, interest) && std::isfinite(interest) && interest >= 0)
        t.bondInterest = interest * 0.01f;
    uint32 months = 0;
    // A loan of no months would never mature: the value in hand is kept.
    if (cVXPropertyHelp::GetPropertyValue(h, kLoanTime, months) && months != 0)
        t.loanTimeMonths = months;
    for (uint32 i = 0; i < kVX9TaxTypeCount; ++i)
        cVXPropertyHelp::GetPropertyValue(h, kTaxFactors[i], t.taxFactors[i]);
    cVXPropertyHelp::GetPropertyValue(h, kWealthGapFactors, t.wealthGapFactors);
    cVXPropertyHelp::GetPropertyValue(h, kTaxMultipliers, t.taxMultipliers);
    std::vector<float> curve;
    if (cVXPropertyHelp::GetPropertyValue(h, kLandValueCurve, curve) && curve.size() >= 2)
        t.landValueCurve.SetResponseCurveData(curve.data(), uint32(curve.size()));
    if (t.bondIncrement <= 0)
        t.bondIncrement = 1000;
}

bool cVX9BudgetSimulator::Write(cIKWOStream& s) const {
    s.SetUint16(kVX9BudgetRecordVersion);
    s.SetSint64(mFunds);
    s.SetSint64(mFunds);
    s.SetSint64(mTotalBorrowed);
    s.SetSint64(mLastMonthTax);
    s.SetUint32(uint32(mDepartments.size()));
    for (const auto& [id, department] : mDepartments) {
        s.SetUint32(id);
        VX9WriteKWSerializable(s, static_cast<cIVX9DepartmentBudget*>(department.get()));
    }
    for (const TaxRecord& t : mTaxes) {
        s.SetFloat32(t.rate);
        s.SetFloat32(t.secondRate);
        for (int64 v : t.reserved)
            s.SetSint64(v);
        s.SetSint64(t.reservedTotal);
        s.SetSint64(t.weightedAssessedValue);
        s.SetSint64(t.tax);
    }
    s.SetSint64(mYtdOrdinanceExpense);
    s.SetSint64(mYtdOrdinanceIncome);
    for (int64 v : mOrdinanceExpenseByMonth)
        s.SetSint64(v);
    for (int64 v : mOrdinanceIncomeByMonth)
        s.SetSint64(v);
    s.SetSint64(mYtdTax);
    for (int64 v : mYtdOther)
        s.SetSint64(v);
    s.SetUint32(uint32(mBonds.size()));
    for (const Bond& b : mBonds) {
        s.SetSint32(b.maturityMonth);
        s.SetSint32(b.maturityYear);
        for (int64 v : {b.principal, b.totalCost, b.remainingCost, b.amountPaid, b.monthlyPayment, b.balance})
            s.SetSint64(v);
    }
    for (int64 v : {mYtdBondPayments, mLastMonthIncome, mYearlyIncome, mLastMonthExpense, mYearlyExpense})
        s.SetSint64(v);
    s.SetUint32(uint32(mGroups.size()));
    for (const auto& [id, group] : mGroups) {
        s.SetUint32(id);
        s.SetUint32(group.nameId);
        s.SetKWStr(group.info.name);
        s.SetSint64(group.info.totalExpenses);
        s.SetSint64(group.info.totalIncome);
        s.SetUint32(uint32(group.departments.size()));
        for (uint32 department : group.departments)
            s.SetUint32(department);
    }
    return !s.GetError();
}

bool cVX9BudgetSimulator::Read(cIKWIStream& s) {
    uint16 version = 0;
    if (!s.GetUint16(version) || version < kVX9BudgetOldestRecordVersion || version > kVX9BudgetRecordVersion)
        return false;
    int64 funds = 0, fundsAgain = 0, borrowed = 0, lastTax = 0;
    uint32 departmentCount = 0;
    if (!s.GetSint64(funds) || !s.GetSint64(fundsAgain) || !s.GetSint64(borrowed) || !s.GetSint64(lastTax) ||
        !s.GetUint32(departmentCount) || departmentCount > kMaxRecordDepartments || !s.CheckCount(departmentCount, 8))
        return false;
    std::map<uint32, cJNAutoRefCount<cVX9DepartmentBudget>> departments;
    for (uint32 i = 0; i < departmentCount; ++i) {
        uint32 id = 0;
        cJNAutoRefCount<cIVX9DepartmentBudget> face;
        if (!s.GetUint32(id) ||
            !VX9ReadKWSerializable(s, kVX9DepartmentBudgetReadIID, face.AsPPVoidParam(), false))
            return false;
        // Only our own departments are kept (anything else under the id is dropped).
        if (auto* department = dynamic_cast<cVX9DepartmentBudget*>(face.get()))
            departments[id] = department;
    }
    TaxRecord taxes[kVX9TaxTypeCount];
    for (TaxRecord& t : taxes) {
        bool ok = s.GetFloat32(t.rate) && s.GetFloat32(t.secondRate);
        for (int64& v : t.reserved)
            ok = ok && s.GetSint64(v);
        ok = ok && s.GetSint64(t.reservedTotal) && s.GetSint64(t.weightedAssessedValue) && s.GetSint64(t.tax);
        if (!ok)
            return false;
        if (!std::isfinite(t.rate))
            t.rate = 0.0f;
    }
    int64 ytdOrdinanceExpense = 0, ytdOrdinanceIncome = 0, ytdTax = 0;
    int64 expenseByMonth[12], incomeByMonth[12], other[5];
    bool ok = s.GetSint64(ytdOrdinanceExpense) && s.GetSint64(ytdOrdinanceIncome);
    for (int64& v : expenseByMonth)
        ok = ok && s.GetSint64(v);
    for (int64& v : incomeByMonth)
        ok = ok && s.GetSint64(v);
    ok = ok && s.GetSint64(ytdTax);
    for (int64& v : other)
        ok = ok && s.GetSint64(v);
    uint32 bondCount = 0;
    if (!ok || !s.GetUint32(bondCount) || bondCount > kMaxRecordBonds || !s.CheckCount(bondCount, 56))
        return false;
    std::list<Bond> bonds;
    for (uint32 i = 0; i < bondCount; ++i) {
        Bond b;
        if (!s.GetSint32(b.maturityMonth) || !s.GetSint32(b.maturityYear) || !s.GetSint64(b.principal) ||
            !s.GetSint64(b.totalCost) || !s.GetSint64(b.remainingCost) || !s.GetSint64(b.amountPaid) ||
            !s.GetSint64(b.monthlyPayment) || !s.GetSint64(b.balance))
            return false;
        bonds.push_back(b);
    }
    int64 tail[5];
    for (int64& v : tail)
        if (!s.GetSint64(v))
            return false;
    uint32 groupCount = 0;
    if (!s.GetUint32(groupCount) || groupCount > kMaxRecordGroups || !s.CheckCount(groupCount, 28))
        return false;
    std::map<uint32, BudgetGroup> groups;
    for (uint32 i = 0; i < groupCount; ++i) {
        BudgetGroup g;
        uint32 id = 0, members = 0;
        if (!s.GetUint32(id) || !s.GetUint32(g.nameId) || !s.GetKWStr(g.info.name) ||
            !s.GetSint64(g.info.totalExpenses) || !s.GetSint64(g.info.totalIncome) || !s.GetUint32(members) ||
            !s.CheckCount(members, 4))
            return false;
        for (uint32 m = 0; m < members; ++m) {
            uint32 department = 0;
            if (!s.GetUint32(department))
                return false;
            g.departments.insert(department);
        }
        g.info.groupId = id;
        cJNString name;
        if (VX9LoadString(name, kVX9BudgetStringGroup, g.nameId, nullptr))
            g.info.name = name;
        groups[id] = std::move(g);
    }
    if (s.GetError())
        return false;
    ReleaseDepartments();
    mDepartments = std::move(departments);
    for (auto& [id, department] : mDepartments)
        department->SetBudget(this);
    mFunds = funds;
    mTotalBorrowed = borrowed;
    mLastMonthTax = lastTax;
    for (uint32 t = 0; t < kVX9TaxTypeCount; ++t)
        mTaxes[t] = taxes[t];
    mYtdOrdinanceExpense = ytdOrdinanceExpense;
    mYtdOrdinanceIncome = ytdOrdinanceIncome;
    std::copy(std::begin(expenseByMonth), std::end(expenseByMonth), mOrdinanceExpenseByMonth);
    std::copy(std::begin(incomeByMonth), std::end(incomeByMonth), mOrdinanceIncomeByMonth);
    mYtdTax = ytdTax;
    std::copy(std::begin(other), std::end(other), mYtdOther);
    mBonds = std::move(bonds);
    mBondCount = uint32(mBonds.size());
    mYtdBondPayments = tail[0];
    mLastMonthIncome = tail[1];
    mYearlyIncome = tail[2];
    mLastMonthExpense = tail[3];
    mYearlyExpense = tail[4];
    mGroups = std::move(groups);
    mYtdIncome = mYtdExpenses = 0;
    mFixTaxType8 = version == 4 && mTaxes[8].rate == 0.0f;
    mLoaded = true;
    return true;
}

bool cVX9BudgetSimulator::sExchangeFunds(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry* registry) {
    cVX9BudgetSimulator* self = FromEntry(data, registry);
    if (!self)
        return false;
    if (set) {
        int64 funds = 0;
        if (!value.GetValSint64(funds))
            return false;
        self->SetTotalFunds(funds);
        return true;
    }
    return value.SetValSint64(self->GetTotalFunds());
}

bool cVX9BudgetSimulator::sDepositFunds(void* data, cIKWCommandParameterSet* in, cIKWCommandParameterSet*,
                                        cIVX9GameDataRegistry* registry) {
    cVX9BudgetSimulator* self = FromEntry(data, registry);
    int64 amount = 0;
    if (self && in && in->GetParameterCount() > 0 && in->GetParameter(0) && in->GetParameter(0)->GetValSint64(amount))
        self->DepositFunds(amount);
    return true;
}

void cVX9BudgetSimulator::PublishNode(bool on) {
    nJNSysServ::tGameDataRegistry registry;
    // Published once a registry: the registry itself says whether it holds the node already.
    if (!on || !registry || registry->GetEntryID(&sProcessFundsTag) != 0)
        return;
    cJNAutoRefCount<cJNUnknown> node(new cJNUnknown);
    const uint32 id = registry->AddChildEntry(node.get(), "budget", registry->GetRootNodeEntry(), 0, nullptr);
    if (id == 0)
        return;
    registry->AddChildEntry(&sProcessFundsTag, "total_funds", &sExchangeFunds, id, 0, nullptr);
    registry->AddChildEntry(&sProcessDepositTag, "deposit_funds", &sDepositFunds, id, 0, nullptr);
}

void cVX9BudgetSimulator::PublishNodeIn(cIVX9GameDataRegistry* registry, bool on) {
    if (!registry || on == mNodePublished)
        return;
    auto* self = static_cast<cIVX9BudgetSimulator*>(this);
    if (on) {
        const uint32 node = registry->AddChildEntry(self, "budget", registry->GetRootNodeEntry(), 0, this);
        if (node == 0)
            return;
        registry->AddChildEntry(&mFunds, "total_funds", &sExchangeFunds, node, 0, this);
        registry->AddChildEntry(&mScriptDepositTag, "deposit_funds", &sDepositFunds, node, 0, this);
        mNodePublished = true;
        mNodeRegistry = registry;
    } else {
        registry->RemoveChildEntry(&mScriptDepositTag);
        registry->RemoveChildEntry(&mFunds);
        registry->RemoveChildEntry(self);
        mNodePublished = false;
        mNodeRegistry = nullptr;
    }
}
