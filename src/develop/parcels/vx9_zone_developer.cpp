#include "develop/parcels/vx9_zone_developer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>

#include "city/grid/city_cell_extent.h"
#include "develop/lots/vx9_lot.h"
#include "develop/zones/vx9_network_on_cell.h"
#include "framework/commands/command_set_services.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kStreetType = 3;
// Networks a lot may face: road, street, avenue, one-way road, dirt road.
constexpr uint32 kLotFriendlyNetworks = 0xC49;
constexpr uint32 kKeepsLotsNetworkFlags = 0x80200090;
constexpr uint32 kPowerPoleType = 0x2890D4DE;

std::mt19937& ParcelRandom() {
    static std::mt19937 generator(0x5EEDu);
    return generator;
}

bool ParcelRegionHas(const VX9CellRegion<int32>& region, int32 x, int32 z) {
    const int64 a = int64(x) - region.rect.left, b = int64(z) - region.rect.top;
    return a >= 0 && b >= 0 && a < region.cells.FirstSize() && b < region.cells.SecondSize() &&
           region.cells.GetValue(static_cast<uint32>(a), static_cast<uint32>(b));
}

void ParcelRegionSet(VX9CellRegion<int32>& region, int32 x, int32 z, bool on) {
    region.cells.SetValue(static_cast<uint32>(x - region.rect.left), static_cast<uint32>(z - region.rect.top), on);
}

// The region shrunk to the bounding rectangle of its member cells; an empty region keeps its
// bounds with no cell set.
VX9CellRegion<int32> ParcelShrink(const VX9CellRegion<int32>& region) {
    int32 x1 = std::numeric_limits<int32>::max(), z1 = x1, x2 = std::numeric_limits<int32>::min(), z2 = x2;
    for (int32 x = region.rect.left; x <= region.rect.right; ++x)
        for (int32 z = region.rect.top; z <= region.rect.bottom; ++z)
            if (ParcelRegionHas(region, x, z)) {
                x1 = std::min(x1, x), z1 = std::min(z1, z), x2 = std::max(x2, x), z2 = std::max(z2, z);
            }
    if (x1 > x2)
        return VX9CellRegion<int32>(region.rect, false);
    VX9CellRegion<int32> shrunk(VX9Rect<int32>(x1, z1, x2, z2), false);
    for (int32 x = x1; x <= x2; ++x)
        for (int32 z = z1; z <= z2; ++z)
            if (ParcelRegionHas(region, x, z))
                ParcelRegionSet(shrunk, x, z, true);
    return shrunk;
}

bool ParcelIsRCI(int32 type) {
    return type >= 1 && type <= 9;
}

int32 ParcelDensity(int32 zone) {
    switch (zone) {
    case 1: case 4: case 7: return 1;
    case 2: case 5: case 8: return 2;
    case 3: case 6: case 9: return 3;
    default: return 0;
    }
}

} // namespace

void cVX9ZoneDeveloper::SeedRandom(uint32 seed) {
    ParcelRandom().seed(seed);
}

cVX9ZoneDeveloper::cVX9ZoneDeveloper() = default;

cVX9ZoneDeveloper::~cVX9ZoneDeveloper() {
    ClearLotMap();
}

bool cVX9ZoneDeveloper::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9ZoneDeveloperIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9ZoneDeveloper*>(this);
    else if (iid == kIVX9LotManagerIID)
        *out = static_cast<cIVX9LotManager*>(this);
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

uint32 cVX9ZoneDeveloper::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9ZoneDeveloper::GetKWCLSID() const {
    return kVX9ZoneDeveloperCLSID;
}

void cVX9ZoneDeveloper::SizeMap() {
    tVX9CityCellExtent extent;
    if (!VX9GetCityCellExtent(extent))
        extent = tVX9CityCellExtent{0, 0, 16.0f, 16.0f};
    mCellsX = std::clamp(extent.cellCountX, 0, 256);
    mCellsZ = std::clamp(extent.cellCountZ, 0, 256);
    mMap.assign(size_t(mCellsX), std::vector<cVX9Lot*>(size_t(mCellsZ), nullptr));
}

bool cVX9ZoneDeveloper::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (mMap.empty()) {
        SizeMap();
    } else {
        for (int32 x = 0; x < mCellsX; ++x)
            for (int32 z = 0; z < mCellsZ; ++z)
                if (cVX9Lot* lot = GetLot(x, z, true) ? LotAt(x, z) : nullptr)
                    lot->Init();
    }
    if (cIKWMessageServer2* server = QP::spMS2) {
        server->AddNotification(this, kVX9MsgOccupantInserted);
        server->AddNotification(this, kVX9MsgCityLoaded);
    }
    return true;
}

bool cVX9ZoneDeveloper::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (cIKWMessageServer2* server = QP::spMS2) {
        server->RemoveNotification(this, kVX9MsgOccupantInserted);
        server->RemoveNotification(this, kVX9MsgCityLoaded);
    }
    ClearLotMap();
    return true;
}

void cVX9ZoneDeveloper::ClearLotMap() {
    for (int32 x = 0; x < mCellsX; ++x)
        for (int32 z = 0; z < mCellsZ; ++z)
            if (cVX9Lot* lot = LotAt(x, z))
                DeleteLot(lot);
    mMap.clear();
    mLots.Clear();
}

// ---- The lot map ----

cIVX9Lot* cVX9ZoneDeveloper::GetLot(int32 x, int32 z, bool atLocationOnly) const {
    cVX9Lot* lot = LotAt(x, z);
    if (!lot || !atLocationOnly)
        return lot;
    int32 lx = 0, lz = 0;
    lot->GetLocation(lx, lz);
    return lx == x && lz == z ? lot : nullptr;
}

cIVX9Lot* cVX9ZoneDeveloper::GetOccupantLot(cIVX9Occupant* occupant) const {
    if (!occupant)
        return nullptr;
    float p[3];
    occupant->GetPosition(p);
    cIVX9Lot* lot = GetLot(static_cast<int32>(std::floor(p[0] / 16.0f)), static_cast<int32>(std::floor(p[2] / 16.0f)), false);
    if (lot)
        lot->AddRef();
    return lot;
}

void cVX9ZoneDeveloper::GetAllLots(std::vector<cIVX9Lot*>& out) const {
    out.clear();
    mLots.ForEach([&out](cIVX9Lot* lot) { out.push_back(lot); });
}

