#include "develop/lots/vx9_lot.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

#include "city/grid/city_cell_extent.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "develop/interfaces/vx9_zone_developer_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "develop/lots/vx9_business_unit_interface.h"
#include "develop/zones/vx9_network_on_cell.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "framework/object/game_class_ids.h"
#include "occupants/buildings/building_type_source.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace {

// The lots' random values: one generator for the program, seeded once from the clock unless a
// caller seeds it (cVX9Lot::SeedRandom).
std::mt19937& LotRandom() {
    static std::mt19937 generator(static_cast<uint32>(std::time(nullptr)) ^ 0x0C09C461u);
    return generator;
}

uint8 LotByte(int32 v) {
    return static_cast<uint8>(std::clamp(v, 0, 255));
}

// A lot's maps are stored with 8-bit counts.
constexpr size_t kLotMostEntries = 255;

bool ReadLotPopulationMap(cIKWIStream& stream, cVX9Lot::tPopulationMap& map) {
    uint8 count = 0;
    if (!stream.GetUint8(count) || !stream.CheckCount(count, 6))
        return false;
    map.clear();
    for (uint32 i = 0; i < count; ++i) {
        uint32 type = 0;
        uint16 population = 0;
        if (!stream.GetUint32(type) || !stream.GetUint16(population))
            return false;
        map[type] = population;
    }
    return true;
}

void WriteLotPopulationMap(cIKWOStream& stream, const cVX9Lot::tPopulationMap& map) {
    stream.SetUint8(static_cast<uint8>(map.size()));
    for (const auto& [type, population] : map) {
        stream.SetUint32(type);
        stream.SetUint16(population);
    }
}

} // namespace

void cVX9Lot::SeedRandom(uint32 seed) {
    LotRandom().seed(seed);
}

cVX9Lot::cVX9Lot() = default;

cVX9Lot::cVX9Lot(int32 x, int32 z, int32 sizeX, int32 sizeZ, int32 facing) {
    sizeX = std::max(sizeX, 1);
    sizeZ = std::max(sizeZ, 1);
    mX1 = LotByte(x);
    mZ1 = LotByte(z);
    mX2 = LotByte(x + sizeX - 1);
    mZ2 = LotByte(z + sizeZ - 1);
    mFacing = static_cast<uint8>(facing);
    switch (facing) {
    case 0:
        mLocationX = mX2, mLocationZ = mZ1, mSizeX = LotByte(sizeX), mSizeZ = LotByte(sizeZ);
        break;
    case 1:
        mLocationX = mX2, mLocationZ = mZ2, mSizeX = LotByte(sizeZ), mSizeZ = LotByte(sizeX);
        break;
    case 2:
        mLocationX = mX1, mLocationZ = mZ2, mSizeX = LotByte(sizeX), mSizeZ = LotByte(sizeZ);
        break;
    case 3:
        mLocationX = mX1, mLocationZ = mZ1, mSizeX = LotByte(sizeZ), mSizeZ = LotByte(sizeX);
        break;
    default:
        break;
    }
    UpdateZoneType();
}

cVX9Lot::cVX9Lot(const cVX9Lot& other)
    : cIVX9Lot(), cIKWSerializable(), cVXPropertyHolder(other), mX1(other.mX1), mZ1(other.mZ1), mX2(other.mX2),
      mZ2(other.mZ2), mAltitude(other.mAltitude), mSlope(other.mSlope), mSlopeAtConstruction(other.mSlopeAtConstruction),
      mPendingConfiguration(other.mPendingConfiguration), mConfiguration(other.mConfiguration),
      mLastStateChangeDay(other.mLastStateChangeDay), mBuildingType(other.mBuildingType),
      mPopulations(other.mPopulations), mTravelPopulation(other.mTravelPopulation), mInitialized(other.mInitialized),
      mFlags(other.mFlags), mLocationX(other.mLocationX), mLocationZ(other.mLocationZ), mSizeX(other.mSizeX),
      mSizeZ(other.mSizeZ), mFacing(other.mFacing), mState(other.mState), mCondition(other.mCondition),
      mZoneType(other.mZoneType), mWealth(other.mWealth), mVacateReason(other.mVacateReason), mRandom(other.mRandom) {
    std::copy(std::begin(other.mTravelJobs), std::end(other.mTravelJobs), mTravelJobs);
}

