#include "develop/lot_developer/vx9_lot_developer.h"

#include <algorithm>

#include "city/grid/city_cell_extent.h"
#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/lots/vx9_lot.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/construction/construction_lot_state.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kLotTuningDeclineDelay = 0x47E2C400;
constexpr uint32 kLotTuningThresholds = 0x47E2C401;
constexpr uint32 kLotTuningFlatness = 0xE900EA24;
constexpr uint32 kLotTuningFoundationSlope = 0xE900EA25;
constexpr uint32 kLotTuningLotFoundation = 0xE900EA26;
constexpr uint32 kLotTuningBuildingFoundation = 0x6916516B;
constexpr uint32 kLotTuningLevelSteep = 0xE900EA27;
constexpr uint32 kLotTuningLevelInteriors = 0xE900EA28;
constexpr uint32 kLotTuningInteriorTolerance = 0xE900EA29;
constexpr uint32 kLotTuningLevellingSlope = 0xE900EA2A;
constexpr uint32 kLotTuningNightTimer = 0xE900EA2B;
constexpr uint32 kLotTuningNightBatch = 0xE900EA2C;

constexpr uint32 kLotDeveloperPowerChanged = 0x8A07AE00;
constexpr uint32 kLotDeveloperTerrainChanged = 0x278E6003;
constexpr uint32 kLotDeveloperNetworkType = 0xC772BF98;

// The messages the developer hears, in the order it subscribes.
constexpr uint32 kLotDeveloperMessages[] = {
    kVX9MsgDayNightTransition, kVX9MsgOccupantInserted, kVX9MsgOccupantRemoved,
    kVX9MsgLotStateChanged,    kVX9MsgLotConditionChanged, kLotDeveloperTerrainChanged,
    kLotDeveloperPowerChanged, kVX9MsgCityEstablished,   kVX9MsgTrafficMapFinished,
};

std::mt19937& NightShuffleRandom() {
    static std::mt19937 random(std::random_device{}());
    return random;
}

// A finished building site sets its lot's state through this.
bool SetBuiltLotState(cIVX9Lot* lot, uint32 state) {
    cJNAutoRefCount<cIKWSerializable> serial;
    if (!lot || !lot->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
        serial->GetKWCLSID() != kVX9LotCLSID)
        return false;
    static_cast<cVX9Lot*>(lot)->SetState(state, 0, 0);
    return true;
}

} // namespace

cVX9LotDeveloper::cVX9LotDeveloper() = default;

cVX9LotDeveloper::~cVX9LotDeveloper() {
    ReleaseNightList();
}

bool cVX9LotDeveloper::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LotDeveloperIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9LotDeveloper*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9LotDeveloper::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9LotDeveloper::GetKWCLSID() const {
    return kVX9LotDeveloperCLSID;
}

void cVX9LotDeveloper::ReadTuning() {
    mTuning = tVX9LotDeveloperTuning{};
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key{kVX9LotDeveloperTuningType, kVX9LotDeveloperTuningGroup,
                                    kVX9LotDeveloperTuningInstance};
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    tVX9LotDeveloperTuning& t = mTuning;
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningDeclineDelay, t.declineDelay);
    std::vector<float> thresholds;
    if (cVXPropertyHelp::GetPropertyValue(holder, kLotTuningThresholds, thresholds))
        for (size_t i = 0; i < 3 && i < thresholds.size(); ++i)
            t.thresholds[i] = thresholds[i];
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningFlatness, t.flatnessTolerance);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningFoundationSlope, t.foundationSlope);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningLotFoundation, t.lotFoundationType);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningBuildingFoundation, t.buildingFoundationType);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningLevelSteep, t.levelSteepLots);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningLevelInteriors, t.levelLotInteriors);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningInteriorTolerance, t.interiorLevellingTolerance);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningLevellingSlope, t.levellingMaximumSlope);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningNightTimer, t.nightChangeTimerStart);
    cVXPropertyHelp::GetPropertyValue(holder, kLotTuningNightBatch, t.nightChangeBatchSize);
}

