#include "develop/growth/vx9_growth_developer.h"

#include <algorithm>
#include <cmath>

#include "city/grid/vx9_sim_grid.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "develop/lots/vx9_lot.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/timers/stored_references.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "sim/services/vx9_demand_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kGrowthDeveloperType = 0x00000021;
constexpr uint32 kGrowthZoneClass = 0x87CD6300;
constexpr uint32 kGrowthSourceDemand = 0x87CD6301;
constexpr uint32 kGrowthTractSize = 0x87CD6310;
constexpr uint32 kGrowthWealth = 0x87CD6330;
constexpr uint32 kGrowthPurpose = 0x87CD6332;
constexpr uint32 kGrowthLandValueRange = 0x87CD6333;
constexpr uint32 kGrowthIntrinsicLandValue = 0x87CD633F;
constexpr uint32 kGrowthBaseValue = 0x87CD6357;
constexpr uint32 kGrowthThreshold = 0x87CD6355;
constexpr uint32 kGrowthDeclineThreshold = 0x87CD6354;
constexpr uint32 kGrowthFeedSuppressed = 0x87CD6356;
constexpr uint32 kGrowthStageCount = 0x87CD6360;
constexpr uint32 kGrowthPowerCap = 0x87CD6373;
constexpr uint32 kGrowthWaterCap = 0x87CD6370;
constexpr uint32 kGrowthFireCap = 0x87CD6371;
constexpr uint32 kGrowthParkCap = 0x87CD6372;
constexpr uint32 kGrowthAbandonment = 0x87CD6380;
constexpr uint32 kGrowthMonopolyUse = 0x87CD6381;
constexpr uint32 kGrowthStyles = 0x87CD63A0;
constexpr uint32 kGrowthSubjectiveLow = 0xCAB1CE3A;
constexpr uint32 kGrowthSubjectiveHigh = 0xCAB1CE3C;
constexpr uint32 kGrowthDemandOffset = 0x20000;

// The curve property of each term, in term order.
constexpr uint32 kGrowthTermProperties[cVX9GrowthDeveloper::kTermCount] = {
    0x87CD6340, 0x87CD6398, 0x87CD6343, 0x87CD6344, 0x87CD6345, 0x87CD6391, 0x87CD6392,
    0x87CD6341, 0x87CD634B, 0x87CD634C, 0x87CD634D, 0x87CD634E, 0x87CD6348, 0x87CD6349,
    0x87CD634A, 0x87CD6347, 0x87CD6346, 0x87CD6399, 0x87CD6397,
};

template <typename T> void MakeGrowthGrid(cVX9SimGrid<T>*& grid, uint32 tag, uint32 instance, uint8 tractSize) {
    if (!grid) {
        grid = new cVX9SimGrid<T>(tag);
        grid->AddRef();
        grid->Init();
        grid->SetTractSize(tractSize);
        grid->SetTractValues(T(0));
    }
    grid->SetInstanceID(instance);
}

template <typename T> void ReleaseGrowthGrid(cVX9SimGrid<T>*& grid) {
    if (grid) {
        grid->Shutdown();
        grid->Release();
        grid = nullptr;
    }
}

template <typename T> bool ReadGrowthGrid(cIKWIStream& stream, cJNAutoRefCount<cIVX9SimGrid<T>>& out, uint32 tag) {
    cIVX9SimGrid<T>* grid = nullptr;
    if (!VX9ReadStoredReference(stream, kIVX9SimGridIID, reinterpret_cast<void**>(&grid)))
        return false;
    out = grid;
    if (grid)
        grid->Release();
    cJNAutoRefCount<cIKWSerializable> serial;
    // A grid of another element type answers the same interface: its class id tells them apart.
    return !out || (out->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) && serial &&
                    serial->GetKWCLSID() == tag);
}

template <typename T> void AdoptGrowthGrid(cVX9SimGrid<T>*& mine, cJNAutoRefCount<cIVX9SimGrid<T>>& read) {
    ReleaseGrowthGrid(mine);
    if (read) {
        mine = static_cast<cVX9SimGrid<T>*>(read.get());
        mine->AddRef();
    }
}

} // namespace

