// The building site as the renderer's model and its tower crane: the model-instance face, the
// drawing of the scaffold, tower and crane, the crane's place on the lot, its model and its swing.
#include <algorithm>
#include <cmath>

#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/site_dressing.h"
#include "occupants/construction/site_model_source.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "props/vx_property_help.h"
#include "util/system/random/jn_random.h"

namespace {

constexpr uint32 kCraneModelType = 0x5AD0E817;
constexpr uint32 kCraneModelGroup = 0xBADB57F1;
constexpr uint32 kCraneModelId[3] = {0x1C210000, 0x1C220000, 0x282A0000};
constexpr uint32 kCraneTypeProperty = 0xAA83558F;

struct tCraneMetricsState {
    VX9CraneMetrics metrics;
    bool measured = false;
    bool overridden = false;
};

tCraneMetricsState& CraneMetricsState() {
    static tCraneMetricsState state;
    return state;
}

tVX9SiteModelMaker& SiteModelMaker() {
    static tVX9SiteModelMaker maker = nullptr;
    return maker;
}

// One instance of crane model i with one reference, or null.
cIY3DModelInstance* MakeCraneInstance(int32 model) {
    if (model < 0 || model > 2)
        return nullptr;
    return VX9MakeSiteModel(kCraneModelType, kCraneModelGroup, kCraneModelId[model]);
}

uint32 CraneDraw(uint32 n) {
    return VX9ConstructionRandom().RandomUint32Uniform(n);
}

} // namespace

void VX9SetSiteModelMaker(tVX9SiteModelMaker maker) {
    SiteModelMaker() = maker;
    // Measured again with the new maker.
    if (!CraneMetricsState().overridden)
        CraneMetricsState() = {};
}

cIY3DModelInstance* VX9MakeSiteModel(uint32 type, uint32 group, uint32 instance) {
    const tVX9SiteModelMaker maker = SiteModelMaker();
    return maker ? maker(type, group, instance) : nullptr;
}

// ---- The crane models' measures ----

const VX9CraneMetrics& cVX9ConstructionOccupant::CraneMetrics() {
    tCraneMetricsState& state = CraneMetricsState();
    if (state.measured || state.overridden)
        return state.metrics;
    // Measured once the models can be made and their resources are there; until then no crane is
    // chosen.
    if (!SiteModelMaker() || !QP::spRM)
        return state.metrics;
    state.measured = true;
    for (int32 i = 0; i < 3; ++i) {
        cIY3DModelInstance* instance = MakeCraneInstance(i);
        if (!instance)
            continue;
        cY3DBoundingBox box(1, 1, 1, 0, 0, 0);
        instance->GetBounds(box);
        instance->Release();
        if (!(box.max.x >= box.min.x) || !std::isfinite(box.min.x) || !std::isfinite(box.max.x))
            continue;
        state.metrics.length[i] = box.max.x - box.min.x;
        state.metrics.front[i] = std::max(std::fabs(box.min.x), std::fabs(box.max.x));
        state.metrics.back[i] = std::min(std::fabs(box.min.x), std::fabs(box.max.x));
    }
    return state.metrics;
}

void cVX9ConstructionOccupant::SetCraneMetricsForTest(const VX9CraneMetrics* metrics) {
    tCraneMetricsState& state = CraneMetricsState();
    state = {};
    if (metrics) {
        state.metrics = *metrics;
        state.overridden = true;
    }
}

void cVX9ConstructionOccupant::SeedRandom(uint32 seed) {
    VX9ConstructionRandom().Seed(seed);
}

// ---- Placing the crane ----

void cVX9ConstructionOccupant::LotRectangles(cY3DBoundingBox rects[8]) const {
    const cY3DBoundingBox& scaffold = mScaffold.ScaffoldBounds();
    float wx0 = scaffold.min.x, wz0 = scaffold.min.z, wx1 = scaffold.max.x, wz1 = scaffold.max.z;
    VX9Rect<int32> cells;
    int32 x = 0, z = 0, w = 0, d = 0;
    if (mLot && mLot->GetBoundingRect(cells)) {
        wx0 = static_cast<float>(cells.left) * 16.0f, wz0 = static_cast<float>(cells.top) * 16.0f;
        wx1 = static_cast<float>(cells.right + 1) * 16.0f, wz1 = static_cast<float>(cells.bottom + 1) * 16.0f;
    } else if (mLot) {
        mLot->GetLocation(x, z);
        mLot->GetSize(w, d);
        if (w > 0 && d > 0) {
            wx0 = static_cast<float>(x) * 16.0f, wz0 = static_cast<float>(z) * 16.0f;
            wx1 = static_cast<float>(x + w) * 16.0f, wz1 = static_cast<float>(z + d) * 16.0f;
        }
    }
    float min[3], max[3];
    mBuilding->AsOccupant()->GetBoundingBox(min, max);
    VX9DivideLot(wx0, wz0, wx1, wz1, cY3DBoundingBox(min[0], min[1], min[2], max[0], max[1], max[2]),
                 VX9GetConstructionTuning().scaffoldGap, rects);
}

