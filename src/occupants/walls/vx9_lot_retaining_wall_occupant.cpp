#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_developer_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "occupants/walls/vx9_lot_retaining_wall_model.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/system/random/jn_random.h"

cJNFastAllocator<cVX9LotRetainingWallOccupant> cVX9LotRetainingWallOccupant::sAllocator;

namespace {

// The default wall exemplar, for walls whose type gives no texture data.
const cKWPersistResourceKey kDefaultWallExemplar(0x6534284A, 0x88CD66E9, 1);

// Lot edges are at most a city side long; a rectangle beyond this is not a lot's.
constexpr int64 kMaxEdgeLength = 4096;

bool IsLevelled(const cIVX9Lot* lot) {
    return lot && (lot->GetFlags() & kVX9LotFlagLevelled);
}

// A vertex altitude rounded to the nearest whole unit, halves to even (as the wall's fingerprint
// keeps it), held within 32 bits.
int32 RoundedAltitude(float altitude) {
    if (!std::isfinite(altitude))
        return 0;
    const double rounded = std::nearbyint(static_cast<double>(altitude));
    return static_cast<int32>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// FNV-1a over 32-bit words.
uint32 Mix(uint32 hash, uint32 word) {
    for (int i = 0; i < 4; ++i) {
        hash ^= (word >> (8 * i)) & 0xFF;
        hash *= 16777619u;
    }
    return hash;
}

bool CellsOf(const VX9Rect<int32>& r) {
    return r.right >= r.left && r.bottom >= r.top && int64(r.right) - r.left < kMaxEdgeLength &&
           int64(r.bottom) - r.top < kMaxEdgeLength;
}

// The lot's wall occupant (with a reference) and its wall face (no reference of its own), or nulls.
cIVX9Occupant* FindWallOccupant(cIVX9Lot* lot, cIVX9LotRetainingWallOccupant*& wall) {
    wall = nullptr;
    if (!lot || !QP::spOccupantManager)
        return nullptr;
    int32 x = 0, z = 0;
    lot->GetLocation(x, z);
    cIVX9Occupant* occupant = nullptr;
    if (!QP::spOccupantManager->GetFirstOccupantByStandardCityCell(occupant, x, z, kVX9OccupantTypeLotRetainingWall) ||
        !occupant)
        return nullptr;
    if (occupant->QueryInterface(kIVX9LotRetainingWallOccupantIID, reinterpret_cast<void**>(&wall)))
        wall->Release(); // the occupant's reference keeps it
    return occupant;
}

// The wall texture data of the occupant, else of the default wall exemplar.
void WallTextureData(cIVX9Occupant* occupant, uint32 ids[cVX9LotRetainingWallModel::kTextureCount], float& repeat) {
    std::fill(ids, ids + cVX9LotRetainingWallModel::kTextureCount, 0u);
    repeat = kVX9DefaultRetainingWallRepeat;
    const cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
    cJNAutoRefCount<cIVXResExemplar> fallback;
    if (!holder->HasProperty(kVX9PropertyRetainingWallTextures)) {
        holder = nullptr;
        if (QP::spRM && QP::spRM->GetResource(kDefaultWallExemplar, kIVXResExemplarIID, fallback.AsPPVoidParam(), 0,
                                               nullptr) &&
            fallback)
            holder = fallback->AsIVXPropertyHolder();
    }
    if (!holder)
        return;
    std::vector<uint32> textures;
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyRetainingWallTextures, textures);
    std::copy_n(textures.begin(), std::min<size_t>(textures.size(), cVX9LotRetainingWallModel::kTextureCount), ids);
    float value = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyRetainingWallRepeat, value) && std::isfinite(value) &&
        value > 0.0f)
        repeat = value;
}

} // namespace

cVX9LotRetainingWallOccupant::cVX9LotRetainingWallOccupant() {
    mType = kVX9OccupantTypeLotRetainingWall;
}

