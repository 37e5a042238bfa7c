#include "develop/zones/vx9_zone_manager.h"

#include <algorithm>
#include <vector>

#include "city/city/vx9_city_interface.h"
#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_developer_interface.h"
#include "develop/zones/vx9_network_on_cell.h"
#include "develop/zones/zone_drag_switch.h"
#include "os/alerts.h"
#include "framework/commands/command_set_services.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kZoneTuningMinSize = 0xE94825B2;
constexpr uint32 kZoneTuningMaxSize = 0xE94825B3;
constexpr uint32 kZoneTuningZoningCost = 0xE94825B4;
constexpr uint32 kZoneTuningDezoningCost = 0xE94825B5;
constexpr uint32 kZoneTuningTexture = 0xE94825B6;
constexpr uint32 kZoneTuningAlpha = 0xE94825B7;
constexpr uint32 kZoneTuningDragColor = 0xE94825B8;
constexpr uint32 kZoneTuningMaxSlope = 0xE94825B9;
constexpr uint32 kLandfillOccupantType = 0x6A11BD2B;
// Network pieces whose cells keep their zoning: pipes, subways and the flags 0x200000, 0x80000000.
constexpr uint32 kKeepsZoningNetworkFlags = 0x80200090;
// The most entries a development result map can have: one per zone type and result.
constexpr uint32 kMostResultEntries = kVX9ZoneTypeCount * cVX9ZoneManager::kResultCount;

// The message whose second pointer is the region of the changed cells, which it owns.
class cJNMessage2ZoneChange final : public cJNMessage2Standard {
public:
    ~cJNMessage2ZoneChange() override { delete static_cast<VX9CellRegion<int32>*>(GetVoid2()); }
};

bool ZoneRegionHas(const VX9CellRegion<int32>& region, int32 x, int32 z) {
    const int64 a = int64(x) - region.rect.left, b = int64(z) - region.rect.top;
    return a >= 0 && b >= 0 && a < region.cells.FirstSize() && b < region.cells.SecondSize() &&
           region.cells.GetValue(static_cast<uint32>(a), static_cast<uint32>(b));
}

void ZoneRegionClear(VX9CellRegion<int32>& region, int32 x, int32 z) {
    region.cells.SetValue(static_cast<uint32>(x - region.rect.left), static_cast<uint32>(z - region.rect.top), false);
}

// Fills `out` from an array property of 16 values; false with `fault` when the property is there
// with another count (the table is then left as it was).
template <typename T, typename V>
bool ZoneTuningArray(const cIVXPropertyHolder* holder, uint32 id, const char* name, std::array<T, kVX9ZoneTypeCount>& out,
                     std::string& fault) {
    std::vector<V> values;
    if (!cVXPropertyHelp::GetPropertyValue(holder, id, values))
        return true;
    if (values.size() != kVX9ZoneTypeCount) {
        fault += std::string(fault.empty() ? "" : "; ") + "zoning tuning exemplar 0x6534284a/0xe7e2c2db/0xe9482490: " +
                 name + " holds " + std::to_string(values.size()) + " values, not 16";
        return false;
    }
    for (uint32 i = 0; i < kVX9ZoneTypeCount; ++i)
        out[i] = static_cast<T>(values[i]);
    return true;
}

struct tChangedZoneCell {
    int8 old;
    uint16 x, z;
};

class cVX9ZoneCommand final : public cIKWCommandZoneManager {
public:
    explicit cVX9ZoneCommand(cVX9ZoneManager* manager) : mManager(manager) {}
    bool PlaceZone(const VX9CellRegion<int32>& region, int32 zoneType, bool commit, bool free, bool byPlayer,
                   bool ignoreSizeLimits, bool wholeLotsOnly, int64& cost) override {
        VX9CellRegion<int32> copy = region;
        int32 failure = 0;
        return mManager->PlaceZone(copy, zoneType, commit, free, byPlayer, ignoreSizeLimits, wholeLotsOnly, &cost,
                                   &failure, nullptr);
    }

private:
    cVX9ZoneManager* mManager;
};

} // namespace

cVX9ZoneManager::cVX9ZoneManager() {
    mMinSize.fill(1);
    mMaxSize.fill(kVX9MaxCityCellCount);
    mMaxSlope.fill(1.0e30f);
}

cVX9ZoneManager::~cVX9ZoneManager() {
    ReleaseZoneMap();
    delete mCommand;
}

