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
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_renderer_interface.h"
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

void cVX9NetworkOccupantWithPreBuiltModel::GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out,
                                                            int32 capacity, int32& count) {
    cVX9NetworkOccupant::GetModelInstances(zoom, rotation, out, capacity, count);
    cIVXResExemplar* exemplar = GetDefaultExemplar();
    cIVX9NetworkModelSource* source = VX9GetNetworkModelSource();
    if (exemplar == nullptr || source == nullptr || out == nullptr)
        return;
    const bool facing = ExemplarHas(exemplar, kPropertyFacingModel);
    const bool asMade = ExemplarHas(exemplar, kPropertyModelAsMade);
    const bool bridge = HasNetworkFlag(kVX9NetworkPieceBridge);

    tVX9NetworkModelRequest r;
    r.occupant = this;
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
    }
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
        tVX9NetworkModelRequest s = r;
        s.instance = mSupportModelId;
        s.angle = r.angle + mSupportAngle;
        for (int i = 0; i < 3; ++i)
            s.translation[i] = r.translation[i] + mSupportOffset[i];
        s.bend = s.clip = false;
        if (cIY3DModelInstance* support = source->MakeModel(s)) {
            ReleaseModel(mSupport3D);
            mSupport3D = support;
            if (count < capacity) {
                support->AddRef();
                out[count++] = support;
            }
        }
    }
}