cVX9LotRetainingWallOccupant::~cVX9LotRetainingWallOccupant() {
    if (mLot)
        mLot->Release();
}

bool cVX9LotRetainingWallOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LotRetainingWallOccupantIID) {
        *out = static_cast<cIVX9LotRetainingWallOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9Occupant::QueryInterface(iid, out);
}

cJNRandom& cVX9LotRetainingWallOccupant::Random() {
    static cJNRandom random;
    return random;
}

bool cVX9LotRetainingWallOccupant::SetSize(const float size[3]) {
    std::copy(size, size + 3, mSize);
    return true;
}

void cVX9LotRetainingWallOccupant::SetLot(cIVX9Lot* lot) {
    if (lot)
        lot->AddRef();
    cIVX9Lot* old = mLot;
    mLot = lot;
    if (old)
        old->Release();
}

void cVX9LotRetainingWallOccupant::GetEdgeHashArray(int32 out[4]) const {
    std::copy(mFingerprints, mFingerprints + 4, out);
}

void cVX9LotRetainingWallOccupant::SetEdgeHashArray(const int32 in[4]) {
    std::copy(in, in + 4, mFingerprints);
}

bool cVX9LotRetainingWallOccupant::Shutdown() {
    if (IsInitialized())
        SetLot(nullptr);
    return cVX9Occupant::Shutdown();
}

void cVX9LotRetainingWallOccupant::GetPosition(float out[3]) const {
    std::copy(mPosition, mPosition + 3, out);
}

void cVX9LotRetainingWallOccupant::SetPosition(const float in[3]) {
    std::copy(in, in + 3, mPosition);
}

void cVX9LotRetainingWallOccupant::GetBoundingBox(float min[3], float max[3]) const {
    min[0] = mPosition[0] - mSize[0] / 2;
    min[1] = mPosition[1] - mSize[1];
    min[2] = mPosition[2] - mSize[2] / 2;
    max[0] = mPosition[0] + mSize[0] / 2;
    max[1] = mPosition[1];
    max[2] = mPosition[2] + mSize[2] / 2;
}

bool cVX9LotRetainingWallOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9Occupant::Write(stream))
        return false;
    stream.SetUint32(mWallType);
    stream.SetSint32(mEdgeFlags);
    for (int32 f : mFingerprints)
        stream.SetSint32(f);
    for (float v : mPosition)
        stream.SetFloat32(v);
    for (float v : mSize)
        stream.SetFloat32(v);
    // A wall whose lot cannot be stored would come back without it: that is a failed save.
    const bool lot = VX9WriteKWSerializable(stream, mLot);
    return lot && !stream.GetError();
}

bool cVX9LotRetainingWallOccupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9Occupant::Read(stream))
        return false;
    uint32 wallType = 0;
    int32 flags = 0, fingerprints[4] = {};
    float position[3] = {}, size[3] = {};
    if (!stream.GetUint32(wallType) || !stream.GetSint32(flags))
        return false;
    for (int e = 0; e < 4; ++e) {
        if (!stream.GetSint32(fingerprints[e]))
            return false;
        if (fingerprints[e] != 0)
            flags |= 1 << e;
    }
    for (float& v : position)
        if (!stream.GetFloat32(v))
            return false;
    for (float& v : size)
        if (!stream.GetFloat32(v))
            return false;
    cIVX9Lot* lot = nullptr;
    if (!VX9ReadKWSerializable(stream, kIVX9LotIID, reinterpret_cast<void**>(&lot), false) || stream.GetError()) {
        if (lot)
            lot->Release();
        return false;
    }
    mWallType = wallType;
    mEdgeFlags = flags;
    std::copy(fingerprints, fingerprints + 4, mFingerprints);
    SetPosition(position);
    SetSize(size);
    SetLot(nullptr); // the lot held before reading is dropped
    mLot = lot;      // the reference read is kept
    return true;
}

uint32 cVX9LotRetainingWallOccupant::GetKWCLSID() const {
    return kVX9LotRetainingWallOccupantCLSID;
}