bool cVX9ZoneManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9ZoneManagerIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9ZoneManager*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIVX9SavedSizeCheckIID)
        *out = static_cast<cIVX9SavedSizeCheck*>(this);
    else
        return false;
    AddRef();
    return true;
}

bool cVX9ZoneManager::FitsCitySize(int32 cellsX, int32 cellsZ) const {
    return !mZoneMap || (mZoneMap->GetTractSize() == 1 && mZoneMap->GetTractCountX() == cellsX &&
                         mZoneMap->GetTractCountZ() == cellsZ);
}

uint32 cVX9ZoneManager::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9ZoneManager::GetKWCLSID() const {
    return kVX9ZoneManagerCLSID;
}

void cVX9ZoneManager::ReleaseZoneMap() {
    if (mZoneMap) {
        mZoneMap->Shutdown();
        mZoneMap->Release();
        mZoneMap = nullptr;
    }
}

void cVX9ZoneManager::MakeZoneMap() {
    ReleaseZoneMap();
    mZoneMap = new cVX9SimGrid<int8>(kVX9ZoneMapTypeTag);
    mZoneMap->AddRef();
    mZoneMap->Init();
    mZoneMap->SetTractSize(1);
    mZoneMap->SetTractValues(0);
}

void cVX9ZoneManager::ReadTuning() {
    mZoningCost.fill(0);
    mDezoningCost.fill(0);
    mTuningFault.clear();
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key{kExemplarTypeID, kVX9ZoneTuningGroup, kVX9ZoneTuningInstance};
    if (!QP::spRM || !QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    ZoneTuningArray<int32, int32>(holder, kZoneTuningMinSize, "minimum zone size", mMinSize, mTuningFault);
    ZoneTuningArray<int32, int32>(holder, kZoneTuningMaxSize, "maximum zone size", mMaxSize, mTuningFault);
    ZoneTuningArray<float, float>(holder, kZoneTuningMaxSlope, "maximum slope", mMaxSlope, mTuningFault);
    ZoneTuningArray<int64, int64>(holder, kZoneTuningZoningCost, "zoning cost", mZoningCost, mTuningFault);
    ZoneTuningArray<int64, int64>(holder, kZoneTuningDezoningCost, "dezoning cost", mDezoningCost, mTuningFault);
    ZoneTuningArray<uint32, uint32>(holder, kZoneTuningTexture, "overlay texture", mOverlayTexture, mTuningFault);
    ZoneTuningArray<uint32, uint32>(holder, kZoneTuningDragColor, "drag colour", mDragColor, mTuningFault);
    uint8 alpha = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kZoneTuningAlpha, alpha))
        mAlpha = mDefaultAlpha = alpha;
}

bool cVX9ZoneManager::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    ReadTuning();
    if (cIKWMessageServer2* server = QP::spMS2) {
        server->AddNotification(this, kVX9MsgOccupantInserted);
        server->AddNotification(this, kVX9MsgZoneCityStarted);
    }
    tVX9CityCellExtent extent;
    const bool city = VX9GetCityCellExtent(extent);
    if (!mLoaded) {
        const int32 n = city ? extent.cellCountX * extent.cellCountZ : 0;
        mZoneCounts.fill(0);
        mZoneCounts[0] = n;
        mUndeveloped.fill(n);
        mThirdCounts.fill(n);
        mUndevelopedTotal = n;
        mReserved1 = mAbandonedTotal = mReserved2 = 0;
    }
    if (!mZoneMap)
        MakeZoneMap();
    // The "PlaceZone" command reaches the running manager.
    cKWCommandSetServices services = KWGetCommandSetServices();
    if (!services.zoneManager) {
        if (!mCommand)
            mCommand = new cVX9ZoneCommand(this);
        services.zoneManager = mCommand;
        KWSetCommandSetServices(services);
    }
    return true;
}

bool cVX9ZoneManager::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (cIKWMessageServer2* server = QP::spMS2) {
        server->RemoveNotification(this, kVX9MsgOccupantInserted);
        server->RemoveNotification(this, kVX9MsgZoneCityStarted);
    }
    cKWCommandSetServices services = KWGetCommandSetServices();
    if (mCommand && services.zoneManager == mCommand) {
        services.zoneManager = nullptr;
        KWSetCommandSetServices(services);
    }
    ReleaseZoneMap();
    return true;
}

