#include "sim/ordinance/vx9_ordinance_simulator.h"

#include <cctype>
#include <string>
#include <vector>

#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "sim/sim_exemplars.h"
#include "sim/sim_money.h"
#include "sim/sim_post.h"
#include "util/data/kw_variant.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kOrdinanceSimulatorClassId = 0xA990C08E;
constexpr uint32 kOrdinanceMsgMonth = 0x66956816;
constexpr uint32 kOrdinanceMsgBegin = 0x66956810;
// Ordinances a record may hold: beyond these it is not an ordinance record.
constexpr uint32 kMaxRecordOrdinances = 4096;

std::string LowerName(const cIKWString& name) {
    std::string out(name.Data(), name.Strlen());
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const cIKWVariant* EffectValue(const cIVX9Ordinance* ordinance, uint32 property) {
    if (!ordinance->IsOn())
        return nullptr;
    cIVXPropertyHolder* holder = ordinance->GetMiscProperties();
    if (!holder || !holder->HasProperty(property))
        return nullptr;
    cIVXProperty* p = holder->GetProperty(property);
    return p ? p->GetPropertyValue() : nullptr;
}

} // namespace

cIKWUnknown* KWCOM_CreatecVX9OrdinanceSimulator() {
    return static_cast<cIVX9OrdinanceSimulator*>(new cVX9OrdinanceSimulator);
}

bool cVX9OrdinanceSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9OrdinanceSimulatorIID || iid == kOrdinanceSimulatorClassId)
        *out = static_cast<cIVX9OrdinanceSimulator*>(this);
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

uint32 cVX9OrdinanceSimulator::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9OrdinanceSimulator::GetKWCLSID() const { return kOrdinanceSimulatorClassId; }

cIVX9Ordinance* cVX9OrdinanceSimulator::Find(uint32 id) const {
    auto found = mOrdinances.find(id);
    return found != mOrdinances.end() ? found->second.get() : nullptr;
}

void cVX9OrdinanceSimulator::Post(uint32 type, uint32 id, bool state) {
    sVX9SimPost post;
    post.type = type;
    post.object = static_cast<cIVX9OrdinanceSimulator*>(this);
    post.data2 = id;
    post.data3 = state ? 1 : 0;
    VX9SimPost(post);
}

bool cVX9OrdinanceSimulator::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (QP::spSimulator && !mOnClock) {
        QP::spSimulator->AddAgent(static_cast<cIKWMessageTarget2*>(this), kVX9IntervalMonth,
                                  cJNString("cVX9OrdinanceSimulator"), kVX9AgentWhenEstablished);
        mOnClock = true;
    }
    if (!mLoaded) {
        mMonthlyExpense = mMonthlyIncome = mPending = 0;
        LoadStandardOrdinances();
    }
    mLoaded = false;
    return true;
}

bool cVX9OrdinanceSimulator::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (QP::spSimulator && mOnClock)
        QP::spSimulator->RemoveAgent(static_cast<cIKWMessageTarget2*>(this));
    mOnClock = false;
    return true;
}

void cVX9OrdinanceSimulator::LoadStandardOrdinances() {
    cIKWCOM* com = KWCOM();
    if (!com)
        return;
    VX9ForEachExemplarOfKind(kVX9OrdinanceExemplarKind, [&](const cKWPersistResourceKey& key, const cIVXPropertyHolder*) {
        void* made = nullptr;
        if (!com->GetClassObject(key.mInstance, kIVX9OrdinanceClassIID, &made) || !made)
            return;
        // The class object comes with one reference, which `maker` takes over.
        cJNAutoRefCount<cIVX9OrdinanceClass> maker;
        *maker.AsPPTypeParam() = static_cast<cIVX9OrdinanceClass*>(made);
        cJNAutoRefCount<cIVX9Ordinance> ordinance;
        if (!maker->QueryInterface(kIVX9OrdinanceIID, ordinance.AsPPVoidParam()) || !ordinance)
            return;
        maker->SetKey(key);
        ordinance->Init();
        mOrdinances.emplace(ordinance->GetID(), ordinance);
    });
}

