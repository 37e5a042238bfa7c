// The flora simulator's growing: the monthly visit of a share of the tracts, sowing, seeding, the
// place check and planting with its cluster merges.
#include <algorithm>
#include <cmath>
#include <limits>

#include "city/geometry/vx9_geometry_utilities.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

// The most seeds one plant drops at a time, whatever its type says.
constexpr float kFloraMaxSeedsPerSeeding = 64.0f;
// The most plants a box query for the place check or a merge reads.
constexpr uint32 kFloraMaxQuery = 4096;

cJNAutoRefCount<cIVX9FloraOccupant> FloraFace(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9FloraOccupant> flora;
    if (occupant)
        occupant->QueryInterface(kIVX9FloraOccupantIID, flora.AsPPVoidParam());
    return flora;
}

} // namespace

bool cVX9FloraSimulator::InsideCity(float x, float z) const {
    return std::isfinite(x) && std::isfinite(z) && x >= 0.0f && z >= 0.0f && x < mState.sizeX && z < mState.sizeZ;
}

float cVX9FloraSimulator::SeaLevel() const {
    return QP::spTerrain ? QP::spTerrain->GetSeaLevel() : 0.0f;
}

float cVX9FloraSimulator::LotSavvyAltitude(float x, float z, bool* onLot) const {
    if (onLot)
        *onLot = false;
    const int32 cx = std::clamp(int32(std::floor(x / 16.0f)), 0, std::max(mState.cellsX - 1, 0));
    const int32 cz = std::clamp(int32(std::floor(z / 16.0f)), 0, std::max(mState.cellsZ - 1, 0));
    if (cIVX9LotManager* lots = QP::spLotManager)
        if (const cIVX9Lot* lot = lots->GetLot(cx, cz, true); lot && (lot->GetFlags() & kVX9LotFlagLevelled)) {
            if (onLot)
                *onLot = true;
            return lot->GetAltitude();
        }
    return QP::spTerrain ? QP::spTerrain->GetAltitude(x, z) : 0.0f;
}

void cVX9FloraSimulator::DoMonthlySimulation() {
    tState& s = mState;
    if (!s.enabled)
        return;
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    uint32 n = s.tractsPerMonth;
    // A walk that ends at once (no tracts) stops the visits; one reset per month is enough to tell.
    bool resetThisRound = false;
    while (n > 0) {
        int32 tx = 0, tz = 0;
        if (!s.walk.Next(tx, tz)) {
            if (resetThisRound)
                break;
            ResetWalk();
            resetThisRound = true;
            continue;
        }
        resetThisRound = false;
        --n;
        if (!occupants)
            continue;
        const int32 lo[2] = {2 * tx, 2 * tz}, hi[2] = {2 * tx + 1, 2 * tz + 1};
        tVX9OccupantList found;
        occupants->GetOccupantsByStandardCityCells(found, lo, hi, kVX9OccupantTypeFlora, kFloraMaxQuery);
        for (cIVX9Occupant* occupant : found)
            if (occupant->IsFlagSet(kVX9OccupantFlagInManager) && FloraFace(occupant))
                SimulateExistingFloraOccupant(occupant);
        occupants->ReleaseOccupantList(found);
    }
    cILNDTerrain* terrain = QP::spTerrain;
    if (!s.propagationActive || !terrain || !terrain->IsInitialized())
        return;
    const std::vector<uint32> types = mTypes.Types();
    const bool anySown = std::any_of(types.begin(), types.end(), [this](uint32 t) {
        const cVX9StaticFloraData* d = mTypes.Get(t);
        return d && !d->Values().notAutoPlanted;
    });
    if (!anySown)
        return;
    const uint32 width = uint32(std::max(s.sizeX, 0.0f)), depth = uint32(std::max(s.sizeZ, 0.0f));
    for (uint32 sown = 0; sown < s.seedsPerMonth;) {
        const uint32 type = types[s.random.RandomUint32Uniform(uint32(types.size()))];
        const cVX9StaticFloraData* data = mTypes.Get(type);
        if (!data || data->Values().notAutoPlanted)
            continue;
        ++sown;
        const float x = float(s.random.RandomUint32Uniform(width));
        const float z = float(s.random.RandomUint32Uniform(depth));
        DropSeed(type, x, z);
    }
}