uint32 cVX9ZoneManager::GetZoneType(int32 x, int32 z) const {
    if (!mZoneMap)
        return 0;
    const int8 value = mZoneMap->GetCellValue(x, z);
    return value >= 0 && value < int8(kVX9ZoneTypeCount) ? static_cast<uint32>(value) : 0;
}

cIVX9SimGrid<int8>* cVX9ZoneManager::GetZoneGrid() {
    return mZoneMap;
}

int32 cVX9ZoneManager::GetZoneCount(int32 type) const {
    return static_cast<uint32>(type) < kVX9ZoneTypeCount ? mZoneCounts[type] : 0;
}

int32 cVX9ZoneManager::GetUndevelopedTileCount(int32 type) const {
    return static_cast<uint32>(type) < kVX9ZoneTypeCount ? mUndeveloped[type] : 0;
}

int32 cVX9ZoneManager::GetMinZoneSize(int32 type) const {
    return static_cast<uint32>(type) < kVX9ZoneTypeCount ? mMinSize[type] : 0;
}

int32 cVX9ZoneManager::GetMaxZoneSize(int32 type) const {
    return static_cast<uint32>(type) < kVX9ZoneTypeCount ? mMaxSize[type] : 0;
}

uint32 cVX9ZoneManager::GetZoneDragColor(int32 type) const {
    return static_cast<uint32>(type) < kVX9ZoneTypeCount ? mDragColor[type] : 0;
}

bool cVX9ZoneManager::GetTextureForZone(int32 type, cKWPersistResourceKey& key) const {
    if (static_cast<uint32>(type) >= kVX9ZoneTypeCount)
        return false;
    key = cKWPersistResourceKey{kVX9ZoneOverlayTextureType, kVX9ZoneOverlayTextureGroup, mOverlayTexture[type]};
    return true;
}

uint32 cVX9ZoneManager::GetDevelopmentFailureCount(int32 zoneType, int32 result) {
    if (static_cast<uint32>(zoneType) >= kVX9ZoneTypeCount || static_cast<uint32>(result) >= kResultCount)
        return 0;
    return mFailureCounts[{static_cast<uint8>(zoneType), static_cast<uint8>(result)}];
}

