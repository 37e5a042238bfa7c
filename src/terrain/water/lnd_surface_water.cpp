#include "terrain/water/lnd_surface_water.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "city/city/vx9_city_interface.h"
#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "networks/occupants/vx9_power_pole_occupant_interface.h"
#include "occupants/manager/occupant_walk.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "sim/services/vx9_neighbors_simulator_interface.h"
#include "terrain/lnd_terrain_tuning.h"
#include "util/data/spiral_iterator.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kMsgPostCityInit = 0x26D31EC1;
constexpr uint32 kMsgEstablished = 0x26D31EC4;
constexpr uint32 kMsgNotEstablished = 0x26D31EC5;
constexpr uint32 kMsgNetworkPiece = 0x89D3E9F3;
constexpr uint32 kMsgOccupantInserted = 0x99EF1142;
constexpr uint32 kMsgOccupantRemoved = 0x99EF1143;
constexpr uint32 kMsgDay = 0x66956814;
constexpr uint32 kWaterMessages[] = {kMsgPostCityInit,   kMsgEstablished,      kMsgNotEstablished,
                                     kMsgNetworkPiece,   kMsgOccupantInserted, kMsgOccupantRemoved};
constexpr uint32 kWaterTickPriority = 192;
constexpr float kDraftClearance = 5.0f;

bool CityEstablished() { return QP::spCity && QP::spCity->GetEstablished(); }

} // namespace

cLNDSurfaceWater::cLNDSurfaceWater() = default;

cLNDSurfaceWater::~cLNDSurfaceWater() {
    Shutdown();
    SetTerrain(nullptr);
    if (mBodies) {
        mBodies->Release();
        mBodies = nullptr;
    }
}

bool cLNDSurfaceWater::QueryInterface(uint32 iid, void** out) {
    // The serialisable face is refused: the water is never saved.
    if (iid == kIKWUnknownIID || iid == kILNDSurfaceWaterIID)
        *out = static_cast<cILNDSurfaceWater*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kLNDSurfaceWaterImplIID)
        *out = this;
    else
        return false;
    AddRef();
    return true;
}

uint32 cLNDSurfaceWater::Release() {
    if (mRefCount < 2) {
        mRefCount = 1;
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cLNDSurfaceWater::SetTerrain(cLNDTerrain* terrain) {
    if (terrain == mTerrain)
        return;
    // The terrain holds the water and the water the terrain only while it is initialised: a weak link
    // here, so that neither keeps the other alive.
    mTerrain = terrain;
}

void cLNDSurfaceWater::MatchTerrain(const cLNDTerrain& terrain) {
    mRecords.resize(static_cast<size_t>(std::max(terrain.VertexTotal(), 0)));
}

void cLNDSurfaceWater::Subscribe(bool on) {
    if (cIKWMessageServer2* server = QP::spMS2)
        for (uint32 type : kWaterMessages) {
            if (on)
                server->AddNotification(this, type);
            else
                server->RemoveNotification(this, type);
        }
    // The clock agent is removed from the simulator it was added to: by the time the city stops its
    // components the cached pointers are gone.
    if (on && !mSimulator && QP::spSimulator) {
        mSimulator = QP::spSimulator;
        mSimulator->AddRef();
        mSimulator->AddAgent(this, 4, cJNString("cLNDSurfaceWater"), 2);
    } else if (!on && mSimulator) {
        mSimulator->RemoveAgent(this);
        mSimulator->Release();
        mSimulator = nullptr;
    }
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks) {
        if (on)
            ticks->AddTickableObject(this, kWaterTickPriority);
        else
            ticks->RemoveTickableObject(this, kWaterTickPriority);
    }
}

bool cLNDSurfaceWater::Init() {
    if (mInitialized)
        return true;
    if (!mTerrain && QP::spTerrain) {
        void* impl = nullptr;
        if (QP::spTerrain->QueryInterface(kLNDTerrainImplIID, &impl) && impl) {
            mTerrain = static_cast<cLNDTerrain*>(impl);
            mTerrain->Release(); // a weak link, see SetTerrain
        }
    }
    if (!mTerrain || mTerrain->VertexTotal() <= 0)
        return false;
    // Marked first, so that a shutdown undoes a start that ran out of memory part way.
    mInitialized = true;
    MatchTerrain(*mTerrain);
    if (!mBodies) {
        mBodies = new cVX9SimGrid<uint16>(kVX9SimGridUint16CLSID);
        mBodies->AddRef();
        mBodies->Init();
        // One value per cell of the terrain's own grid, whatever extent the city reports.
        tVX9CityCellExtent extent;
        extent.cellCountX = mTerrain->CellCountX();
        extent.cellCountZ = mTerrain->CellCountZ();
        mBodies->SetTractSize(1, extent);
        mBodies->SetInstanceID(kLNDBodyOfWaterMapInstance);
    }
    Subscribe(true);
    ResetWaterToSeaLevel(mTerrain->CityRect());
    // A city that was loaded gets back the water it was saved with.
    mTerrain->RestoreLoadedWater(*this);
    return true;
}

bool cLNDSurfaceWater::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    Subscribe(false);
    mRecords.clear();
    if (mBodies) {
        mBodies->Shutdown();
        mBodies->Release();
        mBodies = nullptr;
    }
    mTerrain = nullptr;
    return true;
}