bool cVX9LotDeveloper::Init() {
    if (mInitialised)
        return true;
    ReadTuning();
    tVX9CityCellExtent extent;
    VX9GetCityCellExtent(extent);
    mCellsX = extent.cellCountX;
    mCellsZ = extent.cellCountZ;
    mVerticesPerRow = mCellsX + 1;
    mCityWidth = float(mCellsX) * extent.cellWidthX;
    mCityDepth = float(mCellsZ) * extent.cellWidthZ;
    // Construction needs the lots and the occupants; the rest is taken as it comes.
    if (!QP::spLotManager || !QP::spOccupantManager)
        return false;
    mNightBatch = std::max<uint32>(1, mTuning.nightChangeBatchSize);
    mNightTimer = mTuning.nightChangeTimerStart;
    mDailyPassState = 0;
    if (QP::spSimulator && !mOnClock) {
        const cJNString name("cVX9LotDeveloper");
        auto* self = static_cast<cIKWMessageTarget2*>(this);
        // Not the simulation's begin, where it has nothing to do: an agent of it that runs only in
        // an established city would hold the date of one that is not.
        for (int32 interval : {int32(kVX9IntervalDay), int32(kVX9IntervalMonth)})
            QP::spSimulator->AddAgent(self, interval, name, kVX9AgentWhenEstablished);
        mOnClock = true;
    }
    if (cIKWMessageServer2* server = QP::spMS2; server && !mSubscribed) {
        for (uint32 type : kLotDeveloperMessages)
            server->AddNotification(this, type);
        mSubscribed = true;
    }
    VX9SetConstructionLotStateSetter(&SetBuiltLotState);
    mDemandPositive = false;
    mEstablishmentGraceEnd = 0;
    mInitialised = true;
    return true;
}

bool cVX9LotDeveloper::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    ReleaseNightList();
    if (QP::spSimulator && mOnClock)
        QP::spSimulator->RemoveAgent(static_cast<cIKWMessageTarget2*>(this));
    mOnClock = false;
    if (cIKWMessageServer2* server = QP::spMS2; server && mSubscribed)
        for (uint32 type : kLotDeveloperMessages)
            server->RemoveNotification(this, type);
    mSubscribed = false;
    VX9SetConstructionLotStateSetter(nullptr);
    return true;
}

// ---- night lighting ----

void cVX9LotDeveloper::AddToNightList(cIVX9BuildingOccupant* building) {
    // A building is listed once, however often its filing is announced.
    if (!building || std::find(mNightList.begin(), mNightList.end(), building) != mNightList.end())
        return;
    building->AddRef();
    mNightList.push_back(building);
    building->SetLit(mLightsOnForNew);
}

void cVX9LotDeveloper::RemoveFromNightList(cIVX9BuildingOccupant* building) {
    const auto at = std::find(mNightList.begin(), mNightList.end(), building);
    if (at == mNightList.end())
        return;
    const uint32 index = uint32(at - mNightList.begin());
    mNightList.erase(at);
    // The cursor stays on its building, or moves on to the next when its own went.
    if (index < mNightCursor)
        --mNightCursor;
    building->Release();
}

void cVX9LotDeveloper::ReleaseNightList() {
    for (cIVX9BuildingOccupant* building : mNightList)
        building->Release();
    mNightList.clear();
    mNightCursor = 0;
}

void cVX9LotDeveloper::SwitchAll(bool lit) {
    for (cIVX9BuildingOccupant* building : mNightList)
        building->SetLit(lit);
    mNightMode = kNightChangeNone;
    mNightCursor = 0;
}

void cVX9LotDeveloper::OnDayNightTransition(bool daybreak) {
    mLightsOnForNew = !daybreak;
    // With no building to switch the change is over at once (a city without buildings stores no
    // change under way).
    mNightMode = mNightList.empty() ? kNightChangeNone : daybreak ? kNightChangeToDay : kNightChangeToNight;
    std::shuffle(mNightList.begin(), mNightList.end(), NightShuffleRandom());
    mNightCursor = 0;
}

bool cVX9LotDeveloper::AdvanceNightChange(uint32 elapsed) {
    if (mNightMode == kNightChangeNone)
        return false;
    mNightTimer += elapsed;
    if (mNightTimer <= mTuning.nightChangeTimerStart)
        return true;
    mNightTimer = 0;
    const bool lit = mNightMode == kNightChangeToNight;
    for (uint32 n = 0; n < mNightBatch && mNightCursor < mNightList.size(); ++n, ++mNightCursor)
        mNightList[mNightCursor]->SetLit(lit);
    if (mNightCursor >= mNightList.size()) {
        mNightMode = kNightChangeNone;
        mNightCursor = 0;
    }
    return true;
}

// ---- messages ----

cVX9Lot* cVX9LotDeveloper::LotOfMessage(cIKWMessage2Standard* message) {
    cIKWUnknown* object = message->GetIKWUnknown();
    cJNAutoRefCount<cIVX9Lot> copy;
    if (!object || !object->QueryInterface(kIVX9LotIID, copy.AsPPVoidParam()) || !copy || !QP::spLotManager)
        return nullptr;
    int32 x = 0, z = 0;
    copy->GetLocation(x, z);
    cIVX9Lot* lot = QP::spLotManager->GetLot(x, z, true);
    int32 w1 = 0, d1 = 0, w2 = 0, d2 = 0;
    if (!lot)
        return nullptr;
    lot->GetSize(w1, d1);
    copy->GetSize(w2, d2);
    cJNAutoRefCount<cIKWSerializable> serial;
    if (w1 != w2 || d1 != d2 || !lot->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
        serial->GetKWCLSID() != kVX9LotCLSID)
        return nullptr;
    return static_cast<cVX9Lot*>(lot);
}