void cVX9FloraSimulator::SimulateExistingFloraOccupant(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9FloraOccupant> flora = FloraFace(occupant);
    if (!flora)
        return;
    // A burnt plant waits for its removal: it neither grows again nor burns a second time.
    if (std::find(mBurnt.begin(), mBurnt.end(), occupant) != mBurnt.end())
        return;
    const tState& s = mState;
    const int64 days = int64(s.currentDate) - int64(flora->GetBirthDate());
    const float age = float(std::max<int64>(days, 0));
    const cVX9StaticFloraData* data = mTypes.Get(flora->GetFloraType());
    if (!data)
        return;
    const auto& v = data->Values();
    const int32 stored = flora->GetState();
    const int32 state = stored >= kVX9FloraOld ? stored : int32(data->MaturityState(age));
    if (state >= kVX9FloraOld) {
        // Old plants (and plants stored old or dead) start over as seedlings of their type.
        flora->SetBirthDate(s.currentDate);
        flora->SetState(kVX9FloraSeedling);
        occupant->PostOccupantMessage(kVX9MsgOccupantChanged, 0);
        return;
    }
    float position[3] = {};
    occupant->GetPosition(position);
    int32 next = state;
    bool maySeed = false;
    if (s.propagationActive || !v.dormantWhenNotPropagating) {
        const float score = VX9FloraPropagationScore(mTypes, Place(), flora->GetFloraType(), position[0], position[2]);
        if (score < v.minScore)
            next = kVX9FloraDead;
        else
            maySeed = age >= v.minSeedingAge;
    }
    if (next != stored) {
        flora->SetState(next);
        // Only death takes a plant away; any other change of state is a change of its look.
        if (next == kVX9FloraDead) {
            RemoveFromCity(occupant);
            return;
        }
        occupant->PostOccupantMessage(kVX9MsgOccupantChanged, 0);
    }
    if (!s.propagationActive || !maySeed ||
        !(int64(s.currentDate) > int64(flora->GetLastSeedingDate()) + int64(v.seedingInterval)))
        return;
    const int32 seeds = int32(std::nearbyint(std::clamp(v.seedsPerSeeding, 0.0f, kFloraMaxSeedsPerSeeding)));
    const double spread = std::isfinite(v.seedSpread) ? std::clamp(double(v.seedSpread), 0.0, 1.0e5) : 0.0;
    for (int32 i = 0; i < seeds; ++i) {
        const double x = mState.random.RandomDoubleRangeUniform(position[0] - spread, position[0] + spread);
        const double z = mState.random.RandomDoubleRangeUniform(position[2] - spread, position[2] + spread);
        if (x >= 0.0 && x < mState.sizeX && z >= 0.0 && z < mState.sizeZ)
            DropSeed(v.seedType, float(x), float(z));
        flora->SetLastSeedingDate(mState.currentDate);
    }
}

bool cVX9FloraSimulator::DropSeed(uint32 type, float x, float z) {
    if (!LocationIsOKForNewFlora(type, x, z, nullptr))
        return false;
    const cVX9StaticFloraData* data = mTypes.Get(type);
    const float score = VX9FloraPropagationScore(mTypes, Place(), type, x, z);
    const float m = data->Values().minScore, f = data->Values().sproutingFactor;
    if (score < m)
        return false;
    const double r = mState.random.RandomDoubleUniform();
    if (!((score - m) * r < (1.0f - m) * f))
        return false;
    const float position[3] = {x, 0.0f, z};
    return AddNewFloraOccupant(type, position, false);
}

bool cVX9FloraSimulator::LocationIsOKForNewFlora(uint32 type, float x, float z, cIVX9Occupant* ignore) {
    const cVX9StaticFloraData* data = mTypes.Get(type);
    // A place outside the city (or no place at all) is refused before the ground is asked about it.
    if (!data || !InsideCity(x, z))
        return false;
    const auto& v = data->Values();
    bool onLot = false;
    const float h = LotSavvyAltitude(x, z, &onLot);
    if (!onLot) {
        if (h < SeaLevel() && !v.aquatic)
            return false;
        if (cILNDTerrain* terrain = QP::spTerrain) {
            tLNDVector3 normal;
            terrain->GetFaceNormal(x, z, normal);
            if (!(normal.y > 1.0f - v.slopeTolerance))
                return false;
        }
    }
    const float r = v.footprintRadius;
    const float lo[3] = {x - r, h - 16.0f, z - r}, hi[3] = {x + r, h + v.height, z + r};
    if (!(lo[0] >= 0.0f && lo[2] >= 0.0f && hi[0] <= mState.sizeX && hi[2] <= mState.sizeZ))
        return false;
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants)
        return true;
    tVX9OccupantList found;
    occupants->GetOccupantsByBBox(found, lo, hi, mBlockingFilter, kFloraMaxQuery);
    bool clear = true;
    for (cIVX9Occupant* other : found) {
        if (other == ignore)
            continue;
        float bmin[3], bmax[3];
        other->GetBoundingBox(bmin, bmax);
        if (VX9GeometryUtilities::BoundingBoxesIntersect(lo, hi, bmin, bmax, nullptr, nullptr)) {
            clear = false;
            break;
        }
    }
    occupants->ReleaseOccupantList(found);
    return clear;
}