void cLNDSurfaceWater::ResetWaterToSeaLevel(const LNDRect& r) {
    if (!mTerrain)
        return;
    const float sea = mTerrain->GetSeaLevel();
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mTerrain->CellCountZ()); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mTerrain->CellCountX()); ++x) {
            const int32 i = mTerrain->GetVertIndex(x, z);
            if (static_cast<size_t>(i) >= mRecords.size())
                continue;
            tWaterInfo& w = mRecords[i];
            w.depth = sea - mTerrain->GetAltitude(i);
            w.springFlow = 0.0f;
            w.flow[0] = w.flow[1] = 0.0f;
            w.sediment = 0.0f;
        }
}

float cLNDSurfaceWater::GetWaterDepthAtVertex(int32 index) const {
    return index >= 0 && static_cast<size_t>(index) < mRecords.size() ? mRecords[index].depth : 0.0f;
}

float cLNDSurfaceWater::GetWaterDepthForCell(int32 x, int32 z) const {
    if (!mTerrain || x < 0 || z < 0 || x >= mTerrain->CellCountX() || z >= mTerrain->CellCountZ())
        return 0.0f;
    const int32 a = mTerrain->GetVertIndex(x, z), s = mTerrain->VertexCountX();
    float least = GetWaterDepthAtVertex(a);
    for (int32 v : {a + 1, a + s + 1, a + s})
        least = std::min(least, GetWaterDepthAtVertex(v));
    return std::max(least, 0.0f);
}

bool cLNDSurfaceWater::HasDraftClearance(int32 x, int32 z) const { return GetWaterDepthForCell(x, z) > kDraftClearance; }

bool cLNDSurfaceWater::IsNavigableCell(int32 x, int32 z, cIVX9Lot* lot, bool& decided) const {
    decided = false;
    if (!QP::spCity || !QP::spCity->CellIsInBounds(x, z) || !HasDraftClearance(x, z))
        return false;
    if (lot && QP::spLotManager) {
        const cIVX9Lot* there = QP::spLotManager->GetLot(x, z, false);
        if (there && there != lot)
            return false;
    }
    // The traffic network map (bridges over the water) is not built yet: without it no piece is
    // found and no bridge decides the test.
    if (cIVX9OccupantManager* manager = QP::spOccupantManager) {
        const int32 cell[2] = {x, z};
        bool pole = false;
        const auto standsHere = [&](cIVX9Occupant* occupant) {
            cJNAutoRefCount<cIVX9PowerPoleOccupant> face;
            if (!pole && occupant->QueryInterface(kIVX9PowerPoleOccupantIID, face.AsPPVoidParam()) && face) {
                int32 px = -1, pz = -1;
                face->GetCell(px, pz);
                pole = px == x && pz == z;
            }
        };
        // A walk that failed (no memory for its own lists) may have missed a pole: the cell is not
        // taken for open water then. A manager not started walks nothing, and nothing stands there.
        const bool walked = VX9ForEachOccupantByStandardCityCells(*manager, cell, cell,
                                                                  kVX9OccupantTypePowerPole, standsHere);
        if (pole || (!walked && manager->IsInitialized()))
            return false;
    }
    return true;
}

bool cLNDSurfaceWater::IsNavigable(int32 cx, int32 cz, int32 radius, cIVX9Lot* lot) const {
    radius = std::clamp(radius, 0, 4096);
    SpiralIterator spiral;
    spiral.SetBounds(cx - radius, cz - radius, cx + radius, cz + radius);
    spiral.SetStart(cx, cz);
    int32 x = 0, z = 0;
    while (spiral.Next(x, z)) {
        bool decided = false;
        const bool ok = IsNavigableCell(x, z, lot, decided);
        if (decided)
            return ok;
        if (!ok)
            return false;
    }
    return true;
}