bool tVX9TractIterator::Next(int32& outX, int32& outZ) {
    if (state == 2)
        return false;
    if (state == 0) {
        state = 1;
    } else if (++x > x2) {
        x = x1;
        if (++z > z2) {
            state = 2;
            return false;
        }
    }
    outX = x;
    outZ = z;
    return true;
}

cVX9GrowthDeveloper::cVX9GrowthDeveloper() = default;

cVX9GrowthDeveloper::~cVX9GrowthDeveloper() {
    Shutdown();
    ReleaseGrids();
    for (cIKWUnknown* building : mSpecialBuildings)
        building->Release();
}

bool cVX9GrowthDeveloper::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9GrowthDeveloperIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9GrowthDeveloper*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9GrowthDeveloper::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9GrowthDeveloper::GetKWCLSID() const {
    return kVX9GrowthDeveloperCLSID;
}

cIVX9SimGrid<int16>* cVX9GrowthDeveloper::GetDesirabilityMap() const {
    return mDesirability;
}
cIVX9SimGrid<uint16>* cVX9GrowthDeveloper::GetCapacityMap() const {
    return mCapacity;
}
cIVX9SimGrid<int16>* cVX9GrowthDeveloper::GetPopulationMap() const {
    return mPopulation;
}
cIVX9SimGrid<uint16>* cVX9GrowthDeveloper::GetMaxCapacityMap() const {
    return mMaxCapacity;
}
cIVX9SimGrid<uint8>* cVX9GrowthDeveloper::GetZoneFitCountMap() const {
    return mZoneFit;
}
cIVX9SimGrid<int16>* cVX9GrowthDeveloper::GetWorkGrid() const {
    return mWork;
}

void cVX9GrowthDeveloper::MakeGrids() {
    const uint32 t = mDeveloperType;
    MakeGrowthGrid(mZoneFit, kVX9GrowthGridTagU8, t + 0x01000000, mTractSize);
    MakeGrowthGrid(mWork, kVX9GrowthGridTagS16, t + 0x02100000, mTractSize);
    MakeGrowthGrid(mDesirability, kVX9GrowthGridTagS16, t + 0x02000000, mTractSize);
    MakeGrowthGrid(mPopulation, kVX9GrowthGridTagS16, t + 0x03000000, mTractSize);
    MakeGrowthGrid(mCapacity, kVX9GrowthGridTagU16, t + 0x05000000, mTractSize);
    MakeGrowthGrid(mMaxCapacity, kVX9GrowthGridTagU16, t + 0x06000000, mTractSize);
}

void cVX9GrowthDeveloper::ReleaseGrids() {
    ReleaseGrowthGrid(mZoneFit);
    ReleaseGrowthGrid(mWork);
    ReleaseGrowthGrid(mDesirability);
    ReleaseGrowthGrid(mPopulation);
    ReleaseGrowthGrid(mCapacity);
    ReleaseGrowthGrid(mMaxCapacity);
}

void cVX9GrowthDeveloper::SetTractSize(uint8 size) {
    // Grids take power-of-two tract sizes only.
    if (size == 0 || (size & (size - 1)) != 0)
        return;
    const bool changed = size != mTractSize;
    mTractSize = size;
    for (auto* grid : {static_cast<cIVX9SimGrid<int16>*>(mWork), static_cast<cIVX9SimGrid<int16>*>(mDesirability),
                       static_cast<cIVX9SimGrid<int16>*>(mPopulation)})
        if (grid && (changed || grid->GetTractSize() != size))
            grid->SetTractSize(size);
    if (mZoneFit && (changed || mZoneFit->GetTractSize() != size))
        mZoneFit->SetTractSize(size);
    for (auto* grid : {mCapacity, mMaxCapacity})
        if (grid && (changed || grid->GetTractSize() != size))
            grid->SetTractSize(size);
    mIterator.x1 = mIterator.z1 = 0;
    mIterator.x2 = mWork ? std::max(0, mWork->GetTractCountX() - 1) : 0;
    mIterator.z2 = mWork ? std::max(0, mWork->GetTractCountZ() - 1) : 0;
}