bool cVX9ZoneManager::PlaceZone(VX9CellRegion<int32>& region, int32 zoneType, bool commit, bool free, bool byPlayer,
                                bool ignoreSizeLimits, bool wholeLotsOnly, int64* costOut, int32* failureOut,
                                tVX9LotRefList* lotsOut) {
    cIVX9BudgetSimulator* budget = QP::spBudgetSim;
    const int64 funds = budget ? budget->GetTotalFunds() : 0;
    bool result = true;
    int32 failure = kVX9ZoneFailureNone;
    int64 cost = 0;
    std::vector<tChangedZoneCell> changed;
    tVX9LotRefList lots;
    const auto fail = [&](int32 code) {
        if (result) {
            result = false;
            failure = code;
        }
    };
    if (static_cast<uint32>(zoneType) >= kVX9ZoneTypeCount)
        zoneType = 0;
    const VX9Rect<int32> rect = region.rect;
    const int64 width = int64(rect.right) - rect.left + 1, depth = int64(rect.bottom) - rect.top + 1;
    const bool landfill = zoneType == int32(kVX9ZoneTypeLandfill);

    tVX9CityCellExtent extent;
    VX9GetCityCellExtent(extent);
    if (!ignoreSizeLimits && (width < mMinSize[zoneType] || depth < mMinSize[zoneType]))
        fail(kVX9ZoneFailureTooSmall);
    else if (!ignoreSizeLimits && (width > mMaxSize[zoneType] || depth > mMaxSize[zoneType]))
        fail(kVX9ZoneFailureTooLarge);
    else if (width > 0 && depth > 0) {
        for (int32 x = rect.left; x <= rect.right && result; ++x)
            for (int32 z = rect.top; z <= rect.bottom && result; ++z) {
                if (!ZoneRegionHas(region, x, z))
                    continue;
                // Cells outside the city are never zoned.
                if (x < 0 || z < 0 || x >= extent.cellCountX || z >= extent.cellCountZ) {
                    ZoneRegionClear(region, x, z);
                    continue;
                }
                const int8 old = static_cast<int8>(GetZoneType(x, z));
                const tVX9NetworkOnCell network = VX9FindNetworkOnCell(x, z, kVX9SurfaceNetworkMask);
                if (network && !landfill) {
                    if (zoneType != 0) {
                        ZoneRegionClear(region, x, z);
                        continue;
                    }
                    if (network.piece->GetNetworkFlag() & kVX9NetworkStreetBit)
                        cost += network.piece->GetCostOfDemolition();
                }
                if (QP::spTerrain && QP::spTerrain->CellHasWater(static_cast<uint32>(x), static_cast<uint32>(z))) {
                    if (landfill) {
                        fail(kVX9ZoneFailureLandfillWater);
                        break;
                    }
                    if (zoneType != 0 && zoneType != int32(kVX9ZoneTypeSeaport)) {
                        ZoneRegionClear(region, x, z);
                        continue;
                    }
                }
                cIVX9Lot* lot = QP::spLotManager ? QP::spLotManager->GetLot(x, z, false) : nullptr;
                if (lot) {
                    VX9Rect<int32> cells;
                    const bool known = lot->GetBoundingRect(cells);
                    const uint32 lotZone = lot->GetZoneType();
                    const bool outside = known && (cells.left < rect.left || cells.top < rect.top ||
                                                   cells.right > rect.right || cells.bottom > rect.bottom);
                    if ((wholeLotsOnly && outside) || lotZone == kVX9ZoneTypePlopped ||
                        lotZone == kVX9ZoneTypeAirport || lotZone == kVX9ZoneTypeSeaport) {
                        if (landfill) {
                            fail(kVX9ZoneFailureCannotClear);
                            break;
                        }
                        ZoneRegionClear(region, x, z);
                        continue;
                    }
                    cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
                    const bool keep = !configuration || (zoneType != 0 && configuration->IsCompatibleWithZoneType(zoneType));
                    if (!keep) {
                        cIVX9Occupant* building = lot->GetBuilding();
                        if (byPlayer && building && !building->CanRemove(2)) {
                            ZoneRegionClear(region, x, z);
                            continue;
                        }
                        const bool listed = std::any_of(lots.begin(), lots.end(),
                                                        [lot](const auto& held) { return held.get() == lot; });
                        if (!listed)
                            lots.emplace_back(lot);
                    }
                } else if (QP::spOccupantManager) {
                    cJNAutoRefCount<cIVX9Occupant> fill;
                    if (QP::spOccupantManager->GetFirstOccupantByStandardCityCell(*fill.AsPPTypeParam(), x, z,
                                                                                  kLandfillOccupantType) &&
                        fill && !fill->CanRemove(2)) {
                        fail(kVX9ZoneFailureCannotClear);
                        break;
                    }
                    if (!fill && landfill && network) {
                        fail(kVX9ZoneFailureCannotClear);
                        break;
                    }
                }
                changed.push_back({old, static_cast<uint16>(x), static_cast<uint16>(z)});
                if (zoneType != old)
                    cost += mDezoningCost[static_cast<uint8>(old) % kVX9ZoneTypeCount] + mZoningCost[zoneType];
            }
    }
    // Lots in the way are priced and removed by the demolition service, which the city has not yet:
    // a placement that must clear them cannot go ahead.
    if (!lots.empty())
        fail(kVX9ZoneFailureCannotClear);
    // Nor is there a landfill developer to take landfill zoning over yet.
    if (landfill)
        fail(kVX9ZoneFailureCannotClear);
    if (lotsOut)
        for (const auto& lot : lots)
            if (std::none_of(lotsOut->begin(), lotsOut->end(), [&lot](const auto& held) { return held.get() == lot.get(); }))
                lotsOut->push_back(lot);
    if (free)
        cost = 0;
    else if (!budget || funds < cost)
        fail(kVX9ZoneFailureFunds);
    if (result && commit) {
        if (!free && !budget->WithdrawFunds(cost))
            fail(kVX9ZoneFailureFunds);
        else if (!changed.empty()) {
            auto* cellsChanged = new VX9CellRegion<int32>(rect, false);
            for (const tChangedZoneCell& c : changed) {
                cellsChanged->cells.SetValue(uint32(c.x - rect.left), uint32(c.z - rect.top), true);
                if (mZoneMap)
                    mZoneMap->SetTractValue(c.x, c.z, static_cast<int8>(zoneType));
                --mZoneCounts[static_cast<uint8>(c.old) % kVX9ZoneTypeCount];
                ++mZoneCounts[zoneType];
            }
            if (QP::spZoneDeveloper)
                QP::spZoneDeveloper->DoParcellization(*cellsChanged, zoneType, byPlayer);
            cIKWMessageServer2* server = QP::spMS2;
            if (server) {
                cJNAutoRefCount<cJNMessage2ZoneChange> message(new cJNMessage2ZoneChange);
                message->SetType(kVX9MsgZoneChanged);
                message->SetVoid1(static_cast<cIVX9ZoneManager*>(this));
                message->SetIKWUnknown(static_cast<cIVX9ZoneManager*>(this));
                message->SetVoid2(cellsChanged);
                message->SetData3(static_cast<uint32>(zoneType));
                message->SetData4(byPlayer ? 1 : 0);
                server->MessagePost(message, false);
            } else {
                delete cellsChanged;
            }
        }
    }
    if (costOut)
        *costOut = cost;
    if (failureOut)
        *failureOut = failure;
    return result;
}

