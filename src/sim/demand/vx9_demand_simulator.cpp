#include "sim/demand/vx9_demand_simulator.h"

#include <cmath>

#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/demand/vx9_demand.h"
#include "sim/sim_exemplars.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kDemandSimulatorClassId = 0x2990BFF2;
constexpr uint32 kDemandMsgBegin = 0x66956810;
constexpr uint32 kDemandMsgDay = 0x66956814;
constexpr uint32 kDemandMsgMonth = 0x66956816;
constexpr uint32 kDemandMsgIdle = 0x6695681A;
constexpr uint32 kDemandMsgCitySaving = 0x26C63343;
constexpr uint32 kDemandMsgReadTunables = 0xCA1B151C;
constexpr uint32 kDemandTuningGroup = 0xE7E2C2DB;
// Channels a record may hold: beyond these it is not a demand record.
constexpr uint32 kMaxRecordChannels = 65536;

constexpr uint32 kPropertyInterface = 0x11;
constexpr uint32 kPropertyDemandId = 0x21;
constexpr uint32 kPropertySupply = 0x47BB3F20;
constexpr uint32 kPropertyDemand = 0x47BB3F21;
constexpr uint32 kPropertyMinimum = 0x47BB3F10;
constexpr uint32 kPropertyMaximum = 0x47BB3F11;
constexpr uint32 kPropertyRegionUse = 0x47BB3F60;

constexpr uint32 kEffectSupply = 0x27812840;
constexpr uint32 kEffectDemand = 0x27812841;
constexpr uint32 kEffectSupplyExact = 0x27812842;
constexpr uint32 kEffectDemandExact = 0x27812843;

constexpr uint32 kRegionHistory[12][2] = {
    {0x21010, 0x2A67A399}, {0x21020, 0xAA67A3A0}, {0x21030, 0x8A67A3A4}, {0x23110, 0x0A67A3A9},
    {0x23120, 0xAA67A3AD}, {0x23130, 0xCA67A3B2}, {0x23320, 0xAA67A3B7}, {0x23330, 0x2A67A3BC},
    {0x24100, 0xEA67A3BF}, {0x24200, 0x0A67A3C4}, {0x24300, 0xEA67A3C8}, {0x24400, 0x8A67A3CC},
};

std::map<uint32, std::vector<cVX9DemandSimulator::AgentEffect>>& AgentEffects() {
    static std::map<uint32, std::vector<cVX9DemandSimulator::AgentEffect>> effects;
    return effects;
}

std::string DemandHex(uint32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

} // namespace

const std::vector<uint32>& VX9FixedDemandIds() {
    static const std::vector<uint32> ids = [] {
        std::vector<uint32> out;
        const uint32 developers[] = {0x1010, 0x1020, 0x1030, 0x3110, 0x3120, 0x3130,
                                     0x3320, 0x3330, 0x4100, 0x4200, 0x4300, 0x4400};
        for (uint32 d : developers) {
            out.push_back(d);
            out.push_back(d + 1);
            out.push_back(d + kVX9DemandRegionScope);
        }
        for (uint32 wealth = 1; wealth <= 3; ++wealth)
            for (uint32 band = 1; band <= 4; ++band)
                out.push_back(0x2100 + 16 * wealth + band);
        for (uint32 id : {0x2010u, 0x2020u, 0x2030u, 0x1001u, 0x3001u, 0x4001u, 0x2000u, 0x2100u, 0x1000u,
                          0x3000u, 0x3800u, 0x4800u, 0x4900u, 0x12010u, 0x12020u, 0x12030u})
            out.push_back(id);
        return out;
    }();
    return ids;
}

cIKWUnknown* KWCOM_CreatecVX9DemandSimulator() {
    return static_cast<cIVX9DemandSimulator*>(new cVX9DemandSimulator);
}

cVX9DemandSimulator::~cVX9DemandSimulator() { ReleaseChannels(); }

bool cVX9DemandSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9DemandSimulatorIID || iid == kDemandSimulatorClassId)
        *out = static_cast<cIVX9DemandSimulator*>(this);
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

uint32 cVX9DemandSimulator::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9DemandSimulator::GetKWCLSID() const { return kDemandSimulatorClassId; }

void cVX9DemandSimulator::Problem(std::string text) {
    MacDebug::MessageToConsole("cVX9DemandSimulator: %s", text.c_str());
    mProblems.push_back(std::move(text));
}