void cVX9GrowthDeveloper::ReadSimulatorTunableValues() {
    const cIVXPropertyHolder* h = mTuning;
    mUseIntrinsicLandValue = false;
    mBaseValue = mDesirabilityThreshold = 80;
    mFeedSuppressed = false;
    mMonopolyUse = 1;
    mAbandonment = {{1, 0.2f}, {2, 0.2f}, {3, 0.2f}};
    mStyles.clear();
    mStageCurves.clear();
    if (!h)
        return;
    cVXPropertyHelp::GetPropertyValue(h, kGrowthDeveloperType, mDeveloperType);
    uint8 byte = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthZoneClass, byte))
        mZoneClass = byte;
    uint32 demandId = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthSourceDemand, demandId) && QP::spDemandSim) {
        if (mSourceDemand)
            mSourceDemand->Release();
        mSourceDemand = QP::spDemandSim->GetDemand(demandId, kGrowthDemandOffset);
        if (mSourceDemand)
            mSourceDemand->AddRef();
    }
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthTractSize, byte))
        SetTractSize(byte);
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthWealth, byte))
        mWealth = byte;
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthPurpose, byte))
        mPurpose = byte;
    std::vector<uint8> range;
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthLandValueRange, range) && range.size() >= 2) {
        mMinLandValue = range[0];
        mMaxLandValue = range[1];
    }
    cVXPropertyHelp::GetPropertyValue(h, kGrowthIntrinsicLandValue, mUseIntrinsicLandValue);
    for (int32 term = 0; term < kTermCount; ++term) {
        auto& curve = mCurves[size_t(term)];
        const cIVXProperty* property = h->GetProperty(kGrowthTermProperties[term]);
        if (!property) {
            curve.reset();
            continue;
        }
        if (!curve)
            curve = std::make_unique<cVX9ResponseCurve>();
        curve->SetResponseCurveData(property);
    }
    cVXPropertyHelp::GetPropertyValue(h, kGrowthBaseValue, mBaseValue);
    cVXPropertyHelp::GetPropertyValue(h, kGrowthThreshold, mDesirabilityThreshold);
    if (!cVXPropertyHelp::GetPropertyValue(h, kGrowthDeclineThreshold, mDeclineThreshold))
        mDeclineThreshold = mDesirabilityThreshold;
    cVXPropertyHelp::GetPropertyValue(h, kGrowthFeedSuppressed, mFeedSuppressed);
    uint8 stages = 0;
    cVXPropertyHelp::GetPropertyValue(h, kGrowthStageCount, stages);
    mStageCurves.resize(stages);
    for (uint32 k = 1; k <= stages; ++k) {
        cVX9ResponseCurve& curve = mStageCurves[k - 1];
        if (const cIVXProperty* property = h->GetProperty(kGrowthStageCount + k))
            curve.SetResponseCurveData(property);
        else
            curve.SetResponseCurveData({VX9Point<float>{0.0f, 0.0f}});
    }
    cVXPropertyHelp::GetPropertyValue(h, kGrowthPowerCap, mPowerCap);
    cVXPropertyHelp::GetPropertyValue(h, kGrowthWaterCap, mWaterCap);
    cVXPropertyHelp::GetPropertyValue(h, kGrowthFireCap, mFireCap);
    cVXPropertyHelp::GetPropertyValue(h, kGrowthParkCap, mParkCap);
    std::vector<float> thresholds;
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthAbandonment, thresholds))
        for (size_t i = 0; i < thresholds.size() && i < 3; ++i)
            mAbandonment[int32(i) + 1] = thresholds[i];
    cVXPropertyHelp::GetPropertyValue(h, kGrowthMonopolyUse, mMonopolyUse);
    std::vector<uint32> styles;
    if (cVXPropertyHelp::GetPropertyValue(h, kGrowthStyles, styles))
        for (size_t i = 0; i + 1 < styles.size(); i += 2)
            mStyles[styles[i]] = float(styles[i + 1]) * 0.01f;
    cVXPropertyHelp::GetPropertyValue(h, kGrowthSubjectiveLow, mSubjectiveLow);
    cVXPropertyHelp::GetPropertyValue(h, kGrowthSubjectiveHigh, mSubjectiveHigh);
}