bool cVX9LotRetainingWallOccupant::GetLotWallEdgeFlags(cIVX9Lot* lot, float altitude, const VX9Rect<int32>& cells,
                                                        int32 fingerprints[4], float& top) {
    top = altitude + 0.1f;
    bool result = false;
    const cIVX9ZoneDeveloper* zones = QP::spZoneDeveloper;
    const cIVX9LotManager* lots = QP::spLotManager;
    const cILNDTerrain* terrain = QP::spTerrain;
    for (int32 e = 0; e < 4; ++e) {
        fingerprints[e] = 0;
        const int32 mask = 1 << e;
        VX9Rect<int32> neighbours(0, 0, -1, -1);
        if (!zones || !zones->GetNeighborCellsAtEdgeOfLot(cells, mask, neighbours) || !CellsOf(neighbours))
            continue;
        bool needsWall = false;
        uint32 pattern = 0, bit = 0x80000000u;
        for (int32 x = neighbours.left; x <= neighbours.right; ++x)
            for (int32 z = neighbours.top; z <= neighbours.bottom; ++z) {
                const cIVX9Lot* neighbour = lots ? lots->GetLot(x, z, false) : nullptr;
                if (!IsLevelled(neighbour))
                    needsWall = true;
                if (neighbour && neighbour->GetState() != kVX9LotStateDestroyed)
                    pattern |= bit;
                bit = bit == 1 ? 0x80000000u : bit >> 1;
            }
        if (!needsWall || !terrain)
            continue;
        VX9Rect<int32> vertices(0, 0, -1, -1);
        zones->GetVerticesAtEdgeOfLot(cells, mask, vertices);
        if (!CellsOf(vertices))
            continue;
        uint32 hash = Mix(2166136261u, pattern);
        for (int32 x = vertices.left; x <= vertices.right; ++x)
            for (int32 z = vertices.top; z <= vertices.bottom; ++z) {
                float a = 0.0f;
                if (!terrain->GetAltitudeAtVertex(x, z, a))
                    a = altitude;
                if (std::isfinite(a))
                    top = std::max(top, a);
                hash = Mix(Mix(Mix(hash, static_cast<uint32>(x)), static_cast<uint32>(z)),
                           static_cast<uint32>(RoundedAltitude(a)));
            }
        fingerprints[e] = hash != 0 ? static_cast<int32>(hash) : 1;
        result = true;
    }
    return result;
}

uint32 cVX9LotRetainingWallOccupant::GetRetainingWallType(cIVX9Lot* lot) {
    const cIVX9LotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (!configuration)
        return 0;
    std::vector<uint32> ids;
    configuration->GetRetainingWallIDArray(ids);
    if (ids.empty())
        return 0;
    return ids[Random().RandomUint32Uniform(static_cast<uint32>(ids.size()))];
}