int32 cVX9ZoneDeveloper::GetLotsInCellRect(tVX9LotRefList& out, int32 x1, int32 z1, int32 x2, int32 z2,
                                           bool originOnly) const {
    out.clear();
    x1 = std::max(x1, 0), z1 = std::max(z1, 0);
    x2 = std::min(x2, mCellsX - 1), z2 = std::min(z2, mCellsZ - 1);
    if (x1 > x2 || z1 > z2)
        return 0;
    if (originOnly) {
        for (int32 z = z1; z <= z2; ++z)
            for (int32 x = x1; x <= x2; ++x)
                if (cIVX9Lot* lot = GetLot(x, z, true))
                    out.emplace_back(lot);
        return static_cast<int32>(out.size());
    }
    for (int32 x = x1; x <= x2; ++x)
        for (int32 z = z1; z <= z2; ++z) {
            cVX9Lot* lot = LotAt(x, z);
            if (!lot || (z > z1 && LotAt(x, z - 1) == lot) || (x > x1 && LotAt(x - 1, z) == lot))
                continue;
            out.emplace_back(lot);
        }
    return static_cast<int32>(out.size());
}

int32 cVX9ZoneDeveloper::GetLotsSurroundingRect(const VX9Rect<int32>& rect, std::vector<cIVX9Lot*>& out,
                                                int32 sideMask) const {
    int32 mask = sideMask & 0xF;
    if (rect.top <= 0)
        mask &= ~1;
    if (rect.right + 1 >= mCellsX)
        mask &= ~2;
    if (rect.bottom + 1 >= mCellsZ)
        mask &= ~4;
    if (rect.left <= 0)
        mask &= ~8;
    int32 added = 0;
    const int32 x1 = std::max(rect.left - 1, 0), z1 = std::max(rect.top - 1, 0);
    const int32 x2 = std::min(rect.right + 1, mCellsX - 1), z2 = std::min(rect.bottom + 1, mCellsZ - 1);
    for (int32 x = x1; x <= x2; ++x)
        for (int32 z = z1; z <= z2; ++z) {
            const bool ring = x < rect.left || x > rect.right || z < rect.top || z > rect.bottom;
            cVX9Lot* lot = ring ? LotAt(x, z) : nullptr;
            if (!lot)
                continue;
            VX9Rect<int32> cells;
            lot->GetBoundingRect(cells);
            if (cells.left <= rect.right && cells.right >= rect.left && cells.top <= rect.bottom && cells.bottom >= rect.top)
                continue;
            const bool side = ((mask & 1) && z == rect.top - 1) || ((mask & 2) && x == rect.right + 1) ||
                              ((mask & 4) && z == rect.bottom + 1) || ((mask & 8) && x == rect.left - 1);
            if (sideMask != 0xF && !side)
                continue;
            if (std::find(out.begin(), out.end(), lot) == out.end()) {
                out.push_back(lot);
                ++added;
            }
        }
    return added;
}

void cVX9ZoneDeveloper::GetLotsSurroundingLot(const cIVX9Lot* lot, std::list<cIVX9Lot*>& out, int32 edgeMask) const {
    VX9Rect<int32> cells;
    if (!lot || !lot->GetBoundingRect(cells))
        return;
    std::vector<cIVX9Lot*> found(out.begin(), out.end());
    const size_t before = found.size();
    GetLotsSurroundingRect(cells, found, edgeMask);
    for (size_t i = before; i < found.size(); ++i) {
        found[i]->AddRef();
        out.push_back(found[i]);
    }
}

void cVX9ZoneDeveloper::GetVerticesAtEdgeOfLot(const VX9Rect<int32>& r, int32 side, VX9Rect<int32>& out) const {
    if (side & 1)
        out = VX9Rect<int32>(r.left, r.top, r.right + 1, r.top);
    else if (side & 2)
        out = VX9Rect<int32>(r.right + 1, r.top, r.right + 1, r.bottom + 1);
    else if (side & 4)
        out = VX9Rect<int32>(r.left, r.bottom + 1, r.right + 1, r.bottom + 1);
    else if (side & 8)
        out = VX9Rect<int32>(r.left, r.top, r.left, r.bottom + 1);
}

bool cVX9ZoneDeveloper::GetNeighborCellsAtEdgeOfLot(const VX9Rect<int32>& r, int32 side, VX9Rect<int32>& out) const {
    out = VX9Rect<int32>(0, 0, -1, -1);
    if (side & 1) {
        if (r.top > 0)
            out = VX9Rect<int32>(r.left, r.top - 1, r.right, r.top - 1);
    } else if (side & 2) {
        if (r.right + 1 < mCellsX)
            out = VX9Rect<int32>(r.right + 1, r.top, r.right + 1, r.bottom);
    } else if (side & 4) {
        if (r.bottom + 1 < mCellsZ)
            out = VX9Rect<int32>(r.left, r.bottom + 1, r.right, r.bottom + 1);
    } else if (side & 8) {
        if (r.left > 0)
            out = VX9Rect<int32>(r.left - 1, r.top, r.left - 1, r.bottom);
    }
    return out.left <= out.right;
}

void cVX9ZoneDeveloper::GetLotVertexAltitudeAdjustmentRange(int32 vx, int32 vz, float& lower, float& upper) const {
    lower = upper = std::numeric_limits<float>::max();
    for (int32 x = vx - 1; x <= vx; ++x)
        for (int32 z = vz - 1; z <= vz; ++z)
            if (cVX9Lot* lot = LotAt(x, z); lot && lot->GetState() >= kVX9LotStateConstructing)
                lower = upper = 32.0f;
}

float cVX9ZoneDeveloper::GetLotSavvyTerrainVertexAltitude(int32 vx, int32 vz, const cIVX9Lot* excluded,
                                                          bool* onLot) const {
    const int32 cells[4][2] = {{vx - 1, vz - 1}, {vx, vz - 1}, {vx - 1, vz}, {vx, vz}};
    for (const auto& c : cells) {
        const cVX9Lot* lot = LotAt(c[0], c[1]);
        if (lot && lot != excluded && (lot->GetFlags() & kVX9LotFlagLevelled)) {
            if (onLot)
                *onLot = true;
            return lot->GetAltitude();
        }
    }
    if (onLot)
        *onLot = false;
    return QP::spTerrain ? QP::spTerrain->GetAltitudeAtVertex(vx, vz) : 0.0f;
}

