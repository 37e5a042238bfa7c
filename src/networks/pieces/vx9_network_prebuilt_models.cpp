// The prebuilt piece's models: made for each view by the renderer's model source, placed at the
// piece's position and model offset, turned with the piece (or with the camera for a facing
// model), bent to the piece's corner heights or, on a bridge, cut off at the ground.
#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "networks/interfaces/vx9_network_model_source.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "props/vx_property_help.h"
#include "model3d/math/y3d_bounding_box.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kPropertyFacingModel = 0x27812821;
constexpr uint32 kPropertyModelAsMade = 0x6A845768;
constexpr float kQuarterTurn = 1.5707964f;

bool ExemplarHas(cIVXResExemplar* exemplar, uint32 id) {
    const cIVXPropertyHolder* holder = exemplar != nullptr ? exemplar->AsIVXPropertyHolder() : nullptr;
    return holder != nullptr && holder->HasProperty(id);
}

void ReleaseModel(cIY3DModelInstance*& held) {
    if (held)
        held->Release();
    held = nullptr;
}

void SetModelTranslucency(cIY3DModelInstance* model, bool on, uint8 alpha) {
    if (model == nullptr)
        return;
    VX9DrawAttributes a = model->GetDrawAttributes();
    a.flags = on ? (a.flags | VX9DrawAttributes::kTranslucent) : (a.flags & ~VX9DrawAttributes::kTranslucent);
    a.alpha = on ? float(alpha) / 255.0f : 1.0f;
    model->SetDrawAttributes(a);
    if (cIVX93DRender* renderer = QP::spRenderer; renderer && renderer->IsModelInserted(model))
        renderer->ChangeModel(model, 5);
}

} // namespace

cVX9NetworkOccupantWithPreBuiltModel::~cVX9NetworkOccupantWithPreBuiltModel() {
    ReleaseModel(mModel3D);
    ReleaseModel(mSupport3D);
}

bool cVX9NetworkOccupantWithPreBuiltModel::Shutdown() {
    if (!IsInitialized())
        return true;
    // No decal outlives the piece.
    ClearFlag(kVX9OccupantFlagVisible);
    ReleaseModel(mModel3D);
    ReleaseModel(mSupport3D);
    return cVX9NetworkOccupant::Shutdown();
}

void cVX9NetworkOccupantWithPreBuiltModel::AddModel(cIVXResExemplar* exemplar, const float offset[3],
                                                   uint8 rotationAndFlip) {
    SetDefaultExemplar(exemplar);
    SetRotationAndFlip(static_cast<uint8>((rotationAndFlip & 0x80) | (rotationAndFlip & 3)));
    SetModelOffset(offset);
    ComputeBoundingBox(mBoxMin, mBoxMax);
    if (!ExemplarHas(exemplar, kPropertyModelAsMade)) {
        cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyPrebuiltModelAdded, true);
    }
}

void cVX9NetworkOccupantWithPreBuiltModel::SetTranslucency(bool on, uint8 alpha) {
    cVX9NetworkOccupant::SetTranslucency(on, alpha);
    SetModelTranslucency(mModel3D, on, alpha);
    SetModelTranslucency(mSupport3D, on, alpha);
}

bool cVX9NetworkOccupantWithPreBuiltModel::ModelRequests(int32 zoom, int32 rotation, tVX9NetworkModelRequest& r,
                                                         tVX9NetworkModelRequest& s) const {
    cIVXResExemplar* exemplar = GetDefaultExemplar();
    if (exemplar == nullptr)
        return false;
    const bool facing = ExemplarHas(exemplar, kPropertyFacingModel);
    const bool asMade = ExemplarHas(exemplar, kPropertyModelAsMade);
    const bool bridge = HasNetworkFlag(kVX9NetworkPieceBridge);

    r = tVX9NetworkModelRequest();
    r.occupant = const_cast<cVX9NetworkOccupantWithPreBuiltModel*>(this);
    r.zoom = zoom;
    r.rotation = rotation;
    r.pieceRotation = GetRotation() & 3;
    r.facing = facing;
    // Facing models turn against the view; others by the piece's quarter turns.
    r.angle = -float((facing ? rotation : GetRotation()) & 3) * kQuarterTurn;
    r.mirrored = GetFlip();
    float position[3];
    GetPosition(position);
    for (int i = 0; i < 3; ++i)
        r.translation[i] = position[i] + mModelOffset[i];
    r.light = !asMade;
    r.alpha = mCorners[0].a;
    if (bridge) {
        // Everything below the ground (or the water while it shows) goes.
        float ground = 0;
        if (const cILNDTerrain* terrain = QP::spTerrain) {
            uint32 x = 0, z = 0;
            GetOccupiedCell(x, z);
            const bool water = terrain->GetWaterSurfaceDisplayState();
            ground = std::numeric_limits<float>::max();
            for (int k = 0; k < 4; ++k) {
                const int32 vx = int32(x) + (k >= 2 ? 1 : 0), vz = int32(z) + (k == 1 || k == 2 ? 1 : 0);
                const float g = water ? terrain->GetWaterLevel(float(vx) * kCellSize, float(vz) * kCellSize)
                                      : terrain->GetAltitudeAtVertex(vx, vz);
                ground = std::min(ground, g);
            }
        }
        r.clip = true;
        r.clipBelow = ground - (position[1] + mModelOffset[1]);
    } else if (!asMade) {
        r.bend = true;
        std::copy(mShear, mShear + 3, r.planeA);
        std::copy(mShear + 3, mShear + 6, r.planeB);
        if (mPathIdOverride != 0)
            r.offset[0] = -mPathOffset[0], r.offset[2] = -mPathOffset[1];
        r.otherDiagonal = HasNetworkFlag(kVX9NetworkPieceOtherDiagonal);
        // How far the bending may lower a vertex: to the lowest corner.
        float lowest = mCorners[0].y;
        for (const tVertex& c : mCorners)
            lowest = std::min(lowest, c.y);
        r.bendDrop = lowest - position[1];
    }
    s = r;
    s.instance = mSupportModelId;
    s.angle = r.angle + mSupportAngle;
    for (int i = 0; i < 3; ++i)
        s.translation[i] = r.translation[i] + mSupportOffset[i];
    s.bend = s.clip = false;
    return true;
}