bool cLNDSurfaceWater::IsNavigable(const tLNDVector3& position, int32 radius, cIVX9Lot* lot) const {
    if (!QP::spCity)
        return false;
    int32 x = 0, z = 0;
    QP::spCity->PositionToCell(position.x, position.z, x, z);
    return IsNavigable(x, z, radius, lot);
}

cIVX9SimGrid<uint16>* cLNDSurfaceWater::GetBodyOfWaterMap() const { return mBodies; }

float cLNDSurfaceWater::AltitudeAtWhichFloodingWillOccur(int32 x, int32 z) const {
    if (!mTerrain)
        return 0.0f;
    float level = mTerrain->GetSeaLevel();
    if (x < 0 || z < 0 || x > mTerrain->CellCountX() || z > mTerrain->CellCountZ())
        return level;
    static constexpr int32 kDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr int32 kDz[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const auto consider = [&](int32 vx, int32 vz) {
        const int32 i = mTerrain->GetVertIndex(vx, vz);
        const float depth = GetWaterDepthAtVertex(i);
        if (depth > 0.0f)
            level = std::max(level, mTerrain->GetAltitude(i) + depth);
    };
    consider(x, z);
    const uint8 mask = mTerrain->GetNeighbors(x, z);
    for (int32 d = 0; d < 8; ++d)
        if (mask & (1u << d))
            consider(x + kDx[d], z + kDz[d]);
    return level;
}

tLNDVector3 cLNDSurfaceWater::GetWaterVelocity(int32 x, int32 z) const {
    if (!mTerrain || x < 0 || z < 0 || x > mTerrain->CellCountX() || z > mTerrain->CellCountZ())
        return {};
    const int32 i = mTerrain->GetVertIndex(x, z);
    return static_cast<size_t>(i) < mRecords.size() ? mRecords[i].velocity : tLNDVector3{};
}

int32 cLNDSurfaceWater::GetWaterType(int32 x, int32 z) const {
    if (!mTerrain || x < 0 || z < 0 || x > mTerrain->CellCountX() || z > mTerrain->CellCountZ())
        return kLNDWaterNone;
    const int32 i = mTerrain->GetVertIndex(x, z);
    const float depth = GetWaterDepthAtVertex(i);
    if (depth <= 0.0f)
        return kLNDWaterNone;
    return mTerrain->GetAltitude(i) + depth <= mTerrain->GetSeaLevel() ? kLNDWaterSea : kLNDWaterAboveSea;
}

void cLNDSurfaceWater::CreateSpring(int32 vertex) {
    if (vertex >= 0 && static_cast<size_t>(vertex) < mRecords.size())
        mRecords[vertex].springFlow += 1.0f;
}

void cLNDSurfaceWater::SetWaterHeight(int32 vertex, float level) {
    if (!mTerrain || vertex < 0 || static_cast<size_t>(vertex) >= mRecords.size())
        return;
    mRecords[vertex].depth = std::min(level - mTerrain->GetAltitude(vertex), LNDTuning().maxTerrainHeight);
}

void cLNDSurfaceWater::EndBrushScrub(uint32, uint32) {
    if (CityEstablished()) {
        UpdateNeighborConnections();
        UpdateBodiesOfWater();
    }
}

bool cLNDSurfaceWater::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kMsgPostCityInit:
        if (CityEstablished()) {
            UpdateNeighborConnections();
            UpdateBodiesOfWater();
        }
        break;
    case kMsgEstablished:
        UpdateNeighborConnections();
        UpdateBodiesOfWater();
        break;
    case kMsgOccupantInserted:
    case kMsgOccupantRemoved:
        if (standard->GetData3() == kVX9OccupantTypePowerPole) {
            auto* occupant = static_cast<cIKWUnknown*>(standard->GetVoid1());
            cJNAutoRefCount<cIVX9PowerPoleOccupant> pole;
            if (occupant && occupant->QueryInterface(kIVX9PowerPoleOccupantIID, pole.AsPPVoidParam()) && pole &&
                !pole->IsPreview()) {
                int32 x = 0, z = 0;
                pole->GetCell(x, z);
                if (GetWaterDepthForCell(x, z) > 0.0f)
                    mBodiesDirty = true;
            }
        }
        break;
    case kMsgDay:
        if (mBodiesDirty) {
            UpdateBodiesOfWater();
            mBodiesDirty = false;
        }
        break;
    default:
        // Network pieces (0x89d3e9f3) are looked at through the traffic network map, which is not
        // built yet; without it nothing happens.
        break;
    }
    return true;
}