void cVX9ConstructionOccupant::AttemptAddCrane(cY3DBoundingBox rects[8]) {
    if (!mBuilding)
        return;
    uint8 type = 0;
    cVXPropertyHelp::GetPropertyValue(mBuilding->AsOccupant()->AsPropertyHolder(), kCraneTypeProperty, type);
    if (type == 0 || type > 3)
        return;
    const VX9CraneMetrics& metrics = CraneMetrics();
    VX9CranePlacement placed;
    if (type == 1 || type == 3)
        placed = VX9PlaceOuterCrane(VX9GetConstructionTuning(), metrics, mScaffold.ScaffoldBounds(), rects, CraneDraw);
    if (placed.side < 0 && (type == 2 || type == 3)) {
        float min[3], max[3];
        mBuilding->AsOccupant()->GetBoundingBox(min, max);
        const bool firstSide = VX9ConstructionRandom().RandomUint32Uniform(0x7FFFFFFF) < 0x3FFFFFFF;
        placed = VX9PlaceInnerCrane(metrics, cY3DBoundingBox(min[0], min[1], min[2], max[0], max[1], max[2]),
                                    firstSide);
    }
    if (placed.side < 0)
        return;
    mCraneType = static_cast<uint8>(placed.model);
    mCraneYawMin = placed.yawMin;
    mCraneYawMax = placed.yawMax;
    CreateCrane(placed.x, placed.z, placed.model);
}

void cVX9ConstructionOccupant::CreateCrane(float x, float z, int32 model) {
    ReleaseCrane();
    mHadCrane = true;
    mCranePosition = cY3DVector3(x, 0.0f, z);
    const VX9ConstructionTuning& tuning = VX9GetConstructionTuning();
    const float ground = mScaffold.OccupiedBounds().min.y;
    mDrawing.SetTower(x, z, tuning.cranePostWidth, ground, ground + 0.1f);
    mCrane = MakeCraneInstance(model);
    if (mCrane) {
        mCrane->SetOwner(nullptr);
        cY3DTransform t;
        mCrane->GetTransform(t);
        t.SetTranslation(cY3DVector3(x, ground, z));
        mCrane->SetTransform(t);
    }
    mCraneYaw = VX9CraneInitialYaw(mCraneYawMin, mCraneYawMax);
    SetCraneYaw(mCraneYaw);
}

void cVX9ConstructionOccupant::ReleaseCrane() {
    if (mCrane)
        mCrane->Release();
    mCrane = nullptr;
    mDrawing.ClearTower();
}

void cVX9ConstructionOccupant::SetCraneYaw(float yaw) {
    mCraneYaw = yaw;
    if (!mCrane)
        return;
    cY3DTransform t;
    mCrane->GetTransform(t);
    cY3DMatrix3 rotation(nY3D::kIdentity);
    rotation.RotateY(VX9CraneModelAngle(yaw));
    t.SetOrientation(rotation);
    mCrane->SetTransform(t);
}

void cVX9ConstructionOccupant::AnimateCrane(uint32 ms) {
    if (!mHadCrane || ms == 0)
        return;
    VX9CraneSwing swing;
    swing.state = mCraneState;
    swing.timer = mCraneTimer;
    swing.duration = mCraneMoveDuration;
    swing.target = mCraneTargetYaw;
    swing.start = mCraneStartYaw;
    float yaw = mCraneYaw;
    const bool turned = swing.Step(ms, mCraneYawMin, mCraneYawMax, VX9GetConstructionTuning().craneTimeOfFullRotation,
                                   CraneDraw, yaw);
    mCraneState = swing.state;
    mCraneTimer = swing.timer;
    mCraneMoveDuration = swing.duration;
    mCraneTargetYaw = swing.target;
    mCraneStartYaw = swing.start;
    if (turned)
        SetCraneYaw(yaw);
}

// ---- The model ----

bool cVX9ConstructionOccupant::cSiteModel::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DModelInstanceIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIY3DModelInstance*>(this);
        AddRef();
        return true;
    }
    return mSite->QueryInterface(iid, out);
}

void cVX9ConstructionOccupant::cSiteModel::GetTransform(cY3DTransform& t) const {
    t.MakeIdentity();
}

void cVX9ConstructionOccupant::GetModelWorldBounds(cY3DBoundingBox& box) const {
    box = mScaffold.OccupiedBounds();
    if (mCrane && mStage <= kStageFilling) {
        cY3DBoundingBox crane(1, 1, 1, 0, 0, 0);
        mCrane->GetWorldBounds(crane);
        if (crane.max.x >= crane.min.x && crane.max.y >= crane.min.y && crane.max.z >= crane.min.z) {
            box.min.x = std::min(box.min.x, crane.min.x), box.max.x = std::max(box.max.x, crane.max.x);
            box.min.y = std::min(box.min.y, crane.min.y), box.max.y = std::max(box.max.y, crane.max.y);
            box.min.z = std::min(box.min.z, crane.min.z), box.max.z = std::max(box.max.z, crane.max.z);
        }
    }
}

bool cVX9ConstructionOccupant::Draw(VX9DrawContext* context, bool highlightPass) {
    if (highlightPass || mStage == kStageFinished)
        return true;
    const bool craneShown = mStage <= kStageFilling;
    mDrawing.Draw(context, false, mScaffold, VX9GetConstructionTuning(), craneShown);
    if (mCrane && craneShown) {
        if (cIVX93DRender* renderer = QP::spRenderer)
            renderer->ResetShade(context);
        mCrane->Draw(context, false);
    }
    return true;
}