float cVX9ZoneDeveloper::GetLotSavvyTerrainAltitude(float x, float z, bool* onLot) const {
    const int32 cx = std::clamp(int32(std::nearbyint(x / 16.0f - 0.499f)), 0, std::max(mCellsX - 1, 0));
    const int32 cz = std::clamp(int32(std::nearbyint(z / 16.0f - 0.499f)), 0, std::max(mCellsZ - 1, 0));
    if (const cVX9Lot* lot = LotAt(cx, cz); lot && (lot->GetFlags() & kVX9LotFlagLevelled)) {
        if (onLot)
            *onLot = true;
        return lot->GetAltitude();
    }
    if (onLot)
        *onLot = false;
    return QP::spTerrain ? QP::spTerrain->GetAltitude(x, z) : 0.0f;
}

float cVX9ZoneDeveloper::GetLotSavvyCellAltitude(int32 x, int32 z, bool* onLot) const {
    if (const cVX9Lot* lot = LotAt(x, z); lot && (lot->GetFlags() & kVX9LotFlagLevelled)) {
        if (onLot)
            *onLot = true;
        return lot->GetAltitude();
    }
    if (onLot)
        *onLot = false;
    return QP::spTerrain ? QP::spTerrain->GetAltitude((float(x) + 0.5f) * 16.0f, (float(z) + 0.5f) * 16.0f) : 0.0f;
}

cIVX9Lot* cVX9ZoneDeveloper::GetRandomLot() const {
    if (mCellsX <= 0 || mCellsZ <= 0)
        return nullptr;
    for (int32 i = 0; i < 999; ++i) {
        const int32 x = std::uniform_int_distribution<int32>(0, mCellsX - 1)(ParcelRandom());
        const int32 z = std::uniform_int_distribution<int32>(0, mCellsZ - 1)(ParcelRandom());
        if (cVX9Lot* lot = LotAt(x, z))
            return lot;
    }
    return nullptr;
}

bool cVX9ZoneDeveloper::ExistsNetworkOfType(int32 x, int32 z, uint32 typeMask) const {
    return static_cast<bool>(VX9FindNetworkOnCell(x, z, typeMask));
}

int32 cVX9ZoneDeveloper::CanCreateLotOnCell(int32 x, int32 z, bool allowUnzoned, bool waterOK) const {
    if (!InCity(x, z) || (mWorkingRegion && !ParcelRegionHas(*mWorkingRegion, x, z)))
        return kVX9LotCheckOutside;
    if (!waterOK && QP::spTerrain && QP::spTerrain->CellHasWater(uint32(x), uint32(z)))
        return kVX9LotCheckWater;
    if (!allowUnzoned) {
        const int32 zone = QP::spZoneManager ? int32(QP::spZoneManager->GetZoneType(x, z)) : 0;
        const bool zoned = mZoneBeingDeveloped != 0 ? zone == mZoneBeingDeveloped : ParcelIsRCI(zone);
        if (!zoned)
            return kVX9LotCheckNotZoned;
    }
    if (ExistsNetworkOfType(x, z, kVX9SurfaceNetworkMask))
        return kVX9LotCheckNetwork;
    if (LotAt(x, z))
        return kVX9LotCheckOtherLot;
    return kVX9LotCheckFree;
}

int32 cVX9ZoneDeveloper::CanCreateLot(int32 x, int32 z, int32 width, int32 depth, bool allowUnzoned,
                                      bool waterOK) const {
    int32 worst = kVX9LotCheckFree;
    for (int32 i = x; i < x + width && worst > 0; ++i)
        for (int32 j = z; j < z + depth && worst > 0; ++j)
            worst = std::min(worst, CanCreateLotOnCell(i, j, allowUnzoned, waterOK));
    return worst;
}

bool cVX9ZoneDeveloper::CreateLotIfPossible(int32 x, int32 z, int32 width, int32 depth, int32 facing, cIVX9Lot*& out,
                                            bool allowUnzoned, bool waterOK) {
    out = nullptr;
    if (CanCreateLot(x, z, width, depth, allowUnzoned, waterOK) != kVX9LotCheckFree)
        return false;
    if (facing == -1)
        CreateLotToFaceRoad(x, z, width, depth, {}, out);
    else
        CreateLot(x, z, width, depth, facing, out);
    return out != nullptr;
}

bool cVX9ZoneDeveloper::CreateLot(int32 x, int32 z, int32 width, int32 depth, int32 facing, cIVX9Lot*& out) {
    width = std::max(width, 1);
    depth = std::max(depth, 1);
    auto* lot = new cVX9Lot(x, z, width, depth, facing);
    lot->AddRef(); // the map's
    lot->Init();
    lot->SetState(kVX9LotStateEmpty, 0, 0);
    for (int32 i = x; i < x + width; ++i)
        for (int32 j = z; j < z + depth; ++j)
            if (InCity(i, j))
                mMap[size_t(i)][size_t(j)] = lot;
    if (mInsertionPoint)
        mLots.AddAfter(mInsertionPoint, lot);
    else
        mLots.AddToEnd(lot);
    lot->AddRef(); // the caller's
    out = lot;
    return true;
}

void cVX9ZoneDeveloper::DeleteLot(cIVX9Lot* face) {
    if (!face)
        return;
    // The lot is held across its removal: the map's reference may be the last.
    cJNAutoRefCount<cIVX9Lot> hold(face);
    VX9Rect<int32> cells;
    face->GetBoundingRect(cells);
    for (int32 x = cells.left; x <= cells.right; ++x)
        for (int32 z = cells.top; z <= cells.bottom; ++z)
            if (LotAt(x, z) == face)
                mMap[size_t(x)][size_t(z)] = nullptr;
    if (mLots.Remove(face)) {
        auto* lot = static_cast<cVX9Lot*>(face);
        lot->Shutdown();
        lot->Release(); // the map's reference only
    }
}

void cVX9ZoneDeveloper::DeleteLots(int32 x1, int32 z1, int32 x2, int32 z2) {
    tVX9LotRefList lots;
    GetLotsInCellRect(lots, x1, z1, x2, z2, false);
    for (const auto& lot : lots)
        DeleteLot(lot.get());
}

// ---- Parcelling ----

void cVX9ZoneDeveloper::SetOptions(bool swap, bool streetExtension, bool singleLot) {
    mSwap = swap;
    mStreetExtension = streetExtension;
    mSingleLot = singleLot;
}

void cVX9ZoneDeveloper::PostDefer(bool defer) {
    if (cIKWMessageServer2* server = QP::spMS2) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MsgDeferOccupantOperations);
        message->SetData1(defer ? 1 : 0);
        server->MessagePost(message, false);
    }
}