bool cVX9GrowthDeveloper::Init(cIVXPropertyHolder* tuning) {
    if (mInitialised)
        return true;
    // The zone manager and the building development simulator are what growth cannot go without.
    if (!QP::spZoneManager || !QP::spBuildingDevelopmentSim)
        return false;
    if (tuning != mTuning) {
        if (tuning)
            tuning->AddRef();
        if (mTuning)
            mTuning->Release();
        mTuning = tuning;
    }
    if (mTuning)
        cVXPropertyHelp::GetPropertyValue(mTuning, kGrowthDeveloperType, mDeveloperType);
    ReleaseGrowthGrid(mWork);
    MakeGrids();
    mPassState = 0;
    ReadSimulatorTunableValues();
    SetTractSize(mTractSize);
    mIterator.Reset();
    if (cIKWMessageServer2* server = QP::spMS2; server && !mSubscribed) {
        server->AddNotification(this, kVX9MsgLotStateChanged);
        server->AddNotification(this, kVX9MsgZoneChanged);
        mSubscribed = true;
    }
    if (QP::spSimulator && !mOnClock) {
        const cJNString name("cVX9GrowthDeveloper");
        QP::spSimulator->AddAgent(this, kVX9IntervalIdle, name, kVX9AgentWhenEstablished);
        QP::spSimulator->AddAgent(this, kVX9IntervalDay, name, kVX9AgentWhenEstablished);
        mOnClock = true;
    }
    mInitialised = true;
    return true;
}

bool cVX9GrowthDeveloper::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (QP::spSimulator && mOnClock)
        QP::spSimulator->RemoveAgent(this);
    mOnClock = false;
    if (cIKWMessageServer2* server = QP::spMS2; server && mSubscribed) {
        server->RemoveNotification(this, kVX9MsgLotStateChanged);
        server->RemoveNotification(this, kVX9MsgZoneChanged);
    }
    mSubscribed = false;
    ReleaseGrids();
    if (mTuning)
        mTuning->Release();
    mTuning = nullptr;
    if (mSourceDemand)
        mSourceDemand->Release();
    mSourceDemand = nullptr;
    for (auto& curve : mCurves)
        curve.reset();
    return true;
}

void cVX9GrowthDeveloper::GetConstructionInfo(cIVX9BuildingDevelopmentSimulator::ConstructionProfile& p) const {
    switch (mZoneClass) {
    case 1:
        p.zoneType = 1;
        break;
    case 2:
        p.zoneType = 4;
        break;
    case 3:
        if (mPurpose == 5)
            p.zoneType = 7;
        else if (mPurpose >= 6 && mPurpose <= 8)
            p.zoneType = 8;
        break;
    default:
        p.zoneType = 0;
        break;
    }
    p.reserved = mReservedWord;
    p.wealth = mWealth;
    p.purpose = mPurpose;
    p.minLandValue = mMinLandValue;
    p.maxLandValue = mMaxLandValue;
}

float cVX9GrowthDeveloper::GetAbandonmentThreshold(int32 density) const {
    const auto at = mAbandonment.find(density);
    return at == mAbandonment.end() ? 0.0f : at->second;
}

void cVX9GrowthDeveloper::StartMapUpdate() {
    if (mPassState == 0)
        mPassState = 1;
}

void cVX9GrowthDeveloper::GetSubjectiveThresholds(int32 index, int32& low, int32& high) const {
    low = index >= 0 && size_t(index) < mSubjectiveLow.size() ? mSubjectiveLow[size_t(index)] : -4;
    high = index >= 0 && size_t(index) < mSubjectiveHigh.size() ? mSubjectiveHigh[size_t(index)] : 20;
}

// ---- capacities ----