void cVX9FloraSimulator::MergeIntoClusters(uint32& type, float position[3]) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants)
        return;
    for (;;) {
        const cVX9StaticFloraData* data = mTypes.Get(type);
        if (!data)
            return;
        const auto& v = data->Values();
        const float y0 = QP::spTerrain ? QP::spTerrain->GetAltitude(position[0], position[2]) : 0.0f;
        const float lo[3] = {position[0] - v.clusterRadius, y0 - v.clusterHeight, position[2] - v.clusterRadius};
        const float hi[3] = {position[0] + v.clusterRadius, y0 + v.clusterHeight, position[2] + v.clusterRadius};
        tVX9OccupantList found;
        occupants->GetOccupantsByBBox(found, lo, hi, kVX9OccupantTypeFlora, kFloraMaxQuery);
        float sx = 2.0f * position[0], sz = 2.0f * position[2];
        int32 k = 1;
        for (cIVX9Occupant* other : found) {
            cJNAutoRefCount<cIVX9FloraOccupant> flora = FloraFace(other);
            if (!flora || !other->IsFlagSet(kVX9OccupantFlagInManager))
                continue;
            const uint32 next = mTypes.AdvanceClusterType(flora->GetFloraType(), type);
            if (next == 0)
                continue;
            float bmin[3], bmax[3];
            other->GetBoundingBox(bmin, bmax);
            const float cx = sx + bmin[0] + bmax[0], cz = sz + bmin[2] + bmax[2];
            const float scale = 0.5f / float(k + 1);
            if (LocationIsOKForNewFlora(next, cx * scale, cz * scale, other)) {
                RemoveFromCity(other);
                type = next;
                ++k;
                sx = cx;
                sz = cz;
            }
        }
        occupants->ReleaseOccupantList(found);
        position[0] = sx * 0.5f / float(k);
        position[2] = sz * 0.5f / float(k);
        position[1] = -1.0f;
        if (k == 1)
            return;
    }
}

cIVX9Occupant* cVX9FloraSimulator::AddFlora(uint32 type, const float in[3], bool skipChecks) {
    if (!in || !InsideCity(in[0], in[2]) || !std::isfinite(in[1]))
        return nullptr;
    float position[3] = {in[0], in[1], in[2]};
    if (type != 0 && !mTypes.IsValid(type))
        return nullptr;
    if (type == 0) {
        float score = 0.0f;
        type = GetBestFloraTypeForLocation(position[0], position[2], score);
        if (type == 0)
            return nullptr;
    }
    if (!skipChecks) {
        MergeIntoClusters(type, position);
        if (!LocationIsOKForNewFlora(type, position[0], position[2], nullptr))
            return nullptr;
    }
    cVX9StaticFloraData* data = mTypes.Get(type);
    if (!data)
        return nullptr;
    cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
    if (!plant)
        return nullptr;
    plant->SetFloraType(type);
    plant->SetOrientation(uint32(mState.random.RandomSint32RangeUniform(0, 4)));
    if (position[1] <= 0.0f) {
        position[1] = LotSavvyAltitude(position[0], position[2], nullptr);
        if (!data->Values().aquatic)
            position[1] = std::max(position[1], SeaLevel());
    }
    if (!(position[1] >= 0.0f))
        return nullptr;
    plant->SetStaticFloraData(data);
    plant->SetPosition(position);
    const uint32 born = QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : mState.currentDate;
    plant->SetBirthDate(born);
    plant->SetLastSeedingDate(born);
    cIVX9Occupant* occupant = plant->AsOccupant();
    occupant->Init();
    if (!AddNewFloraOccupant(occupant))
        return nullptr;
    occupant->AddRef();
    return occupant;
}

bool cVX9FloraSimulator::AddNewFloraOccupant(uint32 type, const float position[3], bool skipChecks) {
    cIVX9Occupant* plant = AddFlora(type, position, skipChecks);
    if (!plant)
        return false;
    plant->Release();
    return true;
}

bool cVX9FloraSimulator::PlantFloraOccupant(uint32 type, const float position[3], cIVX9Occupant** out) {
    *out = AddFlora(type, position, false);
    return *out != nullptr;
}

bool cVX9FloraSimulator::AddNewFloraOccupant(cIVX9Occupant* occupant) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    return occupant && occupants && occupants->InsertOccupant(occupant, 0);
}

bool cVX9FloraSimulator::RemoveFromCity(cIVX9Occupant* occupant) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    return occupant && occupants && occupants->RemoveOccupant(occupant, true, 0);
}