bool cVX9ZoneDeveloper::StreetsAvailable() const {
    cIKWCommandCity* city = KWGetCommandSetServices().city;
    return mStreetExtension && city && city->GetNetworkTool(kStreetType);
}

bool cVX9ZoneDeveloper::PlaceStreet(int32 x1, int32 z1, int32 x2, int32 z2) {
    cIKWCommandCity* city = KWGetCommandSetServices().city;
    cIKWCommandNetworkTool* tool = city ? city->GetNetworkTool(kStreetType) : nullptr;
    return tool && tool->PlaceNetworkOccupants(x1, z1, x2, z2);
}

// A straight street over the cells of the working region, placed run by run; a refused run is
// tried again a cell shorter at either end or both.
void cVX9ZoneDeveloper::DrawStreet(int32 x1, int32 z1, int32 x2, int32 z2, bool cellByCell) {
    const auto member = [this](int32 x, int32 z) {
        return InCity(x, z) && (!mWorkingRegion || ParcelRegionHas(*mWorkingRegion, x, z));
    };
    if (x1 == x2 && z1 == z2) {
        if (member(x1, z1))
            PlaceStreet(x1, z1, x1, z1);
        return;
    }
    const int32 dx = (x2 > x1) - (x2 < x1), dz = (z2 > z1) - (z2 < z1);
    const int32 steps = std::max(std::abs(x2 - x1), std::abs(z2 - z1));
    int32 i = 0;
    while (i <= steps) {
        while (i <= steps && !member(x1 + dx * i, z1 + dz * i))
            ++i;
        if (i > steps)
            break;
        const int32 first = i;
        while (i + 1 <= steps && member(x1 + dx * (i + 1), z1 + dz * (i + 1)))
            ++i;
        const int32 last = i;
        const auto at = [&](int32 k, int32& x, int32& z) { x = x1 + dx * k, z = z1 + dz * k; };
        int32 ax, az, bx, bz;
        at(first, ax, az);
        at(last, bx, bz);
        if (!(cellByCell && first == last) && !PlaceStreet(ax, az, bx, bz)) {
            int32 cx, cz, ex, ez;
            at(std::min(first + 1, last), cx, cz);
            at(std::max(last - 1, first), ex, ez);
            if (!PlaceStreet(cx, cz, bx, bz) && !PlaceStreet(ax, az, ex, ez))
                PlaceStreet(cx, cz, ex, ez);
        }
        if (cellByCell)
            for (int32 k = first; k <= last; ++k) {
                int32 x, z;
                at(k, x, z);
                PlaceStreet(x, z, x, z);
            }
        i = last + 1;
    }
}

uint32 cVX9ZoneDeveloper::ConnectedSides(int32 x, int32 z, uint32 networkType) const {
    const tVX9NetworkOnCell network = VX9FindNetworkOnCell(x, z, 1u << networkType);
    uint32 sides = 0;
    if (network)
        for (uint32 side = 0; side < 4; ++side)
            if (network.piece->ConnectsToNeighbor((side + 1) % 4, networkType))
                sides |= 1u << side;
    return sides;
}

void cVX9ZoneDeveloper::ExtendAsStreets(const VX9Rect<int32>& r, uint32 networkType) {
    for (int32 x = r.left; x <= r.right; ++x)
        for (int32 z = r.top; z <= r.bottom; ++z) {
            if (!ExistsNetworkOfType(x, z, 1u << networkType))
                continue;
            uint32 sides = 0;
            for (uint32 type : {0u, 10u, 3u, 11u})
                sides |= ConnectedSides(x, z, type);
            if ((x + z) % 2 != 0)
                sides |= ConnectedSides(x, z, 6);
            if (std::popcount(sides) != 1)
                continue;
            const int32 side = std::countr_zero(sides);
            const int32 ends[4][2] = {{x, r.bottom}, {r.left, z}, {x, r.top}, {r.right, z}};
            if (ends[side][0] != x || ends[side][1] != z)
                DrawStreet(x, z, ends[side][0], ends[side][1], false);
        }
}

void cVX9ZoneDeveloper::LayInJogStreets(const VX9Rect<int32>& r, uint32 networkType) {
    struct Side {
        bool exists;
        int32 fixed;     // the outside line
        int32 own;       // the rectangle's first line on that side
        bool alongX;     // the line runs along x
        uint32 away;     // the lot side pointing away from the rectangle
    };
    const Side sides[4] = {{r.top > 0, r.top - 1, r.top, true, 0},
                           {r.bottom < mCellsZ - 1, r.bottom + 1, r.bottom, true, 2},
                           {r.left > 0, r.left - 1, r.left, false, 3},
                           {r.right < mCellsX - 1, r.right + 1, r.right, false, 1}};
    for (const Side& side : sides) {
        if (!side.exists)
            continue;
        bool deadEnd = false, along = false;
        const int32 from = side.alongX ? r.left : r.top, to = side.alongX ? r.right : r.bottom;
        for (int32 i = from; i <= to && !along; ++i) {
            const int32 x = side.alongX ? i : side.fixed, z = side.alongX ? side.fixed : i;
            if (ExistsNetworkOfType(x, z, 1u << networkType) && ConnectedSides(x, z, networkType) == (1u << side.away))
                deadEnd = true;
            const uint32 alongMask = side.alongX ? (2u | 8u) : (1u | 4u);
            for (uint32 type : {6u, 0u, 10u, 3u, 11u})
                if (ConnectedSides(x, z, type) & alongMask)
                    along = true;
        }
        if (!along && deadEnd) {
            if (side.alongX)
                DrawStreet(r.left, side.own, r.right, side.own, true);
            else
                DrawStreet(side.own, r.top, side.own, r.bottom, true);
        }
    }
}

VX9CellRegion<int32> cVX9ZoneDeveloper::ParcellizableCells(const VX9CellRegion<int32>& region) {
    VX9CellRegion<int32> cells(region.rect, false);
    for (int32 x = region.rect.left; x <= region.rect.right; ++x)
        for (int32 z = region.rect.top; z <= region.rect.bottom; ++z) {
            if (!ParcelRegionHas(region, x, z) || !InCity(x, z))
                continue;
            if (mZoneBeingDeveloped != 0 && ExistsNetworkOfType(x, z, kVX9SurfaceNetworkMask))
                continue;
            if (QP::spTerrain && QP::spTerrain->CellHasWater(uint32(x), uint32(z)))
                continue;
            if (cVX9Lot* lot = LotAt(x, z)) {
                cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
                const int32 lotZone = int32(lot->GetZoneType());
                const bool keep = configuration ? configuration->IsCompatibleWithZoneType(mZoneBeingDeveloped)
                                                : (lotZone >= 1 && lotZone <= 6 && mZoneBeingDeveloped >= 1 &&
                                                   mZoneBeingDeveloped <= 6);
                if (keep)
                    continue;
                DeleteLot(lot);
            }
            ParcelRegionSet(cells, x, z, true);
        }
    return cells;
}