void cVX9DemandSimulator::ReleaseChannels() {
    auto channels = std::move(mChannels);
    mChannels.clear();
    for (auto& [id, channel] : channels)
        channel->Shutdown();
}

bool cVX9DemandSimulator::AddDemandToSimulator(cIVX9Demand* channel) {
    if (!channel)
        return true;
    auto found = mChannels.find(channel->GetId());
    if (found != mChannels.end()) {
        if (found->second.get() == channel)
            return true;
        found->second->Shutdown();
        found->second = channel;
    } else {
        mChannels.emplace(channel->GetId(), channel);
    }
    return true;
}

cIVX9Demand* cVX9DemandSimulator::GetDemand(uint32 id, uint32 offset) {
    if (!mInitialised)
        Init();
    auto found = mChannels.find(id + offset);
    return found != mChannels.end() ? found->second.get() : nullptr;
}

void cVX9DemandSimulator::CreateDemandFromExemplar(uint32 instance, const cIVXPropertyHolder* exemplar) {
    uint32 iid = kIVX9DemandIID, id = instance;
    cVXPropertyHelp::GetPropertyValue(exemplar, kPropertyInterface, iid);
    cVXPropertyHelp::GetPropertyValue(exemplar, kPropertyDemandId, id);
    cIVX9Demand* channel = nullptr;
    bool preset = false;
    auto found = mChannels.find(id);
    if (found != mChannels.end()) {
        channel = found->second.get();
        channel->Init();
        preset = mLoaded;
    } else {
        cJNAutoRefCount<cVX9Demand> made(new cVX9Demand);
        made->Init();
        made->SetId(id);
        cJNAutoRefCount<cIVX9Demand> face;
        if (!made->QueryInterface(iid, face.AsPPVoidParam()) || !face) {
            Problem("the demand exemplar " + DemandHex(instance) + " asks for a face (" + DemandHex(iid) +
                    ") a channel does not have; it makes no channel");
            return;
        }
        AddDemandToSimulator(made.get());
        channel = made.get();
    }
    int32 value = 0;
    if (!preset) {
        if (cVXPropertyHelp::GetPropertyValue(exemplar, kPropertySupply, value))
            channel->SetSupplyValue(float(value));
        if (cVXPropertyHelp::GetPropertyValue(exemplar, kPropertyDemand, value))
            channel->SetDemandValue(float(value));
    }
    if (cVXPropertyHelp::GetPropertyValue(exemplar, kPropertyMinimum, value))
        channel->SetActiveDemandMin(float(value));
    if (cVXPropertyHelp::GetPropertyValue(exemplar, kPropertyMaximum, value))
        channel->SetActiveDemandMax(float(value));
    for (uint32 kind : {kVX9DemandLinkSupplyFeed, kVX9DemandLinkDemandFromSupply, kVX9DemandLinkDemandFromDemand}) {
        std::vector<uint32> pairs;
        if (!cVXPropertyHelp::GetPropertyValue(exemplar, kind, pairs))
            continue;
        if (pairs.size() % 2 != 0)
            Problem("the demand exemplar " + DemandHex(instance) + " lists an odd number of values in " + DemandHex(kind) +
                    "; the last is left out");
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            mLinks.emplace(id, EconomyLink{mNextLinkId++, id, pairs[i], kind, float(pairs[i + 1]) * 0.01f});
    }
    for (uint32 kind : {kVX9DemandLinkCap, kVX9DemandLinkSum}) {
        std::vector<uint32> list;
        if (cVXPropertyHelp::GetPropertyValue(exemplar, kind, list))
            for (uint32 other : list)
                mLinks.emplace(id, EconomyLink{mNextLinkId++, id, other, kind, 1.0f});
    }
    uint8 use = 0;
    cVXPropertyHelp::GetPropertyValue(exemplar, kPropertyRegionUse, use);
    channel->SetRegionUse(use <= 2 ? cIVX9Demand::RegionUse(use) : cIVX9Demand::kRegionUseNone);
}