void cVX9ZoneManager::DezoneUnderNetwork(cIKWUnknown* object) {
    auto* occupant = static_cast<cIVX9Occupant*>(object);
    if (!occupant || occupant->GetType() != kVX9OccupantTypeNetwork)
        return;
    cJNAutoRefCount<cIVX9NetworkOccupant> piece;
    if (!occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) || !piece ||
        (piece->GetNetworkFlag() & kKeepsZoningNetworkFlags) != 0)
        return;
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    if (cells.right < cells.left || cells.bottom < cells.top)
        return;
    VX9CellRegion<int32> region(cells, true);
    PlaceZone(region, 0, true, true, false, true, true, nullptr, nullptr, nullptr);
}

bool cVX9ZoneManager::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (standard->GetType()) {
    case kVX9MsgOccupantInserted:
        DezoneUnderNetwork(static_cast<cIKWUnknown*>(standard->GetVoid1()));
        break;
    case kVX9MsgZoneCityStarted:
        // After the other start switches (a road dragged at the same moment comes first).
        if (std::string value; VX9GetZoneDragSwitch(value) && QP::spMS2) {
            cJNAutoRefCount<cJNMessage2Standard> later(new cJNMessage2Standard);
            later->SetType(kVX9MsgZoneDragReplay);
            QP::spMS2->GeneralMessagePostToTarget(later, static_cast<cIKWMessageTarget2*>(this));
        }
        break;
    case kVX9MsgZoneDragReplay:
        ReplayZoneDragSwitch();
        break;
    default:
        break;
    }
    return true;
}

void cVX9ZoneManager::ReplayZoneDragSwitch() {
    std::string value;
    if (!VX9GetZoneDragSwitch(value))
        return;
    const std::optional<tVX9ZoneDrag> drag = VX9ParseZoneDrag(value);
    if (!drag) {
        MacDebug::MessageToConsole("ZoneDrag: \"%s\" is not a zone type and four cell numbers z,x1,z1,x2,z2.",
                                   value.c_str());
        return;
    }
    VX9CellRegion<int32> region(drag->cells, true);
    int64 cost = 0;
    int32 failure = 0;
    const bool zoned = PlaceZone(region, drag->zoneType, true, false, true, false, false, &cost, &failure, nullptr);
    MacDebug::MessageToConsole("ZoneDrag: zone %d over %d,%d to %d,%d: %s (failure %d, cost %lld).", drag->zoneType,
                               drag->cells.left, drag->cells.top, drag->cells.right, drag->cells.bottom,
                               zoned ? "zoned" : "not zoned", failure, static_cast<long long>(cost));
}

// ---- Stored form ----

bool cVX9ZoneManager::WriteResultMap(cIKWOStream& stream, const tResultMap& map) {
    stream.SetUint32(static_cast<uint32>(map.size()));
    for (const auto& [key, count] : map) {
        stream.SetSint8(static_cast<int8>(key.first));
        stream.SetSint8(static_cast<int8>(key.second));
        stream.SetUint32(count);
    }
    return !stream.GetError();
}

bool cVX9ZoneManager::ReadResultMap(cIKWIStream& stream, tResultMap& map) {
    map.clear();
    uint32 count = 0;
    if (!stream.GetUint32(count) || count > kMostResultEntries || !stream.CheckCount(count, 6))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        int8 zone = 0, result = 0;
        uint32 value = 0;
        if (!stream.GetSint8(zone) || !stream.GetSint8(result) || !stream.GetUint32(value))
            return false;
        map[{static_cast<uint8>(zone), static_cast<uint8>(result)}] = value;
    }
    return true;
}