cVX9ZoneDeveloper::tBoundary cVX9ZoneDeveloper::ExamineBoundaries(const VX9CellRegion<int32>& region) const {
    tBoundary b;
    const int32 start = mStreetExtension ? 0 : 1;
    std::fill(std::begin(b.condition), std::end(b.condition), start);
    const VX9Rect<int32>& r = region.rect;
    const auto examine = [&](int32 x, int32 z, int32 side) {
        int32& c = b.condition[side];
        int32& s = b.score[side];
        const tVX9NetworkOnCell network = VX9FindNetworkOnCell(x, z, kVX9SurfaceNetworkMask);
        if (network) {
            const uint32 flags = network.piece->GetNetworkFlag();
            if (flags & 0x104)
                c = 2, s += 5;
            else if (flags & 0x808)
                c = std::max(c, 1), s += 30;
            else if (flags & 0x401)
                c = std::max(c, 1), s += 100;
            else if (flags & 0x40)
                c = std::max(c, 1), s += 400;
            else if (flags & 0x2)
                c = 2, s += 5;
        } else if (LotAt(x, z) || (QP::spTerrain && QP::spTerrain->CellHasWater(uint32(x), uint32(z)))) {
            c = 2, s += 5;
        } else if (QP::spOccupantManager) {
            // A building or a power pole on the cell blocks the side.
            for (uint32 type : {kVX9OccupantTypeBuilding, kPowerPoleType}) {
                cJNAutoRefCount<cIVX9Occupant> found;
                if (QP::spOccupantManager->GetFirstOccupantByStandardCityCell(*found.AsPPTypeParam(), x, z, type) && found)
                    c = 2, s += 5;
            }
        }
        if (c == 0)
            s += 1;
    };
    for (int32 x = r.left; x <= r.right; ++x) {
        if (ParcelRegionHas(region, x, r.top) && r.top > 0)
            examine(x, r.top - 1, 0);
        if (ParcelRegionHas(region, x, r.bottom) && r.bottom + 1 < mCellsZ)
            examine(x, r.bottom + 1, 2);
    }
    for (int32 z = r.top; z <= r.bottom; ++z) {
        if (ParcelRegionHas(region, r.left, z) && r.left > 0)
            examine(r.left - 1, z, 3);
        if (ParcelRegionHas(region, r.right, z) && r.right + 1 < mCellsX)
            examine(r.right + 1, z, 1);
    }
    b.primary = 0;
    for (int32 side = 1; side < 4; ++side)
        if (b.score[side] > b.score[b.primary])
            b.primary = side;
    if (b.primary == 0 || b.primary == 2)
        b.second = b.score[1] > b.score[3] ? 1 : 3;
    else
        b.second = b.score[2] >= b.score[0] ? 2 : 0;
    b.orientation = true;
    const int32 width = r.right - r.left + 1, depth = r.bottom - r.top + 1;
    if (mStreetExtension && StreetsAvailable() && (mZoneBeingDeveloped == 1 || mZoneBeingDeveloped == 2) &&
        width > 2 && depth > 2) {
        b.orientation = false;
        std::swap(b.primary, b.second);
    }
    if (mSwap) {
        b.orientation = !b.orientation;
        std::swap(b.primary, b.second);
    }
    return b;
}

bool cVX9ZoneDeveloper::CreateLotToFaceRoad(int32 x, int32 z, int32 width, int32 depth, std::vector<int32> preferred,
                                            cIVX9Lot*& out) {
    out = nullptr;
    if (preferred.empty()) {
        const int32 first = std::uniform_int_distribution<int32>(0, 3)(ParcelRandom());
        for (int32 i = 0; i < 4; ++i)
            preferred.push_back((first + i) % 4);
    }
    int32 chosen = preferred.front();
    const VX9Rect<int32> rect(x, z, x + width - 1, z + depth - 1);
    for (int32 facing : preferred) {
        VX9Rect<int32> outside;
        if (!GetNeighborCellsAtEdgeOfLot(rect, 1 << facing, outside))
            continue;
        bool road = false;
        for (int32 i = outside.left; i <= outside.right && !road; ++i)
            for (int32 j = outside.top; j <= outside.bottom && !road; ++j)
                road = ExistsNetworkOfType(i, j, kLotFriendlyNetworks);
        if (road) {
            chosen = facing;
            break;
        }
    }
    if (CanCreateLot(x, z, width, depth, false, false) != kVX9LotCheckFree)
        return false;
    return CreateLot(x, z, width, depth, chosen, out);
}

void cVX9ZoneDeveloper::CreateLotRemnants(int32 x, int32 z, int32 width, int32 depth, int32 facing) {
    const auto make = [this](int32 lx, int32 lz, int32 w, int32 d, std::vector<int32> preferred) {
        cIVX9Lot* lot = nullptr;
        if (CreateLotToFaceRoad(lx, lz, w, d, std::move(preferred), lot) && lot)
            lot->Release();
    };
    if (mZoneBeingDeveloped >= 7 && mZoneBeingDeveloped <= 9) {
        for (int32 i = x; i < x + width; ++i)
            for (int32 j = z; j < z + depth; ++j)
                if (CanCreateLotOnCell(i, j, false, false) == kVX9LotCheckFree)
                    make(i, j, 1, 1, {});
        return;
    }
    const bool alongZ = facing == 0 || facing == 2;
    const int32 lines = alongZ ? width : depth, length = alongZ ? depth : width;
    const bool fromHigh = facing == 2 || facing == 1;
    for (int32 line = 0; line < lines; ++line) {
        int32 runStart = -1, runLength = 0;
        const auto flush = [&]() {
            if (runLength > 0) {
                // The run's cells, from its low end.
                const int32 low = fromHigh ? runStart - runLength + 1 : runStart;
                if (alongZ)
                    make(x + line, z + low, 1, runLength, {facing});
                else
                    make(x + low, z + line, runLength, 1, {facing});
            }
            runLength = 0;
        };
        for (int32 step = 0; step < length; ++step) {
            const int32 along = fromHigh ? length - 1 - step : step;
            const int32 cx = alongZ ? x + line : x + along, cz = alongZ ? z + along : z + line;
            if (CanCreateLotOnCell(cx, cz, false, false) == kVX9LotCheckFree) {
                if (runLength == 0)
                    runStart = along;
                ++runLength;
            } else {
                flush();
            }
        }
        flush();
    }
}

