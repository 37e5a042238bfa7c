// Making an occupant's flat shadow: the kinds that cast one, the shadow model, its placement and the
// overlays it becomes.
#include "render/shadows/vx9_occupant_shadow.h"

#include <algorithm>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/standard_vertex_formats.h"
#include "ground/auto_ref_count.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h" // kVX9OccupantTypePowerPole
#include "occupants/flora/vx9_flora_occupant_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property_help.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace {

// The render properties' defaults, for a game without them.
constexpr int32 kOccupantShadowDefaultQuality = 2;
constexpr float kOccupantShadowDefaultThreshold = 12.0f;
// Props cast shadows from this quality on; shadow models of several meshes are used from the next.
constexpr int32 kOccupantShadowPropQuality = 3;
constexpr int32 kOccupantShadowMultiMeshQuality = 4;
// From this quality the shadow's box is the shadow model's own, placed; below it the occupant's.
constexpr int32 kOccupantShadowPlacedBoxQuality = 5;

int32 CurrentShadowQuality() {
    return QP::spRenderProperties ? QP::spRenderProperties->IntValue(kRPShadowQuality)
                                  : kOccupantShadowDefaultQuality;
}

float CurrentShadowModelThreshold() {
    return QP::spRenderProperties ? QP::spRenderProperties->FloatValue(kRPShadowModelThreshold)
                                  : kOccupantShadowDefaultThreshold;
}

bool ShadowBoolProperty(cIVXPropertyHolder* holder, uint32 id) {
    bool value = false;
    return cVXPropertyHelp::GetPropertyValue(holder, id, value) && value;
}

template <class Face> bool ShadowQueryFace(cIVX9Occupant* occupant, uint32 iid, cJNAutoRefCount<Face>& face) {
    return occupant->QueryInterface(iid, face.AsPPVoidParam()) && face;
}

} // namespace

bool cVX9OccupantShadows::CastsShadow(cIVX9Occupant* occupant, int32& orientation) {
    orientation = 0;
    cIVXPropertyHolder* properties = occupant != nullptr ? occupant->AsPropertyHolder() : nullptr;
    if (properties == nullptr || ShadowBoolProperty(properties, kVX9PropertyNoShadow))
        return false;
    if (cJNAutoRefCount<cIVX9BuildingOccupant> building;
        ShadowQueryFace(occupant, kIVX9BuildingOccupantIID, building)) {
        if (ShadowBoolProperty(properties, kVX9PropertyBuildingNoShadow))
            return false;
        orientation = building->GetOrientation();
        return true;
    }
    if (cJNAutoRefCount<cIVX9PropOccupant> prop; ShadowQueryFace(occupant, kIVX9PropOccupantIID, prop)) {
        if (CurrentShadowQuality() < kOccupantShadowPropQuality ||
            !ShadowBoolProperty(properties, kVX9PropertyPropCastsShadow))
            return false;
        orientation = prop->GetOrientation();
        return true;
    }
    if (cJNAutoRefCount<cIVX9FloraOccupant> flora; ShadowQueryFace(occupant, kIVX9FloraOccupantIID, flora)) {
        orientation = static_cast<int32>(flora->GetOrientation());
        return true;
    }
    return occupant->GetType() == kVX9OccupantTypePowerPole;
}