cVX9Lot::~cVX9Lot() = default;

bool cVX9Lot::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LotIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9Lot*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9Lot::Release() {
    if (mRefs < 2) {
        mRefs = 1; // Shutdown may hand the lot around; it must not come back here.
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefs;
}

uint32 cVX9Lot::GetKWCLSID() const {
    return kVX9LotCLSID;
}

bool cVX9Lot::Init() {
    if (!mInitialized) {
        std::fill(std::begin(mTravelJobs), std::end(mTravelJobs), 0.0f);
        float center[3];
        GetCenter(center);
        if (QP::spTerrain)
            SetAltitude(QP::spTerrain->GetAltitude(center[0], center[2]));
        mInitialized = true;
    }
    if (mRandom == 255)
        mRandom = static_cast<uint8>(std::uniform_int_distribution<int>(0, 99)(LotRandom()));
    // The configuration is found again by its id among the game's templates.
    mConfiguration = nullptr;
    if (mPendingConfiguration != 0)
        mConfiguration = cVX9LotConfigurationManager::Find(mPendingConfiguration);
    mPendingConfiguration = 0;
    return true;
}

bool cVX9Lot::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    mPopulations.clear();
    mTravelPopulation.clear();
    mConfiguration = nullptr;
    mTravelDesignate = nullptr;
    if (mUnit) {
        // The unit lets go of its reference to the lot: the lot holds itself across that.
        cJNAutoRefCount<cIVX9Lot> self(this);
        cJNAutoRefCount<cIVX9BusinessUnit> unit = mUnit;
        unit->Remove(this);
        mUnit = nullptr;
    }
    return true;
}

void cVX9Lot::PostCityInit() {
    const uint8 flags = mFlags;
    mFlags = 0;
    SetFlags(flags);
}

void cVX9Lot::GetLocation(int32& x, int32& z) const {
    x = mLocationX;
    z = mLocationZ;
}

void cVX9Lot::GetSize(int32& width, int32& depth) const {
    width = mSizeX;
    depth = mSizeZ;
}

bool cVX9Lot::GetBoundingRect(VX9Rect<int32>& cells) const {
    cells = VX9Rect<int32>(mX1, mZ1, mX2, mZ2);
    return true;
}

void cVX9Lot::GetCenter(float out[3]) const {
    out[0] = (16.0f * mX1 + 16.0f * (mX2 + 1)) / 2.0f;
    out[1] = mAltitude;
    out[2] = (16.0f * mZ1 + 16.0f * (mZ2 + 1)) / 2.0f;
}

void cVX9Lot::SetFlags(uint32 flags) {
    const uint8 old = mFlags;
    mFlags = static_cast<uint8>(flags);
    if (((old ^ mFlags) & kVX9LotFlagLevelled) == 0 || !QP::spTerrain)
        return;
    cILNDTerrainView* view = QP::spTerrain->GetView();
    if (!view)
        return;
    for (int32 x = mX1; x <= mX2; ++x)
        for (int32 z = mZ1; z <= mZ2; ++z) {
            if (mFlags & kVX9LotFlagLevelled)
                view->LevelCell(x, z, mAltitude);
            else
                view->RemoveCellLevelling(x, z);
        }
}

void cVX9Lot::SetAltitude(float altitude) {
    if (std::fabs(altitude - mAltitude) <= 0.001f)
        return;
    mAltitude = altitude;
    // The lot developer measures the slope; without one the lot counts as flat.
    mSlope = mSlopeAtConstruction = 0.0f;
}

void cVX9Lot::UpdateZoneType() {
    mZoneType = QP::spZoneManager ? static_cast<uint8>(QP::spZoneManager->GetZoneType(mLocationX, mLocationZ)) : 0;
}