bool cVX9LotRetainingWallOccupant::AddRetainingWallOccupant(cIVX9Lot* lot, bool add) {
    if (!lot)
        return false;
    if (!add) {
        bool removed = false;
        cIVX9LotRetainingWallOccupant* wall = nullptr;
        if (cIVX9Occupant* occupant = FindWallOccupant(lot, wall)) {
            removed = QP::spOccupantManager->RemoveOccupant(occupant, true, 0);
            occupant->Release();
        }
        lot->SetFlags(lot->GetFlags() & ~kVX9LotFlagRetainingWall);
        return removed;
    }
    if (!IsLevelled(lot) || !QP::spOccupantManager)
        return false;
    // A lot has at most one wall occupant. A lot levelled again comes here with the walls it has:
    // they go first, or the lot would keep a second wall that taking its walls away never reaches.
    AddRetainingWallOccupant(lot, false);
    VX9Rect<int32> cells;
    if (!lot->GetBoundingRect(cells) || !CellsOf(cells))
        return false;
    const float altitude = lot->GetAltitude();
    int32 fingerprints[4];
    float top = 0.0f;
    if (!GetLotWallEdgeFlags(lot, altitude, cells, fingerprints, top))
        return false;

    cVX9LotRetainingWallOccupant* made = new cVX9LotRetainingWallOccupant;
    if (!made)
        return false;
    cJNAutoRefCount<cVX9LotRetainingWallOccupant> wall(made);
    const uint32 type = GetRetainingWallType(lot);
    if (type != 0 && !(QP::spBuildingDevelopmentSim &&
                       QP::spBuildingDevelopmentSim->LoadLotRetainingWallProperties(wall.get(), type)))
        return false;
    int32 flags = 0;
    for (int32 e = 0; e < 4; ++e)
        if (fingerprints[e] != 0)
            flags |= 1 << e;
    const float position[3] = {16.0f * (cells.left + cells.right + 1) / 2, altitude,
                               16.0f * (cells.top + cells.bottom + 1) / 2};
    const float size[3] = {16.0f * (cells.right - cells.left + 1), top - altitude,
                           16.0f * (cells.bottom - cells.top + 1)};
    wall->SetEdgeFlags(flags);
    wall->SetPosition(position);
    wall->SetSize(size);
    wall->SetLot(lot);
    wall->SetEdgeHashArray(fingerprints);
    wall->SetRetainingWallType(type);
    wall->Init();
    if (!QP::spOccupantManager->InsertOccupant(wall.get(), 0)) {
        wall->Shutdown();
        return false;
    }
    lot->SetFlags(lot->GetFlags() | kVX9LotFlagRetainingWall);
    return true;
}

void cVX9LotRetainingWallOccupant::UpdateRetainingWalls(cIVX9Lot* lot) {
    if (!IsLevelled(lot))
        return;
    cIVX9LotRetainingWallOccupant* wall = nullptr;
    cJNAutoRefCount<cIVX9Occupant> occupant;
    if (cIVX9Occupant* found = FindWallOccupant(lot, wall)) {
        occupant = found;
        found->Release(); // the holder's reference is the one kept
    }
    if (!occupant || !wall) {
        AddRetainingWallOccupant(lot, true);
        return;
    }
    VX9Rect<int32> cells;
    if (!lot->GetBoundingRect(cells) || !CellsOf(cells))
        return;
    int32 now[4], before[4];
    float top = 0.0f;
    GetLotWallEdgeFlags(lot, lot->GetAltitude(), cells, now, top);
    wall->GetEdgeHashArray(before);
    bool changed = false;
    for (int32 e = 0; e < 4; ++e) {
        if (now[e] == before[e])
            continue;
        changed = true;
        if (before[e] != 0)
            AddRetainingWallModel(occupant.get(), wall, e, false, false);
        if (now[e] != 0)
            AddRetainingWallModel(occupant.get(), wall, e, true, true);
    }
    if (changed)
        wall->SetEdgeHashArray(now);
}

void cVX9LotRetainingWallOccupant::UpdateSurroundingRetainingWalls(cIVX9Lot* lot) {
    if (!lot || !QP::spZoneDeveloper)
        return;
    std::list<cIVX9Lot*> around;
    QP::spZoneDeveloper->GetLotsSurroundingLot(lot, around, 15);
    for (cIVX9Lot* other : around) {
        if (other && other != lot)
            UpdateRetainingWalls(other);
        if (other)
            other->Release();
    }
}

void cVX9LotRetainingWallOccupant::AddRetainingWallModels(cIVX9Occupant* wallOccupant, bool add, bool insert) {
    if (!wallOccupant)
        return;
    if (!add) {
        if (cIVX93DPlaceableObject* placeable = wallOccupant->GetPlaceableObject())
            placeable->RemoveAll();
        return;
    }
    cJNAutoRefCount<cIVX9LotRetainingWallOccupant> wall;
    if (!wallOccupant->QueryInterface(kIVX9LotRetainingWallOccupantIID, wall.AsPPVoidParam()) || !wall)
        return;
    const int32 flags = wall->GetEdgeFlags();
    for (int32 e = 0; e < 4; ++e)
        if (flags & (1 << e))
            AddRetainingWallModel(wallOccupant, wall.get(), e, true, insert);
}