void cLNDSurfaceWater::UpdateBodiesOfWater() {
    if (!mBodies || !mTerrain)
        return;
    mBodies->SetTractValues(0);
    uint16 next = 0;
    for (int32 x = 0; x < mBodies->GetTractCountX(); ++x)
        for (int32 z = 0; z < mBodies->GetTractCountZ(); ++z)
            if (mBodies->GetTractValue(x, z) == 0 && IsNavigable(x, z, 0, nullptr) && next < 0xFFFF)
                FloodFillBodyOfWater(x, z, ++next);
}

void cLNDSurfaceWater::FloodFillBodyOfWater(int32 x, int32 z, uint16 id) {
    std::deque<std::pair<int32, int32>> queue{{x, z}};
    const int32 countX = mBodies->GetTractCountX(), countZ = mBodies->GetTractCountZ();
    while (!queue.empty()) {
        const auto [cx, cz] = queue.front();
        queue.pop_front();
        if (mBodies->GetTractValue(cx, cz) != 0 || !IsNavigable(cx, cz, 0, nullptr))
            continue;
        mBodies->SetTractValue(cx, cz, id);
        const std::pair<int32, int32> next[4] = {{cx - 1, cz}, {cx + 1, cz}, {cx, cz - 1}, {cx, cz + 1}};
        for (const auto& [nx, nz] : next)
            if (nx >= 0 && nz >= 0 && nx < countX && nz < countZ && mBodies->GetTractValue(nx, nz) == 0)
                queue.emplace_back(nx, nz);
    }
}

bool cLNDSurfaceWater::IsFlatWater(int32 vertex) const {
    if (vertex < 0 || static_cast<size_t>(vertex) >= mRecords.size() || mRecords[vertex].depth <= 0.0f)
        return false;
    const tLNDVector3& v = mRecords[vertex].velocity;
    return !(v.x != 0.0f && v.y != 0.0f && v.z != 0.0f);
}

void cLNDSurfaceWater::UpdateNeighborConnections() {
    cIVX9NeighborsSimulator* neighbors = QP::spNeighborsSim;
    if (!neighbors || !mTerrain)
        return;
    const int32 cx = mTerrain->CellCountX(), cz = mTerrain->CellCountZ();
    struct Edge {
        int32 sx, sz, dx, dz, ox, oz, length;
    };
    // Each edge walks its own length (the x edges the vertex count in x, the z edges in z).
    const Edge edges[4] = {{0, 0, 1, 0, 0, -1, cx + 1},
                           {cx - 1, 0, 0, 1, 1, 0, cz + 1},
                           {0, cz - 1, 1, 0, 0, 1, cx + 1},
                           {0, 0, 0, 1, -1, 0, cz + 1}};
    for (const Edge& e : edges) {
        int32 px = e.sx, pz = e.sz;
        const auto index = [&](int32 x, int32 z) { return mTerrain->GetVertIndex(x, z); };
        bool runFlat = IsFlatWater(index(px, pz)), previousFlat = runFlat, connected = false;
        int32 s = 0, l = 0, d = 0;
        float deepest = 0.0f;
        for (int32 u = 1; u < e.length; ++u) {
            px += e.dx;
            pz += e.dz;
            const bool flat = IsFlatWater(index(px, pz));
            if (flat == runFlat) {
                l = u;
                if (flat && px < cx && pz < cz) {
                    const float depth = GetWaterDepthAtVertex(index(px, pz));
                    if (depth > deepest) {
                        deepest = depth;
                        d = u;
                    }
                    const int32 qx = px + e.ox, qz = pz + e.oz;
                    if (!IsNavigable(px, pz, 0, nullptr))
                        neighbors->DeleteConnection(kVX9NeighborConnectionWater, qx, qz, false);
                    else if (!connected)
                        connected = neighbors->HasConnection(kVX9NeighborConnectionWater, qx, qz, false);
                }
            }
            if (flat == runFlat && u % 64 != 0)
                continue;
            if (runFlat && !connected && l - s >= 3) {
                const int32 mid = (l + s) / 2;
                const auto deepAt = [&](int32 k) {
                    return GetWaterDepthAtVertex(index(e.sx + k * e.dx, e.sz + k * e.dz)) >= 30.0f;
                };
                if (previousFlat)
                    while (d - s <= 2 && d < mid && deepAt(d + 1))
                        ++d;
                if (flat)
                    while (l - d <= 2 && d > mid && deepAt(d - 1))
                        --d;
                neighbors->CreateConnection(kVX9NeighborConnectionWater, e.sx + d * e.dx + e.ox,
                                            e.sz + d * e.dz + e.oz, false);
            }
            previousFlat = runFlat;
            runFlat = flat;
            s = l = d = u;
            deepest = 0.0f;
            connected = false;
        }
    }
}