uint32 cVX9Lot::GetBuildingType(bool includeConfiguration) const {
    // A configuration's own id stands for its building until one is chosen.
    if (includeConfiguration && mBuildingType == 0 && mConfiguration && mState != kVX9LotStateDestroyed)
        return mConfiguration->GetID();
    return mBuildingType;
}

void cVX9Lot::SetBuildingType(uint32 type) {
    mBuildingType = type;
    mWealth = 0;
}

bool cVX9Lot::IsInDemolishableState() const {
    return mState == kVX9LotStateConstructing || mState == kVX9LotStateOccupied || mState == kVX9LotStateVacant ||
           mState == kVX9LotStateDestroyed;
}

uint32 cVX9Lot::GetDaysSinceLastStateChange() const {
    if (mLastStateChangeDay == 0 || !QP::spSimulator)
        return 0;
    return QP::spSimulator->GetSimDateNumber() - mLastStateChangeDay;
}

void cVX9Lot::PostSnapshot(uint32 type, uint32 data1, uint32 data2, uint32 data4) {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cVX9Lot> snapshot(new cVX9Lot(*this));
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetIKWUnknown(static_cast<cIVX9Lot*>(snapshot.get()));
    message->SetData1(data1);
    message->SetData2(data2);
    message->SetData3(mBuildingType);
    if (type == kVX9MsgLotStateChanged)
        message->SetData4(data4);
    server->MessagePost(message, false);
}

namespace {
const cVX9BuildingProfile* LotProfileOf(uint32 buildingType) {
    if (buildingType == 0)
        return nullptr;
    if (cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim)
        return simulator->GetBuildingProfilePtr(buildingType);
    const tVX9BuildingTypeSource* types = VX9GetBuildingTypeSource();
    return types && types->profile ? types->profile(buildingType) : nullptr;
}
} // namespace

void cVX9Lot::SetState(uint32 state, uint32 wealth, uint32 vacateReason) {
    if (state == mState)
        return;
    const uint32 old = mState;
    mState = static_cast<uint8>(state);
    mLastStateChangeDay = QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
    const cVX9BuildingProfile* profile = LotProfileOf(mBuildingType);
    if (old == kVX9LotStateConstructing && profile && profile->purposeType != 0) {
        // The construction is over: its resources go back, and a finished building fills up.
        if (QP::spBuildingDevelopmentSim)
            QP::spBuildingDevelopmentSim->ReleaseConstructionResources(profile->capacity);
        if (state == kVX9LotStateOccupied) {
            const uint32 type = cIVX9BuildingDevelopmentSimulator::StaticGetDeveloperType(profile->purposeType,
                                                                                          profile->wealthType);
            SetPopulation(type, GetCapacity(type, true));
        }
    }
    if (state == kVX9LotStateConstructing && profile) {
        mPopulations.assign(profile->capacityList.begin(), profile->capacityList.end());
        for (tPopulationMap& map : mPopulations)
            for (auto& entry : map)
                entry.second = 0;
    }
    if (state == kVX9LotStateVacant)
        mVacateReason = static_cast<uint8>(vacateReason);
    if (!HasCapacity())
        for (tPopulationMap& map : mPopulations)
            for (auto& entry : map)
                entry.second = 0;
    const bool heldBefore = old == kVX9LotStateConstructing || old == kVX9LotStateOccupied;
    const uint8 oldWealth = mWealth;
    if (mBuildingType == 0)
        mWealth = 0;
    uint32 reported = mWealth;
    if (!heldBefore && HasCapacity() && wealth != 0)
        reported = mWealth = static_cast<uint8>(wealth);
    else if (heldBefore && !HasCapacity())
        reported = oldWealth;
    // Whether the lot needs power is the building's business; no building, no need.
    SetFlagBit(kVX9LotFlagNeedsPower, false);
    PostSnapshot(kVX9MsgLotStateChanged, old, state, reported);
}