uint32 cVX9DemandSimulator::DoDemandIndexLinks() {
    uint32 passes = 0;
    bool changed = true;
    while (changed && passes < kVX9DemandMaxPasses) {
        changed = false;
        ++passes;
        for (auto& [id, x] : mChannels) {
            float sumSupply = 0, sumDemand = 0;
            bool isSum = false;
            const auto range = mLinks.equal_range(id);
            for (auto it = range.first; it != range.second; ++it) {
                const EconomyLink& link = it->second;
                auto target = mChannels.find(link.other);
                if (target == mChannels.end())
                    continue;
                cIVX9Demand* y = target->second.get();
                switch (link.kind) {
                case kVX9DemandLinkSupplyFeed: {
                    const float v = x->QueryNewSupply() * link.factor;
                    if (std::fabs(v) > 0.01f) {
                        y->AddToSupplyValue(v);
                        changed = true;
                    }
                    break;
                }
                case kVX9DemandLinkDemandFromSupply: {
                    const float v = x->QueryNewSupply() * link.factor;
                    if (std::fabs(v) > 0.01f) {
                        y->AddToDemandValue(v);
                        changed = true;
                    }
                    break;
                }
                case kVX9DemandLinkDemandFromDemand: {
                    const float v = x->QueryNewDemand() * link.factor;
                    if (std::fabs(v) > 0.01f) {
                        y->AddToDemandValue(v);
                        changed = true;
                    }
                    break;
                }
                case kVX9DemandLinkCap: {
                    const float s = std::max(x->QuerySupplyValue(), 0.01f);
                    const float d = std::max(x->QueryDemandValue(), 0.0f);
                    y->SetDemandCap(d < s ? d / s : 1.0f);
                    break;
                }
                case kVX9DemandLinkSum:
                    sumSupply += y->QuerySupplyValue();
                    sumDemand += y->QueryDemandValue();
                    isSum = true;
                    break;
                default:
                    break;
                }
            }
            x->EndOfCycle();
            if (isSum) {
                const float ds = sumSupply - x->QuerySupplyValue();
                const float dd = sumDemand - x->QueryDemandValue();
                if (std::fabs(ds) > 0.01f) {
                    x->AddToSupplyValue(ds);
                    changed = true;
                }
                if (std::fabs(dd) > 0.01f) {
                    x->AddToDemandValue(dd);
                    changed = true;
                }
            }
        }
    }
    mSettled = !changed;
    if (changed)
        MacDebug::MessageToConsole("cVX9DemandSimulator: the demand links do not settle after %u passes (a cycle "
                                   "of links whose factors reach 1); what is left waits for the next pass",
                                   passes);
    return passes;
}

void cVX9DemandSimulator::ClearAgentEffectMap() { AgentEffects().clear(); }

void cVX9DemandSimulator::AddToAgentEffectMap(uint32 buildingType, const cIVXPropertyHolder* exemplar,
                                              const cVX9DemandSimulator& channels) {
    std::vector<AgentEffect> effects;
    for (const bool supply : {false, true}) {
        std::vector<uint32> pairs;
        std::vector<float> exact;
        cVXPropertyHelp::GetPropertyValue(exemplar, supply ? kEffectSupply : kEffectDemand, pairs);
        const bool hasExact =
            cVXPropertyHelp::GetPropertyValue(exemplar, supply ? kEffectSupplyExact : kEffectDemandExact, exact);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (channels.mChannels.count(pairs[i]) == 0)
                continue;
            const size_t k = i / 2;
            const float amount = hasExact && k < exact.size() ? exact[k] : float(pairs[i + 1]);
            effects.push_back(supply ? AgentEffect{pairs[i], amount, 0.0f} : AgentEffect{pairs[i], 0.0f, amount});
        }
    }
    if (!effects.empty())
        AgentEffects()[buildingType] = std::move(effects);
}

void cVX9DemandSimulator::AddAgentEffect(uint32 buildingType, bool add, float percent) {
    auto found = AgentEffects().find(buildingType);
    if (found == AgentEffects().end())
        return;
    const float sign = add ? 1.0f : -1.0f;
    for (const AgentEffect& e : found->second) {
        auto channel = mChannels.find(e.demandId);
        if (channel == mChannels.end())
            continue;
        if (e.supply != 0)
            channel->second->AddToSupplyValue(sign * e.supply * percent);
        if (e.demand != 0)
            channel->second->AddToDemandValue(sign * e.demand * percent);
    }
}

void cVX9DemandSimulator::UpdateOccupantEffects(uint32 buildingType, const VX9Percentage& before,
                                                const VX9Percentage& after) {
    if (before.value == after.value)
        return;
    AddAgentEffect(buildingType, false, before.value);
    AddAgentEffect(buildingType, true, after.value);
}

void cVX9DemandSimulator::HabitationChanged(uint32 before, uint32 after, uint32 buildingType, bool ignored) {
    const bool wasOccupied = before == 2 || before == 3;
    const bool isOccupied = after == 2 || after == 3;
    if (wasOccupied == isOccupied || buildingType == 0 || ignored)
        return;
    AddAgentEffect(buildingType, isOccupied, 1.0f);
}