void cVX9ZoneDeveloper::Parcellize(const VX9CellRegion<int32>& region, const tBoundary& b) {
    const VX9Rect<int32>& r = region.rect;
    const int32 S = b.second;
    const bool rowsOnZ = S == 0 || S == 2; // the row axis
    int32 P = rowsOnZ ? (b.primary == 3 ? 3 : 1) : (b.primary == 0 ? 0 : 2);
    const bool streets = StreetsAvailable();
    const int32 e = streets ? 1 : 0;
    const int32 lotW = mLotWidth, lotD = mLotDepth, minD = mMinDepth, maxD = mMaxDepth;
    // Row axis r and depth axis d, as cell coordinates.
    const int32 rLo = rowsOnZ ? r.top : r.left, rHi = rowsOnZ ? r.bottom : r.right;
    const int32 dLo = rowsOnZ ? r.left : r.top, dHi = rowsOnZ ? r.right : r.bottom;
    const bool rowsFromLow = S == 0 || S == 3;
    const int32 dDir = (P == 3 || P == 0) ? 1 : -1; // away from side P
    const int32 awayFromP = (P + 2) % 4;
    const bool farRoad = b.condition[awayFromP] == 1;
    const int32 depthExtent = dHi - dLo + 1, rowExtent = rHi - rLo + 1;
    std::vector<cIVX9Lot*> held;
    std::vector<int32> streetLines; // depth positions taken by streets laid on the first row
    int32 rowCount = 0;
    for (int32 s = rowsFromLow ? rLo : rHi - lotW + 1; rowsFromLow ? s <= rHi : s >= rLo - lotW + 1;
         s += rowsFromLow ? lotW : -lotW)
        ++rowCount;
    int32 rowsSinceCross = 0, rowIndex = 0;
    bool streetLaid = false;
    int32 start = rowsFromLow ? rLo : rHi - lotW + 1;
    while (rowsFromLow ? start <= rHi : start >= rLo - lotW + 1) {
        const bool firstRow = rowIndex == 0;
        int32 facing = b.condition[P] == 1 ? P : awayFromP;
        int32 nearEdge = dDir > 0 ? dLo : dHi;
        while (dDir > 0 ? nearEdge <= dHi : nearEdge >= dLo) {
            if (std::find(streetLines.begin(), streetLines.end(), nearEdge) != streetLines.end()) {
                nearEdge += dDir;
                continue;
            }
            const int32 rem = dDir > 0 ? dHi - nearEdge + 1 : nearEdge - dLo + 1;
            int32 d = lotD;
            const bool facesP = facing == P;
            if (farRoad && facesP) {
                if (rem <= maxD || rem < 2 * minD)
                    d = rem;
                else if (rem < 2 * maxD - 1 || rem < 3 * minD + e)
                    d = (rem + 1) / 2;
                else if (rem < 3 * lotD + e)
                    d = (rem + 1) / 3;
            } else if (farRoad || facesP) {
                if (rem < 2 * minD + e)
                    d = rem;
                else if (rem >= 2 * lotD + e)
                    d = lotD;
                else
                    d = rem <= maxD ? rem : rem / 2;
            } else {
                const int32 less = rem <= 1 ? lotD : rem - 1;
                if (rem < 2 * minD + e)
                    d = less;
                else if (rem >= 2 * lotD + e)
                    d = lotD;
                else
                    d = rem - 1 <= maxD ? less : rem / 2;
            }
            if (depthExtent <= maxD && rowExtent < 2 * lotW + e)
                d = depthExtent;
            d = std::max(d, 1);
            const int32 farEdge = nearEdge + dDir * (d - 1);
            const int32 dMin = std::min(nearEdge, farEdge);
            const int32 x = rowsOnZ ? dMin : start, z = rowsOnZ ? start : dMin;
            const int32 w = rowsOnZ ? d : lotW, h = rowsOnZ ? lotW : d;
            cIVX9Lot* lot = nullptr;
            if (CreateLotIfPossible(x, z, w, h, facing, lot, false, false) && lot) {
                static_cast<cVX9Lot*>(lot)->SetVerticesAreLocked(true);
                held.push_back(lot);
            } else {
                CreateLotRemnants(x, z, w, h, facing);
            }
            nearEdge = farEdge + dDir;
            if (facesP) {
                facing = awayFromP;
            } else {
                facing = P;
                const int32 line = nearEdge;
                if (streets && line >= dLo && line <= dHi) {
                    if (firstRow) {
                        const bool outermost = line == dLo || line == dHi;
                        if (rowsOnZ)
                            DrawStreet(line, rLo, line, rHi, outermost);
                        else
                            DrawStreet(rLo, line, rHi, line, outermost);
                        streetLines.push_back(line);
                        streetLaid = true;
                    }
                    if (std::find(streetLines.begin(), streetLines.end(), line) != streetLines.end())
                        nearEdge += dDir;
                }
            }
        }
        int32 next = start + (rowsFromLow ? lotW : -lotW);
        if (streets) {
            rowsSinceCross += lotW;
            const bool forced = b.orientation && streetLaid && rowExtent <= lotW + mBlockLength + 1 &&
                                rowIndex == std::max(0, rowCount / 2 - 1);
            // The cell line right after this row, away from side S.
            const int32 line = rowsFromLow ? start + lotW : start - 1;
            const bool roomy = line - rLo >= lotW && rHi - line >= lotW;
            if (line >= rLo && line <= rHi && (forced || (rowsSinceCross >= mBlockLength && roomy))) {
                const bool outermost = line == rLo || line == rHi;
                if (rowsOnZ)
                    DrawStreet(dLo, line, dHi, line, outermost);
                else
                    DrawStreet(line, dLo, line, dHi, outermost);
                rowsSinceCross = 0;
                next += rowsFromLow ? 1 : -1;
            }
        }
        start = next;
        ++rowIndex;
    }
    for (cIVX9Lot* lot : held) {
        static_cast<cVX9Lot*>(lot)->SetVerticesAreLocked(false);
        lot->Release();
    }
}