void cVX9GrowthDeveloper::UpdateMaxCapacity(const VX9Rect<int32>& cells) {
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cIVX9ZoneManager* zones = QP::spZoneManager;
    if (!mMaxCapacity || !mZoneFit || !simulator || !zones)
        return;
    const int32 shift = mMaxCapacity->GetTractShift();
    const int32 lastX = mMaxCapacity->GetTractCountX() - 1, lastZ = mMaxCapacity->GetTractCountZ() - 1;
    const int32 tx1 = std::max(0, cells.left >> shift), tz1 = std::max(0, cells.top >> shift);
    const int32 tx2 = std::min(lastX, cells.right >> shift), tz2 = std::min(lastZ, cells.bottom >> shift);
    cIVX9BuildingDevelopmentSimulator::ConstructionProfile profile;
    GetConstructionInfo(profile);
    const int32 size = 1 << shift;
    for (int32 tz = tz1; tz <= tz2; ++tz)
        for (int32 tx = tx1; tx <= tx2; ++tx) {
            uint32 count = 0;
            float sum = 0.0f;
            for (int32 x = tx * size; x < (tx + 1) * size; ++x)
                for (int32 z = tz * size; z < (tz + 1) * size; ++z) {
                    const uint32 zone = uint32(uint8(int8(zones->GetZoneType(x, z))));
                    if (!cIVX9BuildingDevelopmentSimulator::BuildingFitsInZone(uint32(profile.zoneType), zone))
                        continue;
                    ++count;
                    sum += simulator->GetMaxCapacity(int32(zone), uint32(mPurpose), uint32(mWealth));
                }
            mZoneFit->SetTractValue(tx, tz, uint8(std::min<uint32>(count, 255)));
            const float rounded = std::nearbyint(std::clamp(sum, 0.0f, 65535.0f));
            mMaxCapacity->SetTractValue(tx, tz, uint16(rounded));
        }
}

void cVX9GrowthDeveloper::UpdatePopulationCount(cIVX9Lot* face, uint32 buildingType, bool built) {
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    cJNAutoRefCount<cIKWSerializable> serial;
    if (!simulator || !mCapacity || !face || !face->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) ||
        !serial || serial->GetKWCLSID() != kVX9LotCLSID)
        return;
    auto* lot = static_cast<cVX9Lot*>(face);
    if (int32(simulator->GetBuildingProfile(buildingType).purposeType) != mPurpose)
        return;
    const int32 capacity = lot->GetCapacity(mDeveloperType, true);
    const int32 delta = built ? capacity : -capacity;
    int32 w = 0, d = 0;
    lot->GetSize(w, d);
    const int32 cells = std::max(1, w) * std::max(1, d);
    const int32 share = delta / cells, remainder = delta - share * cells;
    const auto add = [this](int32 x, int32 z, int32 amount) {
        const int32 shift = mCapacity->GetTractShift();
        const int32 tx = x >> shift, tz = z >> shift;
        if (!mCapacity->TractIsInBounds(tx, tz))
            return;
        const int32 value = int32(mCapacity->GetTractValue(tx, tz)) + amount;
        mCapacity->SetTractValue(tx, tz, uint16(std::clamp(value, 0, 65535)));
    };
    VX9Rect<int32> rect;
    if (lot->GetBoundingRect(rect)) {
        for (int32 x = rect.left; x <= std::max(rect.left, rect.right); ++x)
            for (int32 z = rect.top; z <= std::max(rect.top, rect.bottom); ++z)
                add(x, z, share);
    }
    int32 lx = 0, lz = 0;
    lot->GetLocation(lx, lz);
    add(lx, lz, remainder);
    mTotalCapacity = uint32(int64(mTotalCapacity) + delta);
}