void cVX9LotDeveloper::OnLotStateChanged(cIKWMessage2Standard* message) {
    cVX9Lot* lot = LotOfMessage(message);
    if (!lot || !lot->GetLotConfiguration())
        return;
    cJNAutoRefCount<cIVX9Lot> hold(lot);
    if (message->GetData1() == kVX9LotStateConstructing && message->GetData2() == kVX9LotStateOccupied) {
        AddLotProps(lot);
        AddLotFlora(lot);
    }
}

bool cVX9LotDeveloper::DoMessage(cIKWMessage2* face) {
    if (!face)
        return true;
    auto* message = static_cast<cIKWMessage2Standard*>(face);
    switch (message->GetType()) {
    case kVX9MsgSimulatorDay:
        // The daily pass over the lots' tests comes with the lot tests themselves.
        mDailyPassState = 3;
        return true;
    case kVX9MsgAnimationTick:
        return AdvanceNightChange(message->GetData2() / 1000);
    case kVX9MsgDayNightTransition:
        OnDayNightTransition(message->GetData2() == 1);
        return true;
    case kVX9MsgOccupantInserted:
    case kVX9MsgOccupantRemoved: {
        const uint32 type = message->GetData3();
        if (type == kVX9OccupantTypeBuilding) {
            cJNAutoRefCount<cIVX9BuildingOccupant> building;
            if (cIKWUnknown* object = message->GetIKWUnknown())
                object->QueryInterface(kIVX9BuildingOccupantIID, building.AsPPVoidParam());
            if (building && message->GetType() == kVX9MsgOccupantInserted)
                AddToNightList(building.get());
            else if (building)
                RemoveFromNightList(building.get());
        } else if (type == kLotDeveloperNetworkType) {
            mNetworksChanged = mBusinessUnitsChanged = true;
        }
        return true;
    }
    case kVX9MsgLotStateChanged:
        OnLotStateChanged(message);
        return true;
    case kVX9MsgCityEstablished:
        mEstablishmentGraceEnd = (QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0) + 31;
        return true;
    default:
        return true;
    }
}

// ---- stored form ----

bool cVX9LotDeveloper::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetSint32(mVerticesPerRow);
    stream.SetFloat32(mCityWidth);
    stream.SetFloat32(mCityDepth);
    stream.SetUint32(static_cast<uint32>(mNightList.size()));
    for (cIVX9BuildingOccupant* building : mNightList)
        if (!VX9WriteKWSerializable(stream, building))
            return false;
    stream.SetUint32(mNightCursor);
    stream.SetUint8(static_cast<uint8>(mNightMode));
    stream.SetUint8(mLightsOnForNew ? 1 : 0);
    return !stream.GetError();
}

bool cVX9LotDeveloper::Read(cIKWIStream& stream) {
    uint16 version = 0;
    int32 vertices = 0;
    float width = 0.0f, depth = 0.0f;
    uint32 count = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion || !stream.GetSint32(vertices) ||
        !stream.GetFloat32(width) || !stream.GetFloat32(depth) || !stream.GetUint32(count) ||
        !stream.CheckCount(count, 4))
        return false;
    std::vector<cJNAutoRefCount<cIVX9BuildingOccupant>> buildings;
    for (uint32 i = 0; i < count; ++i) {
        cIVX9BuildingOccupant* building = nullptr;
        if (!VX9ReadStoredReference(stream, kIVX9BuildingOccupantIID, reinterpret_cast<void**>(&building)))
            return false;
        cJNAutoRefCount<cIVX9BuildingOccupant> held(building);
        if (building)
            building->Release();
        // A reference that resolves to no building leaves no place in the list.
        if (held)
            buildings.push_back(held);
    }
    uint32 cursor = 0;
    uint8 mode = 0, lights = 0;
    if (!stream.GetUint32(cursor) || !stream.GetUint8(mode) || !stream.GetUint8(lights) || stream.GetError())
        return false;
    if (mode > kNightChangeToNight || lights > 1 || cursor > buildings.size())
        return false;
    ReleaseNightList();
    for (auto& building : buildings) {
        building->AddRef();
        mNightList.push_back(building.get());
    }
    mVerticesPerRow = vertices;
    mCityWidth = width;
    mCityDepth = depth;
    mNightCursor = mNightList.empty() ? 0 : cursor;
    mNightMode = mode;
    mLightsOnForNew = lights != 0;
    mNightTimer = 0;
    return true;
}

uint32 KWCOM_cVX9LotDeveloperCLSID() {
    return kVX9LotDeveloperCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9LotDeveloper() {
    return static_cast<cIVX9LotDeveloper*>(new cVX9LotDeveloper);
}