void cVX9ZoneDeveloper::SimpleParcellize(const VX9CellRegion<int32>& region, const tBoundary& b, int32 spacing) {
    const VX9Rect<int32>& r = region.rect;
    if (StreetsAvailable()) {
        const bool columnsFromLow = b.second == 3 || ((b.second == 0 || b.second == 2) && b.primary == 3);
        const bool rowsFromLow = b.second == 0 || ((b.second == 1 || b.second == 3) && b.primary == 0);
        int32 counter = 0;
        for (int32 i = 0; i <= r.right - r.left; ++i) {
            const int32 x = columnsFromLow ? r.left + i : r.right - i;
            if (counter >= spacing && x - r.left >= 2 && r.right - x >= 2) {
                DrawStreet(x, r.top, x, r.bottom, false);
                counter = 0;
            } else {
                ++counter;
            }
        }
        counter = 0;
        for (int32 i = 0; i <= r.bottom - r.top; ++i) {
            const int32 z = rowsFromLow ? r.top + i : r.bottom - i;
            if (counter >= spacing && z - r.top >= 2 && r.bottom - z >= 2) {
                DrawStreet(r.left, z, r.right, z, false);
                counter = 0;
            } else {
                ++counter;
            }
        }
    }
    for (int32 x = r.left; x <= r.right; ++x)
        for (int32 z = r.top; z <= r.bottom; ++z) {
            cIVX9Lot* lot = nullptr;
            if (CanCreateLot(x, z, 1, 1, false, false) == kVX9LotCheckFree && CreateLotToFaceRoad(x, z, 1, 1, {}, lot) &&
                lot)
                lot->Release();
        }
}

void cVX9ZoneDeveloper::UpdateRegionZones(const VX9CellRegion<int32>& region) {
    VX9CellRegion<int32> bare(region.rect, false);
    bool any = false;
    for (int32 x = region.rect.left; x <= region.rect.right; ++x)
        for (int32 z = region.rect.top; z <= region.rect.bottom; ++z) {
            if (!ParcelRegionHas(region, x, z) || !InCity(x, z))
                continue;
            if (cVX9Lot* lot = LotAt(x, z)) {
                if (GetLot(x, z, true))
                    lot->UpdateZoneType();
            } else {
                ParcelRegionSet(bare, x, z, true);
                any = true;
            }
        }
    if (any && QP::spZoneManager)
        QP::spZoneManager->PlaceZone(bare, 0, true, true, false, true, false, nullptr, nullptr, nullptr);
}

void cVX9ZoneDeveloper::OnZone(const VX9CellRegion<int32>& region) {
    if (mSingleLot) {
        const tBoundary b = ExamineBoundaries(region);
        cIVX9Lot* lot = nullptr;
        const VX9Rect<int32>& r = region.rect;
        if (CreateLotToFaceRoad(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                                {b.primary, b.second, (b.primary + 2) % 4, (b.second + 2) % 4}, lot) &&
            lot)
            lot->Release();
        return;
    }
    PostDefer(true);
    VX9CellRegion<int32> working = ParcelShrink(ParcellizableCells(region));
    mLotWidth = 2, mLotDepth = 2, mMinDepth = 1, mMaxDepth = 3;
    switch (ParcelDensity(mZoneBeingDeveloped)) {
    case 1: mBlockLength = 7; break;
    case 2: mBlockLength = 6; break;
    case 3: mBlockLength = 5; break;
    default: break;
    }
    if (StreetsAvailable()) {
        mWorkingRegion = &working;
        const VX9Rect<int32> r = working.rect;
        for (uint32 type : {11u, 3u, 10u, 0u, 6u})
            ExtendAsStreets(r, type);
        if (r.right - r.left + 1 > 2 && r.bottom - r.top + 1 > 2)
            for (uint32 type : {11u, 3u, 10u, 0u, 6u})
                LayInJogStreets(r, type);
        mWorkingRegion = nullptr;
    }
    // The pieces: 4-connected member cells, each taken whole from its first cell (x outer).
    VX9CellRegion<int32> left = ParcellizableCells(working);
    std::vector<VX9CellRegion<int32>> pieces;
    for (int32 x = left.rect.left; x <= left.rect.right; ++x)
        for (int32 z = left.rect.top; z <= left.rect.bottom; ++z) {
            if (!ParcelRegionHas(left, x, z))
                continue;
            VX9CellRegion<int32> piece(left.rect, false);
            std::deque<std::pair<int32, int32>> queue{{x, z}};
            ParcelRegionSet(left, x, z, false);
            while (!queue.empty()) {
                const auto [cx, cz] = queue.front();
                queue.pop_front();
                ParcelRegionSet(piece, cx, cz, true);
                const int32 next[4][2] = {{cx - 1, cz}, {cx + 1, cz}, {cx, cz - 1}, {cx, cz + 1}};
                for (const auto& n : next)
                    if (ParcelRegionHas(left, n[0], n[1])) {
                        ParcelRegionSet(left, n[0], n[1], false);
                        queue.push_back({n[0], n[1]});
                    }
            }
            pieces.push_back(ParcelShrink(piece));
        }
    for (const VX9CellRegion<int32>& piece : pieces) {
        mWorkingRegion = &piece;
        const tBoundary b = ExamineBoundaries(piece);
        if (mZoneBeingDeveloped == 7)
            SimpleParcellize(piece, b, 16);
        else if (mZoneBeingDeveloped >= 1 && mZoneBeingDeveloped <= 6)
            Parcellize(piece, b);
        else
            SimpleParcellize(piece, b, 6);
        mWorkingRegion = nullptr;
    }
    UpdateRegionZones(region);
    PostDefer(false);
}

void cVX9ZoneDeveloper::OnDezone(const VX9CellRegion<int32>& region, bool byPlayer) {
    PostDefer(true);
    for (int32 z = region.rect.top; z <= region.rect.bottom; ++z)
        for (int32 x = region.rect.left; x <= region.rect.right; ++x) {
            cVX9Lot* lot = ParcelRegionHas(region, x, z) ? LotAt(x, z) : nullptr;
            if (!lot)
                continue;
            const int32 zone = int32(lot->GetZoneType());
            mZoneBeingDeveloped = zone;
            if (ParcelIsRCI(zone) || zone == int32(kVX9ZoneTypeAirport) || zone == int32(kVX9ZoneTypeSeaport)) {
                VX9Rect<int32> cells;
                lot->GetBoundingRect(cells);
                const int32 facing = lot->GetFacing();
                DeleteLot(lot);
                CreateLotRemnants(cells.left, cells.top, cells.right - cells.left + 1, cells.bottom - cells.top + 1,
                                  facing);
            }
            mZoneBeingDeveloped = 0;
        }
    // Zone streets the player dezones go with the demolition service, which the city has not yet.
    (void)byPlayer;
    PostDefer(false);
}