void cVX9GrowthDeveloper::OnLotStateChanged(cIKWMessage2Standard* message) {
    const auto built = [](uint32 state) { return (state & 0xFF) == kVX9LotStateConstructing || (state & 0xFF) == kVX9LotStateOccupied; };
    const uint32 before = message->GetData1(), after = message->GetData2();
    if (int32(message->GetData4()) != mWealth || built(before) == built(after))
        return;
    cJNAutoRefCount<cIVX9Lot> lot;
    if (cIKWUnknown* object = message->GetIKWUnknown())
        object->QueryInterface(kIVX9LotIID, lot.AsPPVoidParam());
    if (!lot)
        return;
    uint32 type = message->GetData3();
    if (type == 0)
        type = lot->GetBuildingType(true);
    if (type != 0)
        UpdatePopulationCount(lot.get(), type, built(after));
}

bool cVX9GrowthDeveloper::DoMessage(cIKWMessage2* face) {
    auto* message = static_cast<cIKWMessage2Standard*>(face);
    if (!message)
        return true;
    switch (message->GetType()) {
    case kVX9MsgSimulatorDay: {
        DoIdle(5);
        const uint32 today = QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
        // A pass behind its days has the day delivered again, so that it catches up.
        return !(mPassState != 0 && uint32(today - mPassStartDay) > uint32(mPassState));
    }
    case kVX9MsgSimulatorIdle:
        DoIdle(message->GetData3());
        return true;
    case kVX9MsgZoneChanged:
        if (const auto* region = static_cast<const VX9CellRegion<int32>*>(message->GetVoid2()))
            UpdateMaxCapacity(region->rect);
        return true;
    case kVX9MsgLotStateChanged:
        OnLotStateChanged(message);
        return true;
    default:
        return true;
    }
}

// ---- stored form ----

bool cVX9GrowthDeveloper::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetSint32(mSuppressedPopulation);
    stream.SetUint32(mTotalCapacity);
    const cIKWUnknown* grids[] = {
        mZoneFit ? static_cast<const cIKWSerializable*>(mZoneFit) : nullptr,
        mDesirability ? static_cast<const cIKWSerializable*>(mDesirability) : nullptr,
        mPopulation ? static_cast<const cIKWSerializable*>(mPopulation) : nullptr,
        mCapacity ? static_cast<const cIKWSerializable*>(mCapacity) : nullptr,
        mMaxCapacity ? static_cast<const cIKWSerializable*>(mMaxCapacity) : nullptr,
    };
    for (const cIKWUnknown* grid : grids)
        if (!VX9WriteKWSerializable(stream, grid))
            return false;
    return !stream.GetError();
}

bool cVX9GrowthDeveloper::Read(cIKWIStream& stream) {
    uint16 version = 0;
    int32 suppressed = 0;
    uint32 total = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion || !stream.GetSint32(suppressed) ||
        !stream.GetUint32(total))
        return false;
    cJNAutoRefCount<cIVX9SimGrid<uint8>> zoneFit;
    cJNAutoRefCount<cIVX9SimGrid<int16>> desirability, population;
    cJNAutoRefCount<cIVX9SimGrid<uint16>> capacity, maxCapacity;
    if (!ReadGrowthGrid(stream, zoneFit, kVX9GrowthGridTagU8) ||
        !ReadGrowthGrid(stream, desirability, kVX9GrowthGridTagS16) ||
        !ReadGrowthGrid(stream, population, kVX9GrowthGridTagS16) ||
        !ReadGrowthGrid(stream, capacity, kVX9GrowthGridTagU16) ||
        !ReadGrowthGrid(stream, maxCapacity, kVX9GrowthGridTagU16) || stream.GetError())
        return false;
    mSuppressedPopulation = suppressed;
    mTotalCapacity = total;
    AdoptGrowthGrid(mZoneFit, zoneFit);
    AdoptGrowthGrid(mDesirability, desirability);
    AdoptGrowthGrid(mPopulation, population);
    AdoptGrowthGrid(mCapacity, capacity);
    AdoptGrowthGrid(mMaxCapacity, maxCapacity);
    return true;
}

uint32 KWCOM_cVX9GrowthDeveloperCLSID() {
    return kVX9GrowthDeveloperCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9GrowthDeveloper() {
    return static_cast<cIVX9GrowthDeveloper*>(new cVX9GrowthDeveloper);
}