void cVX9NetworkOccupantWithPreBuiltModel::GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out,
                                                            int32 capacity, int32& count) {
    cVX9NetworkOccupant::GetModelInstances(zoom, rotation, out, capacity, count);
    cIVX9NetworkModelSource* source = VX9GetNetworkModelSource();
    tVX9NetworkModelRequest r, s;
    if (source == nullptr || out == nullptr || !ModelRequests(zoom, rotation, r, s))
        return;
    // A new zoom has a shadow texture of its own.
    if (uint8(zoom) != mShadowZoom) {
        mShadowZoom = uint8(zoom);
        UpdateShadow(true);
    }
    cIY3DModelInstance* model = source->MakeModel(r);
    if (model == nullptr) {
        // The model's key names nothing for this view: no support either.
        if (r.instance == 0)
            ReleaseModel(mModel3D);
        return;
    }
    ReleaseModel(mModel3D);
    mModel3D = model;
    if (count < capacity) {
        model->AddRef();
        out[count++] = model;
    }
    if (mSupportModelId != 0) {
        if (cIY3DModelInstance* support = source->MakeModel(s)) {
            ReleaseModel(mSupport3D);
            mSupport3D = support;
            if (count < capacity) {
                support->AddRef();
                out[count++] = support;
            }
        }
    }
    // The box follows the models just made.
    ComputeBoundingBox(mBoxMin, mBoxMax);
}

void cVX9NetworkOccupantWithPreBuiltModel::ComputeBoundingBox(float min[3], float max[3]) const {
    cVX9NetworkOccupant::ComputeBoundingBox(min, max);
    tVX9NetworkModelRequest r, s;
    cIVX9NetworkModelSource* source = VX9GetNetworkModelSource();
    if (source == nullptr)
        return;
    cY3DBoundingBox box;
    auto grow = [&](const float lo[3], const float hi[3]) {
        box += cY3DVector3(lo[0], lo[1], lo[2]);
        box += cY3DVector3(hi[0], hi[1], hi[2]);
    };
    if (mModel3D != nullptr) {
        // The models the renderer holds.
        for (cIY3DModelInstance* m : {mModel3D, mSupport3D}) {
            cY3DBoundingBox one;
            if (m != nullptr)
                m->GetWorldBounds(one);
            if (!one.IsEmpty())
                grow(&one.min.x, &one.max.x);
        }
    } else {
        // None made yet: the models' measure for the view as it is now, nothing made or kept.
        int32 zoom = 0, rotation = 0;
        if (const cIVX9ViewUtilities* view = QP::spViewUtilities)
            view->GetZoomAndRotation(zoom, rotation);
        else if (const cIVX93DRender* renderer = QP::spRenderer)
            zoom = renderer->GetZoom();
        if (!ModelRequests(zoom, rotation, r, s))
            return;
        float lo[3], hi[3];
        if (source->MeasureModel(r, lo, hi)) {
            grow(lo, hi);
            if (mSupportModelId != 0 && source->MeasureModel(s, lo, hi))
                grow(lo, hi);
        }
    }
    if (box.IsEmpty())
        return;
    // The quad's and parts' box (already in min and max) widened by the models', kept to the cell.
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], box.min[i]);
        max[i] = std::max(max[i], box.max[i]);
    }
    min[0] = std::max(min[0], mCorners[0].x);
    min[2] = std::max(min[2], mCorners[0].z);
    max[0] = std::min(max[0], mCorners[2].x);
    max[2] = std::min(max[2], mCorners[2].z);
}