void cVX9ZoneDeveloper::DoParcellization(const VX9CellRegion<int32>& region, int32 zoneType, bool byPlayer) {
    const int32 outer = mZoneBeingDeveloped;
    const VX9CellRegion<int32>* outerRegion = mWorkingRegion;
    mZoneBeingDeveloped = zoneType;
    mWorkingRegion = nullptr;
    if (ParcelIsRCI(zoneType))
        OnZone(region);
    else
        OnDezone(region, byPlayer);
    mZoneBeingDeveloped = outer;
    mWorkingRegion = outerRegion;
}

void cVX9ZoneDeveloper::SplitLotUnderNetwork(cIKWUnknown* object) {
    auto* occupant = static_cast<cIVX9Occupant*>(object);
    if (!occupant || occupant->GetType() != kVX9OccupantTypeNetwork)
        return;
    cJNAutoRefCount<cIVX9NetworkOccupant> piece;
    if (!occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) || !piece ||
        (piece->GetNetworkFlag() & kKeepsLotsNetworkFlags) != 0)
        return;
    float p[3];
    occupant->GetPosition(p);
    cVX9Lot* lot = LotAt(static_cast<int32>(std::floor(p[0] / 16.0f)), static_cast<int32>(std::floor(p[2] / 16.0f)));
    if (!lot)
        return;
    VX9Rect<int32> cells;
    lot->GetBoundingRect(cells);
    const int32 facing = lot->GetFacing();
    const int32 zone = int32(lot->GetZoneType());
    const int32 outer = mZoneBeingDeveloped;
    mZoneBeingDeveloped = zone;
    DeleteLot(lot);
    if (ParcelIsRCI(zone))
        CreateLotRemnants(cells.left, cells.top, cells.right - cells.left + 1, cells.bottom - cells.top + 1, facing);
    mZoneBeingDeveloped = outer;
}

bool cVX9ZoneDeveloper::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (standard->GetType()) {
    case kVX9MsgOccupantInserted:
        SplitLotUnderNetwork(static_cast<cIKWUnknown*>(standard->GetVoid1()));
        break;
    case kVX9MsgCityLoaded:
        if (mLoaded)
            for (int32 x = 0; x < mCellsX; ++x)
                for (int32 z = 0; z < mCellsZ; ++z)
                    if (GetLot(x, z, true))
                        LotAt(x, z)->PostCityInit();
        break;
    default:
        break;
    }
    return true;
}

// ---- Stored form ----

bool cVX9ZoneDeveloper::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetUint32(static_cast<uint32>(mMap.size()));
    stream.SetUint32(mMap.empty() ? 0 : static_cast<uint32>(mMap.front().size()));
    for (const auto& row : mMap)
        for (cVX9Lot* lot : row)
            if (!VX9WriteKWSerializable(stream, lot ? static_cast<cIVX9Lot*>(lot) : nullptr))
                return false;
    return !stream.GetError();
}

bool cVX9ZoneDeveloper::Read(cIKWIStream& stream) {
    mLoaded = true;
    uint16 version = 0;
    uint32 rows = 0, columns = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion || !stream.GetUint32(rows) ||
        !stream.GetUint32(columns))
        return false;
    // No city is larger than 256 cells a side; its own size is checked once the city is read.
    if (rows > 256 || columns > 256 || (rows == 0) != (columns == 0) || !stream.CheckCount(rows * columns, 4))
        return false;
    std::vector<std::vector<cVX9Lot*>> map(rows, std::vector<cVX9Lot*>(columns, nullptr));
    std::vector<cJNAutoRefCount<cIVX9Lot>> found; // each lot once, in cell order
    for (uint32 x = 0; x < rows; ++x)
        for (uint32 z = 0; z < columns; ++z) {
            cIVX9Lot* face = nullptr;
            if (!VX9ReadStoredReference(stream, kIVX9LotIID, reinterpret_cast<void**>(&face)))
                return false;
            cJNAutoRefCount<cIVX9Lot> lot(face);
            if (face)
                face->Release();
            if (!lot)
                continue;
            cJNAutoRefCount<cIKWSerializable> serial;
            if (!lot->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
                serial->GetKWCLSID() != kVX9LotCLSID)
                return false;
            map[x][z] = static_cast<cVX9Lot*>(lot.get());
            if (std::none_of(found.begin(), found.end(), [&lot](const auto& f) { return f.get() == lot.get(); }))
                found.push_back(lot);
        }
    if (stream.GetError())
        return false;
    ClearLotMap();
    mMap.swap(map);
    mCellsX = int32(rows);
    mCellsZ = int32(columns);
    for (const auto& lot : found) {
        lot->AddRef(); // the map's
        mLots.AddToEnd(lot.get());
    }
    return true;
}

bool cVX9ZoneDeveloper::FitsCitySize(int32 cellsX, int32 cellsZ) const {
    if (mMap.empty())
        return true;
    if (int32(mMap.size()) != cellsX || int32(mMap.front().size()) != cellsZ)
        return false;
    // Every lot lies on exactly the cells of its rectangle.
    size_t cellsHeld = 0, cellsCovered = 0;
    bool good = true;
    mLots.ForEach([&](cIVX9Lot* lot) {
        VX9Rect<int32> cells;
        lot->GetBoundingRect(cells);
        for (int32 x = cells.left; x <= cells.right && good; ++x)
            for (int32 z = cells.top; z <= cells.bottom && good; ++z)
                good = LotAt(x, z) == lot;
        cellsCovered += size_t(cells.right - cells.left + 1) * size_t(cells.bottom - cells.top + 1);
    });
    for (const auto& row : mMap)
        for (cVX9Lot* lot : row)
            cellsHeld += lot != nullptr;
    return good && cellsHeld == cellsCovered;
}

uint32 KWCOM_cVX9ZoneDeveloperCLSID() {
    return kVX9ZoneDeveloperCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9ZoneDeveloper() {
    return static_cast<cIVX9ZoneDeveloper*>(new cVX9ZoneDeveloper);
}