void cVX9Lot::SetCondition(uint32 condition) {
    if (condition == mCondition)
        return;
    const uint32 old = mCondition;
    mCondition = static_cast<uint8>(condition);
    if (mState == kVX9LotStateVacant && QP::spSimulator)
        mLastStateChangeDay = QP::spSimulator->GetSimDateNumber();
    PostSnapshot(kVX9MsgLotConditionChanged, old, condition, 0);
}


uint16 cVX9Lot::GetCapacity(uint32 developerType, bool includeAll) const {
    if (!includeAll && !HasCapacity())
        return 0;
    const cVX9BuildingProfile* profile = LotProfileOf(GetBuildingType(true));
    if (!profile)
        return 0;
    for (const auto& map : profile->capacityList)
        if (const auto at = map.find(developerType); at != map.end())
            return at->second;
    return 0;
}

uint16 cVX9Lot::GetAvailableCapacity(uint32 developerType, bool includeVacant) const {
    if (mState != kVX9LotStateOccupied && !(includeVacant && mState == kVX9LotStateVacant))
        return 0;
    const cVX9BuildingProfile* profile = LotProfileOf(GetBuildingType(true));
    if (!profile)
        return 0;
    for (size_t i = 0; i < profile->capacityList.size(); ++i) {
        const auto& capacities = profile->capacityList[i];
        const auto own = capacities.find(developerType);
        if (own == capacities.end())
            continue;
        double free = 1.0;
        if (i < mPopulations.size())
            for (const auto& [type, count] : mPopulations[i])
                if (type != developerType && count != 0) {
                    const auto cap = capacities.find(type);
                    if (cap != capacities.end() && cap->second != 0)
                        free -= double(count) / double(cap->second);
                }
        if (free == 1.0)
            return own->second;
        if (profile->sharing == 0 || free <= 0.0)
            return 0;
        return static_cast<uint16>(std::lround(double(own->second) * free));
    }
    return 0;
}

bool cVX9Lot::SetPopulation(uint32 developerType, uint16 count) {
    const cVX9BuildingProfile* profile = LotProfileOf(GetBuildingType(true));
    if (!profile)
        return false;
    count = std::min(count, GetAvailableCapacity(developerType, false));
    for (size_t i = 0; i < profile->capacityList.size(); ++i)
        if (profile->capacityList[i].count(developerType)) {
            if (mPopulations.size() <= i)
                mPopulations.resize(i + 1);
            mPopulations[i][developerType] = count;
            return true;
        }
    return false;
}

uint16 cVX9Lot::GetPopulation(uint32 developerType) const {
    uint16 sum = 0;
    for (const tPopulationMap& map : mPopulations)
        if (const auto it = map.find(developerType); it != map.end())
            sum = static_cast<uint16>(sum + it->second);
    return sum;
}

uint16 cVX9Lot::GetTravelPopulation(uint32 developerType) const {
    const auto it = mTravelPopulation.find(developerType);
    return it == mTravelPopulation.end() ? 0 : it->second;
}

void cVX9Lot::ResetTravelPopulation() {
    mTravelPopulation.clear();
    std::fill(std::begin(mTravelJobs), std::end(mTravelJobs), 0.0f);
}

void cVX9Lot::AddTravelPopulation(const cVX9Lot& other) {
    for (const tPopulationMap& map : other.mPopulations)
        for (const auto& [type, n] : map)
            mTravelPopulation[type] = static_cast<uint16>(mTravelPopulation[type] + n);
}

void cVX9Lot::SetUnit(cIVX9BusinessUnit* unit) {
    mUnit = unit;
}

bool cVX9Lot::HasRoadAccess() {
    if (const auto it = mRoadAccess.find(0); it != mRoadAccess.end())
        return it->second;
    UpdateRoadAccess();
    return mRoadAccess[0];
}