bool cVX9OccupantShadows::CreateOccupantShadow(cIVX9Occupant* occupant, int32 zoom, int32 rotation) {
    int32 orientation = 0;
    if (!CastsShadow(occupant, orientation) || !mSources.transform)
        return false;
    cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
    cIKWPersistResourceManager* resources = mSources.resources ? mSources.resources() : nullptr;
    if (resources == nullptr)
        resources = QP::spRM;
    cILNDOverlayManager* overlays = nullptr;
    if (mSources.overlays)
        overlays = mSources.overlays();
    else if (cILNDTerrainView* view = QP::TerrainView())
        overlays = view->GetOverlayManager(cILNDTerrainView::kStaticOverlay);
    if (placeable == nullptr || resources == nullptr || overlays == nullptr)
        return false;

    // The shadow model: the nearest level from the zoom outwards whose model is there and usable.
    const int32 quality = CurrentShadowQuality();
    const bool ignore = cVX9ModelMakerUtility::HasProperty(occupant, kVX9PropertyIgnoreOrientation);
    const int32 shadowRotation = (std::clamp<int32>(rotation, 0, 3) + 1) % 4;
    cJNAutoRefCount<cIY3DResModel> model;
    cJNAutoRefCount<cIY3DMeshAndMaterial> meshes;
    for (int32 level = std::clamp<int32>(zoom, 0, 4); level >= 0 && !meshes; --level) {
        uint32 type = 0, group = 0;
        const uint32 id = cVX9ModelMakerUtility::GetModelInstanceID(occupant, level, shadowRotation,
                                                                    orientation, ignore, &type, &group);
        if (id == 0)
            continue;
        cJNAutoRefCount<cIY3DResModel> candidate;
        if (!resources->GetResource(cKWPersistResourceKey(type, group, id), kIY3DResModelIID,
                                    candidate.AsPPVoidParam(), 0, nullptr) ||
            !candidate)
            continue;
        cJNAutoRefCount<cIY3DMeshAndMaterial> candidateMeshes;
        if (!candidate->GetMeshAndMaterial(0, candidateMeshes.AsPPTypeParam()) || !candidateMeshes)
            continue;
        const uint32 count = candidateMeshes->MeshCount();
        if (count == 0 || (quality < kOccupantShadowMultiMeshQuality && count > 1))
            continue;
        model = candidate;
        meshes = candidateMeshes;
    }
    if (!meshes)
        return false;
    cY3DBoundingBox bounds;
    model->GetModelBounds(bounds);
    const float scale = mSources.worldToScreenScale ? mSources.worldToScreenScale() : 0.0f;
    if (bounds.IsEmpty() || (bounds.max.y - bounds.min.y) * scale < CurrentShadowModelThreshold())
        return false;

    // Placed as the models are, turned a quarter more to match the shadow rotation.
    float position[3];
    occupant->GetPosition(position);
    cY3DTransform placement;
    mSources.transform(occupant->AsPropertyHolder(), ignore, orientation, position, placement);
    cY3DMatrix3 turned = placement.GetRotation();
    turned.RotateY(-1.5707964f);
    placement.SetOrientation(turned);

    cY3DBoundingBox box;
    if (quality >= kOccupantShadowPlacedBoxQuality) {
        box = bounds;
        nY3D::TransformBoundingBox(placement, box);
    } else {
        float mn[3], mx[3];
        occupant->GetBoundingBox(mn, mx);
        box = cY3DBoundingBox(mn[0], mn[1], mn[2], mx[0], mx[1], mx[2]);
    }

    bool made = false;
    std::vector<cY3DVector3> points;
    std::vector<cY3DVector2> uvs;
    for (uint32 i = 0; i < meshes->MeshCount(); ++i) {
        const cY3DMaterial& material = meshes->Material(i);
        const cY3DMesh& mesh = meshes->Mesh(i);
        const cY3DVertexArray* vertices = mesh.GetVertexArray();
        const uint32 count = mesh.GetVertexCount();
        if (material.stageCount < 1 || vertices == nullptr || count < 3)
            continue;
        const eGDVertexFormat format = vertices->GetFormat();
        if (nJNKorGL::StandardVFNumElements(format, kGDElementPosition) < 1 ||
            nJNKorGL::StandardVFNumElements(format, kGDElementTexCoord) < 1)
            continue; // nothing to lay the texture by
        points.assign(count, cY3DVector3());
        uvs.assign(count, cY3DVector2());
        nJNKorGL::ExtractElements(count, vertices->GetVertices(), points.data(), format, kGDElementPosition,
                                  0);
        nJNKorGL::ExtractElements(count, vertices->GetVertices(), uvs.data(), format, kGDElementTexCoord, 0);
        const uint32 id = overlays->AddShadow(material.stages[0].GetBinding(), static_cast<int32>(count),
                                              points.data(), uvs.data(), box, placement);
        if (id != kLNDNoOverlay && placeable->AddOverlay(id))
            made = true;
        else if (id != kLNDNoOverlay)
            overlays->RemoveOverlay(id); // an object that keeps no overlays would leave it behind
    }
    return made;
}