void cVX9DemandSimulator::ReadSimulatorTunableValues() {
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key{kExemplarTypeID, kDemandTuningGroup, kVX9DemandTuningInstance};
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    Tunables& t = mTunables;
    const std::string name = "the demand tuning exemplar " + DemandHex(kVX9DemandTuningInstance);
    std::vector<float> curve;
    t.hasNeutralTaxCurve = cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38B5, curve) && curve.size() >= 2 &&
                           t.neutralTaxCurve.SetResponseCurveData(curve.data(), uint32(curve.size()));
    if (!t.hasNeutralTaxCurve)
        Problem(name + " has no neutral tax curve (0x4A1F38B5); the neutral tax rate is not worked out");
    curve.clear();
    t.hasTaxModifierCurve = cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38B6, curve) && curve.size() >= 2 &&
                            t.taxModifierCurve.SetResponseCurveData(curve.data(), uint32(curve.size()));
    if (!t.hasTaxModifierCurve)
        Problem(name + " has no tax modifier curve (0x4A1F38B6); tax modifiers are left as they are");
    cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38B7, t.taxWindowDays);
    std::vector<float> weights;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38C5, weights)) {
        if (weights.size() >= 13)
            t.connectionWeights.assign(weights.begin(), weights.begin() + 13);
        else
            Problem(name + " gives " + std::to_string(weights.size()) +
                    " connection weights (0x4A1F38C5), not 13; the weights are left as they were");
    }
    cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38C6, t.airportToOffice);
    cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38C7, t.seaportToIndustry);
    cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38C8, t.trafficToIndustry);
    cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38C9, t.airportToIndustry);
    cVXPropertyHelp::GetPropertyValue(h, 0x4A1F38CA, t.seaportToOffice);
    std::vector<uint32> salaries;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x8A63F2A1, salaries)) {
        if (salaries.size() >= 12)
            t.salaries.assign(salaries.begin(), salaries.begin() + 12);
        else
            Problem(name + " gives " + std::to_string(salaries.size()) +
                    " salaries (0x8A63F2A1), not 12; the salaries are left as they were");
    }
}

void cVX9DemandSimulator::Subscribe(bool on) {
    if (on == mSubscribed)
        return;
    mSubscribed = on;
    auto* self = static_cast<cIKWMessageTarget2*>(this);
    if (QP::spSimulator) {
        const cJNString name("cVX9DemandSimulator");
        if (on) {
            // The start of the simulation is not taken from the clock (a start agent holds the date
            // for a tick): Init starts the channels itself.
            for (int32 interval : {kVX9IntervalDay, kVX9IntervalMonth, kVX9IntervalIdle})
                QP::spSimulator->AddAgent(self, interval, name, kVX9AgentWhenEstablished);
        } else {
            QP::spSimulator->RemoveAgent(self);
        }
    }
    if (QP::spMS2)
        for (uint32 type : {kDemandMsgCitySaving, kDemandMsgReadTunables}) {
            if (on)
                QP::spMS2->AddNotification(self, type);
            else
                QP::spMS2->RemoveNotification(self, type);
        }
}

bool cVX9DemandSimulator::Init() {
    if (mInitialised)
        return true;
    mProblems.clear();
    VX9ForEachExemplarOfKind(kVX9DemandExemplarKind,
                             [this](const cKWPersistResourceKey& key, const cIVXPropertyHolder* exemplar) {
                                 CreateDemandFromExemplar(key.mInstance, exemplar);
                             });
    if (mChannels.empty() && QP::spRM)
        Problem("the game data holds no demand exemplar; there is no demand");
    else if (!mChannels.empty()) {
        std::string missing;
        for (uint32 id : VX9FixedDemandIds())
            if (mChannels.count(id) == 0)
                missing += (missing.empty() ? "" : ", ") + DemandHex(id);
        if (!missing.empty())
            Problem("no demand exemplar makes the channels " + missing + "; what reads them finds nothing");
    }
    for (const auto& [owner, link] : mLinks)
        if (mChannels.count(link.other) == 0)
            Problem("the demand exemplar " + DemandHex(owner) + " links to " + DemandHex(link.other) +
                    ", which is no channel; the link is passed over");
    mCycleState = mLoaded ? 0 : 3;
    if (!mLoaded) {
        mOfficeEconomyOffset = mIndustrialEconomyOffset = mOfficeConnection = mIndustrialConnection = 0;
        mCensusApplied.clear();
    }
    ReadSimulatorTunableValues();
    if (QP::spHistoryWarehouse)
        for (const auto& entry : kRegionHistory)
            QP::spHistoryWarehouse->SetHistoryDataQueueLength(entry[1], 1);
    Subscribe(true);
    mInitialised = true;
    DoDemandIndexLinks();
    for (auto& [id, channel] : mChannels)
        channel->SimulationBegin();
    return true;
}