bool cVX9ZoneManager::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    VX9WriteKWSerializable(stream, mZoneMap ? static_cast<cIKWSerializable*>(mZoneMap) : nullptr);
    for (const auto* table : {&mZoneCounts, &mUndeveloped, &mThirdCounts})
        for (int32 v : *table)
            stream.SetSint32(v);
    for (int32 v : {mUndevelopedTotal, mReserved1, mAbandonedTotal, mReserved2})
        stream.SetSint32(v);
    for (const auto* table : {&mMinSize, &mMaxSize})
        for (int32 v : *table)
            stream.SetSint32(v);
    for (const auto* table : {&mZoningCost, &mDezoningCost})
        for (int64 v : *table)
            stream.SetSint64(v);
    for (const auto* table : {&mOverlayTexture, &mDragColor})
        for (uint32 v : *table)
            stream.SetUint32(v);
    stream.SetUint8(mAlpha);
    WriteResultMap(stream, mFailureCounts);
    WriteResultMap(stream, mSecondCounts);
    // The services the manager works with; the pollution simulator has no place in this city yet.
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(QP::spCity));
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(QP::spOccupantManager));
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(QP::spTerrain));
    VX9WriteKWSerializable(stream, nullptr);
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(QP::spBudgetSim));
    return !stream.GetError();
}

bool cVX9ZoneManager::Read(cIKWIStream& stream) {
    mLoaded = true;
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion)
        return false;
    cIVX9SimGrid<int8>* grid = nullptr;
    if (!VX9ReadStoredReference(stream, kIVX9SimGridIID, reinterpret_cast<void**>(&grid)))
        return false;
    cJNAutoRefCount<cIVX9SimGrid<int8>> map(grid);
    if (grid)
        grid->Release(); // `map` holds it
    // Only a signed-byte grid is a zone map. Its size is checked against the city once the whole
    // city is read (FitsCitySize): while a saved city is read the grid may not be read yet.
    if (map) {
        cJNAutoRefCount<cIKWSerializable> serial;
        if (!map->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
            serial->GetKWCLSID() != kVX9ZoneMapTypeTag)
            return false;
    }
    std::array<int32, kVX9ZoneTypeCount> counts[3];
    for (auto& table : counts)
        for (int32& v : table)
            stream.GetSint32(v);
    int32 totals[4] = {};
    for (int32& v : totals)
        stream.GetSint32(v);
    std::array<int32, kVX9ZoneTypeCount> sizes[2];
    for (auto& table : sizes)
        for (int32& v : table)
            stream.GetSint32(v);
    std::array<int64, kVX9ZoneTypeCount> costs[2];
    for (auto& table : costs)
        for (int64& v : table)
            stream.GetSint64(v);
    std::array<uint32, kVX9ZoneTypeCount> looks[2];
    for (auto& table : looks)
        for (uint32& v : table)
            stream.GetUint32(v);
    uint8 alpha = 0;
    stream.GetUint8(alpha);
    tResultMap failures, seconds;
    if (stream.GetError() || !ReadResultMap(stream, failures) || !ReadResultMap(stream, seconds))
        return false;
    for (int i = 0; i < 5; ++i) {
        cIKWUnknown* service = nullptr;
        if (!VX9ReadStoredReference(stream, kIKWUnknownIID, reinterpret_cast<void**>(&service)))
            return false;
        if (service)
            service->Release(); // Init takes the city's services afresh
    }
    if (stream.GetError())
        return false;
    // The whole record was good: it replaces what the manager held.
    ReleaseZoneMap();
    if (map)
        mZoneMap = static_cast<cVX9SimGrid<int8>*>(map.Detach());
    mZoneCounts = counts[0];
    mUndeveloped = counts[1];
    mThirdCounts = counts[2];
    mUndevelopedTotal = totals[0];
    mReserved1 = totals[1];
    mAbandonedTotal = totals[2];
    mReserved2 = totals[3];
    mMinSize = sizes[0];
    mMaxSize = sizes[1];
    mZoningCost = costs[0];
    mDezoningCost = costs[1];
    mOverlayTexture = looks[0];
    mDragColor = looks[1];
    mAlpha = alpha;
    mFailureCounts.swap(failures);
    mSecondCounts.swap(seconds);
    return true;
}

uint32 KWCOM_cVX9ZoneManagerCLSID() {
    return kVX9ZoneManagerCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9ZoneManager() {
    return static_cast<cIVX9ZoneManager*>(new cVX9ZoneManager);
}