bool cVX9LotRetainingWallOccupant::AddRetainingWallModel(cIVX9Occupant* wallOccupant,
                                                         cIVX9LotRetainingWallOccupant* wall, int32 edge, bool add,
                                                         bool insert) {
    if (!wallOccupant || !wall || edge < 0 || edge > 3 || !wallOccupant->AsPropertyHolder())
        return true;
    const int32 bit = 1 << edge;
    cIVX93DPlaceableObject* placeable =
        add ? wallOccupant->GetOrCreatePlaceableObject() : wallOccupant->GetPlaceableObject();
    if (!placeable) {
        // No models to make or drop (nothing shows walls yet): the flag alone follows the edge, so
        // the models made later match the edges that need them.
        wall->SetEdgeFlags(add ? wall->GetEdgeFlags() | bit : wall->GetEdgeFlags() & ~bit);
        return true;
    }
    cIVX93DRender* renderer = QP::spRenderer;
    cVX9LotRetainingWallModel* found = nullptr;
    const bool exists = FindRetainingWallModel(placeable, edge, found);
    if (add) {
        if (exists) { // one model per edge
            found->Release();
            wall->SetEdgeFlags(wall->GetEdgeFlags() | bit);
            return true;
        }
        cVX9LotRetainingWallModel* made = new cVX9LotRetainingWallModel;
        if (!made)
            return true;
        cJNAutoRefCount<cVX9LotRetainingWallModel> model(made);
        uint32 ids[cVX9LotRetainingWallModel::kTextureCount];
        float repeat = 0.0f;
        WallTextureData(wallOccupant, ids, repeat);
        model->SetTextureData(ids, repeat);
        float min[3], max[3];
        wallOccupant->GetBoundingBox(min, max);
        bool ok = false;
        if (model->Init(min, max, edge, ok) && ok) {
            model->SetWallOccupant(wallOccupant);
            placeable->AddModel(model.get());
            if (insert && renderer && !renderer->IsModelInserted(model.get()))
                renderer->InsertModel(model.get());
            wall->SetEdgeFlags(wall->GetEdgeFlags() | bit);
        } else {
            wall->SetEdgeFlags(wall->GetEdgeFlags() & ~bit);
        }
        return true;
    }
    if (exists) {
        if (renderer && renderer->IsModelInserted(found))
            renderer->RemoveModel(found);
        placeable->RemoveModel(found);
        found->SetWallOccupant(nullptr);
        found->Release();
    }
    wall->SetEdgeFlags(wall->GetEdgeFlags() & ~bit);
    return true;
}

bool cVX9LotRetainingWallOccupant::FindRetainingWallModel(cIVX93DPlaceableObject* placeable, int32 edge,
                                                          cVX9LotRetainingWallModel*& model) {
    model = nullptr;
    if (!placeable)
        return false;
    cIKWUnknown* models[16];
    const uint32 n = placeable->GetModels(models, 16);
    for (uint32 i = 0; i < n && i < 16; ++i) {
        cVX9LotRetainingWallModel* candidate = nullptr;
        if (!models[i] || !models[i]->QueryInterface(kIVX9LotRetainingWallModelIID, reinterpret_cast<void**>(&candidate)))
            continue;
        if (candidate->GetWallModel().edge == edge) {
            model = candidate;
            return true;
        }
        candidate->Release();
    }
    return false;
}

cIKWUnknown* KWCOM_CreatecVX9LotRetainingWallOccupant() {
    cVX9LotRetainingWallOccupant* wall = new cVX9LotRetainingWallOccupant;
    return wall ? static_cast<cIVX9Occupant*>(wall) : nullptr;
}
uint32 KWCOM_cVX9LotRetainingWallOccupantCLSID() {
    return kVX9LotRetainingWallOccupantCLSID;
}
