// The building site's props and effects: one to three props on the ground around the scaffold,
// up to two on the scaffold top (by the roof's area, from the construction props that fit), the dust cloud around the site and the welding sparks that
// jump to a spot on the scaffold at the start of each fill phase. All are filed as props of the lot
// through the prop manager, held by the site and taken out again when their time is over; without
// a prop manager the site has none.
#include <algorithm>
#include <cmath>

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/site_dressing.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "util/system/random/jn_random.h"

namespace {

// The construction props that may stand on the scaffold top, and those that may stand on the
// ground (the same, then the ground-only ones).
constexpr uint32 kUniversalSiteProps[] = {0x02000000, 0x02010000, 0x02050000, 0x03040000, 0x03050000};
constexpr uint32 kGroundSiteProps[] = {0x02000000, 0x02010000, 0x02050000, 0x03040000, 0x03050000,
                                       0x03030000, 0x02050000, 0x02060000};

double SiteUniform() {
    return static_cast<double>(VX9ConstructionRandom().RandomUint32Uniform(1u << 24)) / static_cast<double>(1u << 24);
}

cIVX9PropOccupantVisualEffect* AsEffect(cIKWUnknown* held) {
    return static_cast<cIVX9PropOccupantVisualEffect*>(held);
}

// A visual-effect prop at `at`, filed on the lot; its effect face with one reference, or null.
cIVX9PropOccupantVisualEffect* MakeEffect(cIVX9Lot* lot, const float at[3], const char* name) {
    cIVX9PropManager* props = QP::spPropManager;
    if (!props)
        return nullptr;
    cJNAutoRefCount<cVX9PropOccupantVisualEffect> effect(new cVX9PropOccupantVisualEffect);
    effect->SetEffectType(name);
    effect->SetPosition(at);
    if (!props->AddLotProp(lot, effect->AsOccupant()))
        return nullptr;
    cIVX9PropOccupantVisualEffect* face = effect.get();
    face->AddRef();
    return face;
}

void RemoveFromCity(cIKWUnknown* held, bool effect) {
    cIVX9PropManager* props = QP::spPropManager;
    if (!props || !held)
        return;
    cIVX9Occupant* occupant = effect ? AsEffect(held)->AsOccupant() : static_cast<cIVX9PropOccupant*>(held)->AsOccupant();
    props->RemovePropA(occupant);
}

} // namespace

cJNRandom& VX9ConstructionRandom() {
    static cJNRandom random;
    return random;
}

void cVX9ConstructionOccupant::AddRoofProps() {
    if (!mScaffold.IsBuilt())
        return;
    cY3DBoundingBox roof = mScaffold.ScaffoldBounds();
    const uint32 n = VX9RoofPropCount((roof.max.x - roof.min.x) * (roof.max.z - roof.min.z));
    AddSiteProps(&roof, 1, kUniversalSiteProps, std::size(kUniversalSiteProps), n, false, mRoofProps);
}

void cVX9ConstructionOccupant::AddGroundProps(cY3DBoundingBox rects[8]) {
    // Without props to choose from nothing is drawn for them either.
    if (!QP::spPropManager)
        return;
    const uint32 n = 1 + VX9ConstructionRandom().RandomUint32Uniform(3);
    AddSiteProps(rects, 8, kGroundSiteProps, std::size(kGroundSiteProps), n, true, mGroundProps);
}