bool cVX9OrdinanceSimulator::SetOrdinanceOn(uint32 id, bool on) {
    cIVX9Ordinance* o = Find(id);
    if (!o)
        return false;
    if (on && !o->IsAvailable()) {
        // Enacted while unavailable: its fee is booked now and only now.
        if (mEnactedWhileUnavailable.count(id))
            return true;
        mEnactedWhileUnavailable.insert(id);
        o->SetOn(true);
        mPending = VX9AddMoney(mPending, o->GetEnactmentIncome());
        Post(kVX9MsgOrdinanceSwitched, id, o->IsOn());
        return true;
    }
    if (!on && mEnactedWhileUnavailable.erase(id)) {
        o->SetOn(false);
        mPending = VX9AddMoney(mPending, o->GetRetracmentIncome());
        Post(kVX9MsgOrdinanceSwitched, id, o->IsOn());
        return true;
    }
    if (on == o->IsOn())
        return true;
    o->SetOn(on);
    mPending = VX9AddMoney(mPending, on ? o->GetEnactmentIncome() : o->GetRetracmentIncome());
    Post(kVX9MsgOrdinanceSwitched, id, o->IsOn());
    return true;
}

bool cVX9OrdinanceSimulator::SetOrdinanceAvailable(uint32 id, bool available) {
    cIVX9Ordinance* o = Find(id);
    if (!o)
        return false;
    if (available == o->IsAvailable())
        return true;
    if (!available && o->IsOn())
        SetOrdinanceOn(id, false);
    o->SetAvailable(available);
    Post(kVX9MsgOrdinanceAvailabilityChanged, id, o->IsAvailable());
    if (available && o->IsOn()) {
        // Enacted while it was unavailable, and paid for then: now in force, announced once more.
        mEnactedWhileUnavailable.erase(id);
        Post(kVX9MsgOrdinanceSwitched, id, true);
    }
    return true;
}

bool cVX9OrdinanceSimulator::AddOrdinance(cIVX9Ordinance* ordinance) {
    if (!ordinance)
        return false;
    cJNAutoRefCount<cIVX9Ordinance> keep(ordinance);
    RemoveOrdinance(ordinance);
    const uint32 id = ordinance->GetID();
    mOrdinances[id] = ordinance;
    if (ordinance->IsAvailable()) {
        const bool wasOn = ordinance->IsOn();
        ordinance->SetOn(false);
        ordinance->SetAvailable(false);
        SetOrdinanceAvailable(id, true);
        if (wasOn)
            SetOrdinanceOn(id, true);
    } else if (ordinance->CheckConditions()) {
        SetOrdinanceAvailable(id, true);
    }
    return true;
}

bool cVX9OrdinanceSimulator::RemoveOrdinance(cIVX9Ordinance* ordinance) {
    if (!ordinance)
        return false;
    const uint32 id = ordinance->GetID();
    cIVX9Ordinance* filed = Find(id);
    if (!filed)
        return false;
    if (filed->IsOn() || mEnactedWhileUnavailable.count(id))
        SetOrdinanceOn(id, false);
    if (filed->IsAvailable())
        SetOrdinanceAvailable(id, false);
    mOrdinances.erase(id);
    return true;
}

bool cVX9OrdinanceSimulator::IsOrdinanceAvailable(uint32 id) const {
    const cIVX9Ordinance* o = Find(id);
    return o && o->IsAvailable();
}

bool cVX9OrdinanceSimulator::IsOrdinanceOn(uint32 id) const {
    const cIVX9Ordinance* o = Find(id);
    return o && o->IsOn();
}

bool cVX9OrdinanceSimulator::IsOrdinanceAvailableButOff(uint32 id) const {
    const cIVX9Ordinance* o = Find(id);
    return o && o->IsAvailable() && !o->IsOn();
}