bool cVX9DemandSimulator::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    Subscribe(false);
    ReleaseChannels();
    mCensusApplied.clear();
    return true;
}

void cVX9DemandSimulator::DailyStep() {
    DoDemandIndexLinks();
    if (!QP::spHistoryWarehouse)
        return;
    for (const auto& entry : kRegionHistory) {
        auto channel = mChannels.find(entry[0]);
        if (channel == mChannels.end())
            continue;
        const float active = channel->second->QueryActiveDemandValue();
        const double bounded = std::isfinite(active) ? std::clamp(double(active), -2.0e9, 2.0e9) : 0.0;
        QP::spHistoryWarehouse->RecordHistoryData(entry[1], int32(bounded));
    }
}

bool cVX9DemandSimulator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    switch (message->GetType()) {
    case kDemandMsgBegin:
        for (auto& [id, channel] : mChannels)
            channel->SimulationBegin();
        break;
    case kDemandMsgDay:
        DailyStep();
        break;
    case kDemandMsgMonth:
        if (mCycleState == 3)
            mCycleState = 0;
        break;
    case kDemandMsgCitySaving:
        DoDemandIndexLinks();
        DoDemandIndexLinks();
        break;
    case kDemandMsgReadTunables:
        ReadSimulatorTunableValues();
        break;
    case kDemandMsgIdle:
    default:
        break;
    }
    return true;
}

bool cVX9DemandSimulator::Write(cIKWOStream& s) const {
    s.SetUint16(kVX9DemandSimulatorRecordVersion);
    for (float v : {mOfficeEconomyOffset, mIndustrialEconomyOffset, mOfficeConnection, mIndustrialConnection})
        s.SetFloat32(v);
    s.SetUint32(uint32(mChannels.size()));
    for (const auto& [id, channel] : mChannels) {
        s.SetUint32(id);
        VX9WriteKWSerializable(s, channel.get());
    }
    s.SetUint32(uint32(mCensusApplied.size()));
    for (const auto& [id, value] : mCensusApplied) {
        s.SetUint32(id);
        s.SetFloat32(value);
    }
    return !s.GetError();
}

bool cVX9DemandSimulator::Read(cIKWIStream& s) {
    if (s.GetError())
        return false;
    uint16 version = 0;
    if (!s.GetUint16(version) || version > kVX9DemandSimulatorRecordVersion)
        return false;
    if (version < 2 && !s.Skip(16))
        return false;
    float floats[4];
    for (float& f : floats)
        if (!s.GetFloat32(f))
            return false;
    uint32 count = 0;
    if (!s.GetUint32(count) || count > kMaxRecordChannels || !s.CheckCount(count, 8))
        return false;
    std::map<uint32, cJNAutoRefCount<cIVX9Demand>> channels;
    for (uint32 i = 0; i < count; ++i) {
        uint32 id = 0;
        cJNAutoRefCount<cIVX9Demand> channel;
        if (!s.GetUint32(id) || !VX9ReadKWSerializable(s, kIVX9DemandIID, channel.AsPPVoidParam(), false))
            return false;
        // Filed under the id the record gives: the channel's own record may be read only later.
        if (channel)
            channels[id] = channel.get();
    }
    uint32 censusCount = 0;
    if (!s.GetUint32(censusCount) || !s.CheckCount(censusCount, 8))
        return false;
    std::map<uint32, float> census;
    for (uint32 i = 0; i < censusCount; ++i) {
        uint32 id = 0;
        float value = 0;
        if (!s.GetUint32(id) || !s.GetFloat32(value))
            return false;
        census[id] = value;
    }
    if (s.GetError())
        return false;
    ReleaseChannels();
    mChannels = std::move(channels);
    mCensusApplied = std::move(census);
    mOfficeEconomyOffset = floats[0];
    mIndustrialEconomyOffset = floats[1];
    mOfficeConnection = floats[2];
    mIndustrialConnection = floats[3];
    mLoaded = true;
    return true;
}