void cVX9ConstructionOccupant::AddSiteProps(cY3DBoundingBox* rects, uint32 rectCount, const uint32* types,
                                            size_t typeCount, uint32 wanted, bool onGround,
                                            std::vector<cIKWUnknown*>& into) {
    cIVX9PropManager* props = QP::spPropManager;
    if (!props || !mLot || rectCount > 8)
        return;
    cJNRandom& random = VX9ConstructionRandom();
    const auto fits = [&](uint32 type, float dx, float dz) {
        if (!props->IsPropTypeValid(type))
            return false;
        const auto& profile = props->GetPropProfile(type);
        return profile.mSize[0] < dx && profile.mSize[2] < dz;
    };
    while (wanted > 0) {
        // One placement a pass: the first rectangle, in a random order, that some prop fits.
        uint32 order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        for (uint32 k = rectCount - 1; k > 0; --k)
            std::swap(order[k], order[random.RandomUint32Uniform(k + 1)]);
        cY3DBoundingBox* rect = nullptr;
        uint32 type = 0;
        for (uint32 r = 0; r < rectCount && type == 0; ++r) {
            cY3DBoundingBox& candidate = rects[order[r]];
            const float dx = candidate.max.x - candidate.min.x, dz = candidate.max.z - candidate.min.z;
            if (!(dx > 0.0f) || !(dz > 0.0f))
                continue;
            // The first prop, from a random start, that fits the rectangle strictly.
            const uint32 first = random.RandomUint32Uniform(static_cast<uint32>(typeCount));
            for (size_t k = 0; k < typeCount && type == 0; ++k)
                if (fits(types[(first + k) % typeCount], dx, dz))
                    type = types[(first + k) % typeCount], rect = &candidate;
        }
        if (type == 0)
            return; // no room left for any prop
        --wanted;
        cIVX9PropOccupant* prop = nullptr;
        if (!props->CreateProp(type, prop) || !prop)
            continue; // counted as placed, but nothing to list
        const auto& profile = props->GetPropProfile(type);
        const float sx = profile.mSize[0], sz = profile.mSize[2];
        const float dx = rect->max.x - rect->min.x, dz = rect->max.z - rect->min.z;
        // Turned a quarter only where it fits turned too.
        static constexpr int32 kPropOrientationTable[4] = {0, 2, 1, 3};
        const int32 orientation = kPropOrientationTable[random.RandomUint32Uniform(dx > sz && dz > sx ? 4 : 2)];
        const bool turned = orientation == 1 || orientation == 3;
        const float w = turned ? sz : sx, d = turned ? sx : sz;
        const float x = rect->min.x + w / 2 + static_cast<float>(SiteUniform()) * std::max(dx - w, 0.0f);
        const float z = rect->min.z + d / 2 + static_cast<float>(SiteUniform()) * std::max(dz - d, 0.0f);
        float y = rect->max.y;
        if (onGround) {
            // The highest ground under the footprint.
            y = 0.0f;
            if (const cILNDTerrain* terrain = QP::spTerrain) {
                y = -HUGE_VALF;
                for (int32 c = 0; c < 4; ++c)
                    y = std::max(y, terrain->GetAltitude(x + (c & 1 ? w : -w) / 2, z + (c & 2 ? d : -d) / 2));
            }
        }
        const float at[3] = {x, y, z};
        prop->AsOccupant()->SetPosition(at);
        prop->SetOrientation(orientation);
        if (!onGround)
            prop->AsOccupant()->SetFlag(kVX9OccupantFlagConstructionMarker);
        if (props->AddLotProp(mLot, prop->AsOccupant()))
            into.push_back(prop); // the creation reference is the site's
        else
            prop->Release();
        VX9RemoveRectangle(*rect, cY3DBoundingBox(x - w / 2, 0, z - d / 2, x + w / 2, 1, z + d / 2));
    }
}

void cVX9ConstructionOccupant::CreateDustCloud() {
    if (mDustCloud || !mBuilding || !mScaffold.IsBuilt())
        return;
    const cY3DBoundingBox& s = mScaffold.ScaffoldBounds();
    float at[3];
    mBuilding->AsOccupant()->GetPosition(at);
    cIVX9PropOccupantVisualEffect* dust =
        MakeEffect(mLot, at, VX9DustEffectName(std::max(s.max.x - s.min.x, s.max.z - s.min.z)));
    if (!dust)
        return;
    dust->StartEffect(true);
    mDustCloud = dust;
}

void cVX9ConstructionOccupant::CreateSparks() {
    if (!mSparks.empty() || !mBuilding || !mScaffold.IsBuilt())
        return;
    const cY3DBoundingBox& s = mScaffold.ScaffoldBounds();
    float at[3];
    mBuilding->AsOccupant()->GetPosition(at);
    for (uint32 n = VX9SparkCount(std::max(s.max.x - s.min.x, s.max.z - s.min.z)); n > 0; --n) {
        cIVX9PropOccupantVisualEffect* spark = MakeEffect(mLot, at, "welding_sparks");
        if (!spark)
            break;
        spark->StopEffect(true);
        mSparks.push_back(spark);
    }
}