bool cVX9OrdinanceSimulator::IsOrdinanceEnabled(uint32 id) const {
    const cIVX9Ordinance* o = Find(id);
    return o && o->IsEnabled();
}

bool cVX9OrdinanceSimulator::SetOrdinanceEnabled(uint32 id, bool enabled) {
    cIVX9Ordinance* o = Find(id);
    return o && o->SetEnabled(enabled);
}

template <typename Pick> uint32 cVX9OrdinanceSimulator::Ids(uint32* ids, uint32& count, Pick pick) const {
    uint32 total = 0, written = 0;
    for (const auto& [id, o] : mOrdinances) {
        if (!pick(o.get()))
            continue;
        ++total;
        if (ids && written < count)
            ids[written++] = id;
    }
    count = written;
    return total;
}

uint32 cVX9OrdinanceSimulator::GetOrdinanceAvailableCount() const {
    uint32 none = 0;
    return Ids(nullptr, none, [](const cIVX9Ordinance* o) { return o->IsAvailable(); });
}

uint32 cVX9OrdinanceSimulator::GetOrdinanceAvailableArray(uint32* ids, uint32& count) const {
    return Ids(ids, count, [](const cIVX9Ordinance* o) { return o->IsAvailable(); });
}

uint32 cVX9OrdinanceSimulator::GetOrdinanceOnCount() const {
    uint32 none = 0;
    return Ids(nullptr, none, [](const cIVX9Ordinance* o) { return o->IsOn(); });
}

uint32 cVX9OrdinanceSimulator::GetOrdinanceOnArray(uint32* ids, uint32& count) const {
    return Ids(ids, count, [](const cIVX9Ordinance* o) { return o->IsOn(); });
}

uint32 cVX9OrdinanceSimulator::GetOrdinanceIDArray(uint32* ids, uint32& count) const {
    return Ids(ids, count, [](const cIVX9Ordinance*) { return true; });
}

cIVX9Ordinance* cVX9OrdinanceSimulator::GetOrdinanceByID(uint32 id) const { return Find(id); }

cIVX9Ordinance* cVX9OrdinanceSimulator::GetOrdinanceByName(const cIKWString& name) const {
    const std::string wanted = LowerName(name);
    for (const auto& [id, o] : mOrdinances) {
        cJNString own;
        o->GetName(own);
        if (LowerName(own) == wanted)
            return o.get();
    }
    return nullptr;
}

uint32 cVX9OrdinanceSimulator::GetOrdinanceIDByName(const cIKWString& name) const {
    const cIVX9Ordinance* o = GetOrdinanceByName(name);
    return o ? o->GetID() : 0;
}

int32 cVX9OrdinanceSimulator::GetCumulativeOffset(uint32 property, uint32 index) const {
    uint32 sum = 0;
    for (const auto& [id, o] : mOrdinances) {
        const cIKWVariant* v = EffectValue(o.get(), property);
        if (!v)
            continue;
        const uint16 type = v->GetType();
        if (type == tagJNVariant::Sint32 || type == tagJNVariant::Uint32) {
            sum += type == tagJNVariant::Sint32 ? uint32(v->GetValSint32()) : v->GetValUint32();
        } else if (type == (tagJNVariant::Array | tagJNVariant::Sint32) ||
                   type == (tagJNVariant::Array | tagJNVariant::Uint32)) {
            std::vector<uint32> values;
            if (cVXPropertyHelp::GetPropertyValue(o->GetMiscProperties(), property, values) && index < values.size())
                sum += values[index];
        }
    }
    return int32(sum);
}