void cVX9Lot::UpdateRoadAccess() {
    bool access = false;
    const VX9Rect<int32> cells(mX1, mZ1, mX2, mZ2);
    const bool frontOnly = mZoneType >= 1 && mZoneType <= 6;
    for (int32 edge = 0; edge < 4 && !access; ++edge) {
        if (frontOnly && edge != mFacing)
            continue;
        VX9Rect<int32> outside(0, 0, -1, -1);
        if (QP::spZoneDeveloper) {
            if (!QP::spZoneDeveloper->GetNeighborCellsAtEdgeOfLot(cells, 1 << edge, outside))
                continue;
        } else {
            continue;
        }
        for (int32 x = outside.left; x <= outside.right && !access; ++x)
            for (int32 z = outside.top; z <= outside.bottom && !access; ++z)
                access = static_cast<bool>(VX9FindNetworkOnCell(x, z, kVX9RoadAccessNetworkMask));
    }
    mRoadAccess[0] = access;
}

void cVX9Lot::SplitTrips(uint32 n, const float fractions[3], uint8 random, uint16 out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (n < 50) {
        // Thresholds in hundredths, each kept to 8 bits.
        uint8 c[3];
        c[0] = static_cast<uint8>(std::nearbyint(100.0f * fractions[0]) + 1);
        c[1] = static_cast<uint8>(c[0] + std::nearbyint(100.0f * fractions[1]));
        c[2] = static_cast<uint8>(c[1] + std::nearbyint(100.0f * fractions[2]));
        for (int i = 0; i < 3; ++i)
            if (random < c[i]) {
                out[i] = static_cast<uint16>(n);
                break;
            }
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint16>(std::nearbyint(float(n) * fractions[i]));
}

void cVX9Lot::ApplyTripVolumes(const uint16 wanted[3], uint8 type) {
    const uint32 total = uint32(wanted[0]) + wanted[1] + wanted[2];
    if (total == 0) {
        if (!mTrips.empty() && mTrips.front().IsPlaceholder())
            return;
        mTrips.clear();
        cVX9TripData placeholder;
        placeholder.count = 1;
        placeholder.travelType = type;
        placeholder.flags = cVX9TripData::kFlagPlaceholder;
        mTrips.push_back(placeholder);
        return;
    }
    std::erase_if(mTrips, [type](const cVX9TripData& t) { return t.IsPlaceholder() || t.travelType != type; });
    for (uint8 s = 0; s < 3; ++s) {
        uint64 sum = 0;
        bool any = false;
        for (const cVX9TripData& t : mTrips)
            if (t.travelStrategy == s) {
                sum += t.count;
                any = true;
            }
        if (sum < wanted[s]) {
            const uint32 add = static_cast<uint32>(wanted[s] - sum);
            auto it = std::find_if(mTrips.begin(), mTrips.end(),
                                   [s](const cVX9TripData& t) { return t.travelStrategy == s && t.TakesAddedTrips(); });
            if (it != mTrips.end()) {
                it->count += add;
            } else {
                cVX9TripData trip;
                trip.count = add;
                trip.travelType = type;
                trip.travelStrategy = s;
                trip.routeState = any ? 4 : 0;
                mTrips.push_back(trip);
            }
        } else if (sum > wanted[s]) {
            uint64 remove = sum - wanted[s];
            for (int pass = 0; pass < 2 && remove > 0; ++pass)
                for (auto it = mTrips.begin(); it != mTrips.end() && remove > 0;) {
                    if (it->travelStrategy != s || (pass == 0 && it->routeState != 4)) {
                        ++it;
                        continue;
                    }
                    if (it->count <= remove) {
                        remove -= it->count;
                        it = mTrips.erase(it);
                    } else {
                        it->count -= static_cast<uint32>(remove);
                        remove = 0;
                    }
                }
        }
    }
}

void cVX9Lot::UpdateTrafficVolume() {
    // Commuters are counted from the residential simulator's workforce and freight from the
    // traffic simulator's scaling; without them a lot sends no one, which keeps one placeholder.
    const uint16 none[3] = {0, 0, 0};
    if (mZoneType >= 1 && mZoneType <= 3)
        ApplyTripVolumes(none, 0);
    else if (mZoneType >= 7 && mZoneType <= 9 && !mTravelDesignate && HasRoadAccess())
        ApplyTripVolumes(none, 3);
}

// ---- Stored form ----

bool cVX9Lot::Write(cIKWOStream& stream) const {
    // Counts are 8-bit: a lot whose maps outgrew them is not written rather than cut.
    if (mPopulations.size() > kLotMostEntries || mTravelPopulation.size() > kLotMostEntries)
        return false;
    for (const tPopulationMap& map : mPopulations)
        if (map.size() > kLotMostEntries)
            return false;
    stream.SetUint16(kStoredVersion);
    stream.SetUint32(mConfiguration ? mConfiguration->GetID() : mPendingConfiguration);
    stream.SetUint8(mFlags);
    for (uint8 v : {mX1, mZ1, mX2, mZ2, mLocationX, mLocationZ})
        stream.SetUint8(v);
    stream.SetFloat32(mAltitude);
    stream.SetFloat32(mSlopeAtConstruction);
    stream.SetFloat32(mSlope);
    for (uint8 v : {mSizeX, mSizeZ, mFacing, mState, mCondition, mZoneType, mWealth})
        stream.SetUint8(v);
    stream.SetUint32(mLastStateChangeDay);
    stream.SetUint32(mBuildingType);
    stream.SetUint8(mVacateReason);
    VX9WriteKWSerializable(stream, mUnit.get());
    VX9WriteKWSerializable(stream, mTravelDesignate.get());
    stream.SetUint8(static_cast<uint8>(mPopulations.size()));
    for (const tPopulationMap& map : mPopulations)
        WriteLotPopulationMap(stream, map);
    WriteLotPopulationMap(stream, mTravelPopulation);
    for (float jobs : mTravelJobs)
        stream.SetFloat32(jobs);
    if (!cVXPropertyHolder::Write(stream))
        return false;
    stream.SetUint32(static_cast<uint32>(mTrips.size()));
    for (const cVX9TripData& trip : mTrips)
        if (!trip.Write(stream))
            return false;
    stream.SetUint8(mRandom);
    return !stream.GetError();
}

bool cVX9Lot::Read(cIKWIStream& stream) {
    mInitialized = true;
    uint16 version = 0;
    if (!stream.GetUint16(version) || version > kStoredVersion)
        return false;
    stream.GetUint32(mPendingConfiguration);
    stream.GetUint8(mFlags);
    int32 rect[4] = {}, location[2] = {}, size[2] = {};
    if (version <= 5) {
        for (int32& v : rect)
            stream.GetSint32(v);
        for (int32& v : location)
            stream.GetSint32(v);
    } else {
        uint8 b = 0;
        for (int32& v : rect) {
            stream.GetUint8(b);
            v = b;
        }
        for (int32& v : location) {
            stream.GetUint8(b);
            v = b;
        }
    }
    if (stream.GetError())
        return false;
    // The rectangle must lie inside the city (inside any city when none is open).
    tVX9CityCellExtent extent;
    if (!VX9GetCityCellExtent(extent))
        extent = tVX9CityCellExtent{256, 256, 16.0f, 16.0f};
    const int32 limitX = std::min(extent.cellCountX, 256), limitZ = std::min(extent.cellCountZ, 256);
    if (rect[0] < 0 || rect[1] < 0 || rect[0] > rect[2] || rect[1] > rect[3] || rect[2] >= limitX ||
        rect[3] >= limitZ || location[0] < rect[0] || location[0] > rect[2] || location[1] < rect[1] ||
        location[1] > rect[3])
        return false;
    mX1 = uint8(rect[0]), mZ1 = uint8(rect[1]), mX2 = uint8(rect[2]), mZ2 = uint8(rect[3]);
    mLocationX = uint8(location[0]), mLocationZ = uint8(location[1]);
    stream.GetFloat32(mAltitude);
    stream.GetFloat32(mSlopeAtConstruction);
    stream.GetFloat32(mSlope);
    if (version <= 5) {
        for (int32& v : size)
            stream.GetSint32(v);
        mSizeX = LotByte(size[0]);
        mSizeZ = LotByte(size[1]);
    } else {
        stream.GetUint8(mSizeX);
        stream.GetUint8(mSizeZ);
    }
    for (uint8* v : {&mFacing, &mState, &mCondition, &mZoneType, &mWealth})
        stream.GetUint8(*v);
    if (!std::isfinite(mAltitude) || !std::isfinite(mSlope) || !std::isfinite(mSlopeAtConstruction) || mFacing > 3 ||
        mState > kVX9LotStateDestroyed || mCondition > 6 || mZoneType >= kVX9ZoneTypeCount || mWealth > 3)
        return false;
    uint8 locked = 0;
    if (version <= 5)
        stream.GetUint8(locked);
    stream.GetUint32(mLastStateChangeDay);
    stream.GetUint32(mBuildingType);
    uint8 needsPower = 0, hasPower = 0, historical = 0;
    if (version <= 5) {
        stream.GetUint8(needsPower);
        stream.GetUint8(hasPower);
        stream.GetUint8(historical);
        uint8 flags = mFlags;
        const auto bit = [&flags](uint32 b, uint8 on) { flags = on ? (flags | b) : (flags & ~b); };
        bit(kVX9LotFlagVerticesLocked, locked);
        bit(kVX9LotFlagNeedsPower, needsPower);
        bit(kVX9LotFlagHasPower, hasPower);
        bit(kVX9LotFlagHistorical, historical);
        mFlags = flags;
    }
    stream.GetUint8(mVacateReason);
    if (stream.GetError())
        return false;
    cIVX9BusinessUnit* unit = nullptr;
    if (!VX9ReadStoredReference(stream, kIVX9BusinessUnitIID, reinterpret_cast<void**>(&unit)))
        return false;
    mUnit = unit;
    if (unit)
        unit->Release();
    cIVX9Lot* designate = nullptr;
    if (!VX9ReadStoredReference(stream, kIVX9LotIID, reinterpret_cast<void**>(&designate)))
        return false;
    mTravelDesignate = designate;
    if (designate)
        designate->Release();
    uint8 maps = 0;
    if (!stream.GetUint8(maps) || !stream.CheckCount(maps, 1))
        return false;
    mPopulations.assign(maps, tPopulationMap{});
    for (tPopulationMap& map : mPopulations)
        if (!ReadLotPopulationMap(stream, map))
            return false;
    if (!ReadLotPopulationMap(stream, mTravelPopulation))
        return false;
    for (float& jobs : mTravelJobs)
        stream.GetFloat32(jobs);
    if (stream.GetError() || !cVXPropertyHolder::Read(stream))
        return false;
    mTrips.clear();
    if (version >= 7) {
        uint32 trips = 0;
        // A trip record takes at least 14 bytes.
        if (!stream.GetUint32(trips) || !stream.CheckCount(trips, 14))
            return false;
        mTrips.resize(trips);
        for (cVX9TripData& trip : mTrips)
            if (!trip.Read(stream))
                return false;
    }
    mRandom = 255;
    if (version >= 8)
        stream.GetUint8(mRandom);
    return !stream.GetError();
}

uint32 KWCOM_cVX9LotCLSID() {
    return kVX9LotCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9Lot() {
    return static_cast<cIVX9Lot*>(new cVX9Lot);
}

cIVX9Occupant* cVX9Lot::GetBuilding() const {
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    VX9Rect<int32> cells;
    if (!manager || !GetBoundingRect(cells))
        return nullptr;
    const int32 lo[2] = {cells.left, cells.top}, hi[2] = {cells.right, cells.bottom};
    cIVX9Occupant* found = nullptr;
    if (!manager->GetFirstOccupantByStandardCityCells(found, lo, hi, kVX9OccupantTypeBuilding) || !found)
        return nullptr;
    found->Release();
    return found;
}