void cVX9ConstructionOccupant::RepositionSparks() {
    int32 order[4] = {0, 1, 2, 3};
    for (size_t i = 0; i < mSparks.size(); ++i) {
        if (i % 4 == 0)
            for (int32 k = 3; k > 0; --k)
                std::swap(order[k], order[VX9ConstructionRandom().RandomUint32Uniform(static_cast<uint32>(k + 1))]);
        float at[3];
        VX9SparkPosition(mScaffold.ScaffoldBounds(), order[i % 4], &SiteUniform, at);
        cIVX9PropOccupantVisualEffect* spark = AsEffect(mSparks[i]);
        spark->AsOccupant()->SetPosition(at);
        spark->StartEffect(true);
    }
}

void cVX9ConstructionOccupant::StopSparks() {
    for (cIKWUnknown* spark : mSparks)
        AsEffect(spark)->StopEffect(true);
}

void cVX9ConstructionOccupant::RemoveRoofProps() {
    std::vector<cIKWUnknown*> roof;
    roof.swap(mRoofProps);
    for (cIKWUnknown* prop : roof) {
        RemoveFromCity(prop, false);
        prop->Release();
    }
}

void cVX9ConstructionOccupant::RemoveSiteProps() {
    std::vector<cIKWUnknown*> ground;
    ground.swap(mGroundProps);
    for (cIKWUnknown* prop : ground) {
        RemoveFromCity(prop, false);
        prop->Release();
    }
    RemoveRoofProps();
    if (mDustCloud) {
        cIKWUnknown* dust = mDustCloud;
        mDustCloud = nullptr;
        RemoveFromCity(dust, true);
        dust->Release();
    }
    std::vector<cIKWUnknown*> sparks;
    sparks.swap(mSparks);
    for (cIKWUnknown* spark : sparks) {
        RemoveFromCity(spark, true);
        spark->Release();
    }
}

void cVX9ConstructionOccupant::CreateLotTexture() {
    VX9Rect<int32> cells;
    if (!mLot || !mLot->GetBoundingRect(cells))
        return;
    const cILNDTerrain* terrain = QP::spTerrain;
    using tSpecification = cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification;
    std::vector<tSpecification> soil;
    for (int32 z = cells.top; z <= cells.bottom; ++z)
        for (int32 x = cells.left; x <= cells.right; ++x) {
            // Cells beyond the terrain, or beyond what a byte holds, and wet cells get none.
            if (x < 0 || z < 0 || x > 255 || z > 255 ||
                (terrain && (x >= terrain->CellCountX() || z >= terrain->CellCountZ() ||
                             terrain->CellHasWater(static_cast<uint32>(x), static_cast<uint32>(z)))))
                continue;
            tSpecification cell;
            cell.textureId = VX9ConstructionLotTextureFor(VX9ConstructionRandom().RandomUint32Uniform(4));
            cell.x = static_cast<uint8>(x);
            cell.z = static_cast<uint8>(z);
            soil.push_back(cell);
        }
    cIVX9LotDeveloper* developer = QP::spLotDeveloper;
    cIVX9LotBaseTextureOccupant* ground = nullptr;
    if (soil.empty() || !developer || !developer->GetLotBaseTextureOccupant(mLot, ground, true) || !ground)
        return;
    cJNAutoRefCount<cIVX9LotBaseTextureOccupant> held(ground);
    ground->Release(); // the holder keeps the reference the developer gave
    ground->SetTextureSpecification(soil.data(), static_cast<uint32>(soil.size()), nullptr);
    if (cIVX9OccupantManager* manager = QP::spOccupantManager) {
        cIVX9Occupant* occupant = ground->AsOccupant();
        if (occupant->IsFlagSet(kVX9OccupantFlagInManager))
            manager->MoveOccupant(occupant, false);
        else
            manager->InsertOccupant(occupant, 0);
    }
}