float cVX9OrdinanceSimulator::GetCumulativeFactor(uint32 property, uint32 index) const {
    float product = 1.0f;
    for (const auto& [id, o] : mOrdinances) {
        const cIKWVariant* v = EffectValue(o.get(), property);
        if (!v)
            continue;
        const uint16 type = v->GetType();
        if (type == tagJNVariant::Float32) {
            product *= v->GetValFloat32();
        } else if (type == (tagJNVariant::Array | tagJNVariant::Float32)) {
            std::vector<float> values;
            if (cVXPropertyHelp::GetPropertyValue(o->GetMiscProperties(), property, values) && index < values.size())
                product *= values[index];
        }
    }
    return product;
}

void cVX9OrdinanceSimulator::DoMonthlyPass() {
    mMonthlyExpense = mMonthlyIncome = 0;
    if (mPending > 0)
        mMonthlyIncome = mPending;
    else
        mMonthlyExpense = VX9SubMoney(0, mPending);
    mPending = 0;
    std::vector<uint32> ids;
    for (const auto& [id, o] : mOrdinances)
        ids.push_back(id);
    for (uint32 id : ids) {
        cJNAutoRefCount<cIVX9Ordinance> o(Find(id));
        if (!o)
            continue;
        if (o->IsOn() && o->Simulate()) {
            const int64 a = o->GetMonthlyAdjustedIncome();
            if (a > 0)
                mMonthlyIncome = VX9AddMoney(mMonthlyIncome, a);
            else
                mMonthlyExpense = VX9SubMoney(mMonthlyExpense, a);
        }
        if (o->IsAvailable() && !o->CheckConditions())
            SetOrdinanceAvailable(id, false);
        else if (!o->IsAvailable() && o->CheckConditions())
            SetOrdinanceAvailable(id, true);
    }
    sVX9SimPost post;
    post.type = kVX9MsgOrdinanceMonthDone;
    post.object = static_cast<cIVX9OrdinanceSimulator*>(this);
    VX9SimPost(post);
}

bool cVX9OrdinanceSimulator::DoMessage(cIKWMessage2* message) {
    if (message && message->GetType() == kOrdinanceMsgMonth)
        DoMonthlyPass();
    else if (message && message->GetType() == kOrdinanceMsgBegin) {
        // Not delivered by the clock (the simulator takes months only); kept for a caller that asks.
    }
    return true;
}

bool cVX9OrdinanceSimulator::Write(cIKWOStream& s) const {
    s.SetUint16(kVX9OrdinanceRecordVersion);
    s.SetSint64(mMonthlyExpense);
    s.SetSint64(mMonthlyIncome);
    s.SetUint32(uint32(mOrdinances.size()));
    for (const auto& [id, o] : mOrdinances)
        VX9WriteKWSerializable(s, o.get());
    s.SetSint64(mPending);
    return !s.GetError();
}

bool cVX9OrdinanceSimulator::Read(cIKWIStream& s) {
    uint16 version = 0;
    if (!s.GetUint16(version) || version != kVX9OrdinanceRecordVersion)
        return false;
    int64 expense = 0, income = 0, pending = 0;
    uint32 count = 0;
    if (!s.GetSint64(expense) || !s.GetSint64(income) || !s.GetUint32(count) || count > kMaxRecordOrdinances ||
        !s.CheckCount(count, 4))
        return false;
    std::map<uint32, cJNAutoRefCount<cIVX9Ordinance>> ordinances;
    for (uint32 i = 0; i < count; ++i) {
        cJNAutoRefCount<cIKWSerializable> object;
        if (!VX9ReadKWSerializable(s, kIKWSerializableIID, object.AsPPVoidParam(), false))
            return false;
        cJNAutoRefCount<cIVX9Ordinance> ordinance;
        if (object && object->QueryInterface(kIVX9OrdinanceIID, ordinance.AsPPVoidParam()) && ordinance)
            ordinances[object->GetKWCLSID()] = ordinance;
    }
    if (!s.GetSint64(pending) || s.GetError())
        return false;
    mMonthlyExpense = expense;
    mMonthlyIncome = income;
    mPending = pending;
    mOrdinances = std::move(ordinances);
    mEnactedWhileUnavailable.clear();
    mLoaded = true;
    return true;
}
