// Making an occupant's models: the loader per occupant kind, the common loader over the model-key
// properties, one model from a resource key with its fallbacks and place-holders, its placement,
// the update after a zoom or rotation change, construction and prop states, and the lot condition
// and night-light textures that follow the models.
#include <algorithm>
#include <cmath>

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/instance/y3d_animated_from_key.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "networks/occupants/vx9_power_pole_occupant_interface.h"
#include "networks/occupants/vx9_underground_connection_occupant_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "traffic/vx9_traffic_network_map_interface.h"

namespace {

constexpr uint32 kTypeBuilding = 0x278128A0;
constexpr uint32 kTypeFoundation = 0x68FD0C69;
constexpr uint32 kTypeFlora = 0x74758926;
constexpr uint32 kTypeProp = 0xA823821E;
constexpr uint32 kTypeLandfill = 0x6A11BD2B;
constexpr uint32 kTypeLotBaseTexture = 0x497F6D9D;
constexpr uint32 kTypeNetworkPiece = 0xC772BF98;
constexpr uint32 kTypePowerPole = 0x2890D4DE;
constexpr uint32 kTypePipeConnection = 0x2A183167;
constexpr uint32 kTypeSubwayConnection = 0x8A13918A;
constexpr uint32 kTypeRetainingWall = 0x895D1169;
constexpr uint32 kTypeConstruction = 0x096E763C;

// Foundation usages: under a building, under a lot.
constexpr int32 kFoundationUnderBuilding = 1;
constexpr int32 kFoundationUnderLot = 2;
// A piece hands out at most this many models.
constexpr int32 kMaxNetworkModels = 10;
// Road, rail, highway, street, avenue, light rail, monorail, one-way road, dirt road and ground
// highway: the networks whose surface a slope-aligned model follows.
constexpr uint32 kSurfaceNetworkTypes = 0x1F4F;
// A prop placed by its lot (as opposed to the city's or a street's).
constexpr uint8 kPropUsageLot = 2;

constexpr uint32 kPropertyRebuildOnRotation = 0x4835C6A6;
constexpr uint32 kPropertySelfIlluminated = 0xE9F0FA86;
constexpr uint32 kPropertyPlaceHolderWanted = 0x6A871B82;
constexpr uint32 kPropertyAnimationPlayMode = 0x6A9EDD07;
constexpr uint32 kPropertyFollowSlope = 0x69F14D33;

// Place-holder models by the occupant's extent in cells.
uint32 PlaceHolderBase(const VX9Rect<int32>& cells) {
    const int64 e = std::max<int64>(int64(cells.right) - cells.left, int64(cells.bottom) - cells.top);
    return e <= 1 ? 0x2A0E0000 : e == 2 ? 0x2A0C0000 : e == 3 ? 0x2A0B0000 : 0x2A0A0000;
}

float MakerObjectYRotationAngle(int32 orientation) {
    return -static_cast<float>(orientation) * 1.5707964f;
}

// Turns (x, z) about the vertical axis by the angle (the rotation RotateY makes).
void TurnAboutY(float angle, float& x, float& z) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float nx = c * x + s * z;
    const float nz = -s * x + c * z;
    x = nx;
    z = nz;
}

int32 LowestBit(uint32 mask, int32 none) {
    for (int32 i = 0; i < 32; ++i)
        if (mask & (1u << i))
            return i;
    return none;
}

class MakerLoadingLock {
public:
    explicit MakerLoadingLock(cVX9ModelBackgroundLoader* loader)
        : mCS(loader ? &loader->LockModelSets() : nullptr) {
        if (mCS)
            mCS->Lock();
    }
    ~MakerLoadingLock() {
        if (mCS)
            mCS->Unlock();
    }
    MakerLoadingLock(const MakerLoadingLock&) = delete;
    MakerLoadingLock& operator=(const MakerLoadingLock&) = delete;

private:
    cIKWCriticalSection* mCS;
};

// The kinds that make their models themselves and hand them to the maker.
bool HandsOutOwnModels(uint32 type) {
    return type == kTypeNetworkPiece || type == kTypePowerPole || type == kTypePipeConnection ||
           type == kTypeSubwayConnection;
}

} // namespace

bool cVX9ModelMaker::CellsOverlapLoadRect(cIVX9Occupant* occupant) const {
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    const VX9Rect<int32>& r = mModelLoadRect;
    return cells.right >= r.left && cells.left <= r.right && cells.bottom >= r.top && cells.top <= r.bottom;
}

bool cVX9ModelMaker::AddModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type, bool show) {
    if (occupant == nullptr || !CellsOverlapLoadRect(occupant))
        return false;
    zoom = std::clamp<int32>(zoom, 0, 4);
    rotation = std::clamp<int32>(rotation, 0, 3);
    MakerLoadingLock lock(mLoader);
    cIVX93DPlaceableObject* placeable = occupant->GetOrCreatePlaceableObject();
    if (placeable == nullptr)
        return false;
    bool allViews = false;
    const bool made = LoadKind(occupant, zoom, rotation, type, allViews);
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    if (show && occupant->IsFlagSet(kVX9OccupantFlagVisible) && ViewFilterIncludes(occupant)) {
        if (services && !mBulkUpdate && IsTerrainHidingType(type))
            services->DoTerrainHidingForOccupantCells(occupant, type, true);
        placeable->SetVisibility(true);
        if (services)
            services->SetOccupantAnimation(occupant, true);
    }
    if (const int32 highlight = occupant->GetHighlight())
        DoOccupantHilighted(occupant, 0, highlight);
    placeable->SetZoomLevelsCreatedFor(allViews ? kVX9AllZoomsMask : 1u << zoom);
    placeable->SetRotationsCreatedFor(allViews ? kVX9AllRotationsMask : 1u << rotation);
    return made;
}

bool cVX9ModelMaker::LoadBuildingModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type) {
    const bool made = LoadModelsCommon(occupant, zoom, rotation, type);
    if (made)
        if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
            services->CreateOccupantShadow(occupant, zoom, rotation);
    return made;
}

bool cVX9ModelMaker::LoadFloraModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type) {
    return LoadBuildingModels(occupant, zoom, rotation, type);
}

bool cVX9ModelMaker::LoadPropModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type) {
    if (cVX9ModelMakerUtility::OccupantUsesBuildingStyleModels(occupant))
        LoadBuildingModels(occupant, zoom, rotation, type);
    return true;
}

bool cVX9ModelMaker::LoadFoundationModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type) {
    if (cVX9ModelMakerUtility::FoundationOccupantUsesBuildingStyleModels(occupant))
        return LoadModelsCommon(occupant, zoom, rotation, type);
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    return services != nullptr && services->LoadFoundationModel(occupant);
}

bool cVX9ModelMaker::LoadLotBaseTextureModels(cIVX9Occupant* occupant, int32, int32, uint32) {
    cJNAutoRefCount<cIVX9LotBaseTextureOccupant> texture;
    if (occupant->QueryInterface(kIVX9LotBaseTextureOccupantIID, texture.AsPPVoidParam()) && texture)
        texture->LoadModels(false);
    return true;
}

bool cVX9ModelMaker::LoadLotRetainingWallModels(cIVX9Occupant* occupant, int32, int32, uint32) {
    cJNAutoRefCount<cIVX9LotRetainingWallOccupant> wall;
    if (!occupant->QueryInterface(kIVX9LotRetainingWallOccupantIID, wall.AsPPVoidParam()) || !wall)
        return false;
    cVX9LotRetainingWallOccupant::AddRetainingWallModels(occupant, true, false);
    return true;
}

bool cVX9ModelMaker::LoadKind(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type, bool& allViews) {
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    switch (type) {
    case kTypeBuilding: {
        const bool made = LoadBuildingModels(occupant, zoom, rotation, type);
        if (made) {
            DoBuildingCompletionChanged(occupant);
            uint32 condition = 0;
            if (GetOccupantLotCondition(occupant, condition))
                ApplyLotStateEffect(occupant, type, condition);
        }
        return made;
    }
    case kTypeFlora:
        return LoadFloraModels(occupant, zoom, rotation, type);
    case kTypeProp: {
        allViews = !cVX9ModelMakerUtility::OccupantUsesBuildingStyleModels(occupant);
        LoadPropModels(occupant, zoom, rotation, type);
        cJNAutoRefCount<cIVX9PropOccupant> prop;
        uint32 condition = 0;
        if (occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam()) && prop &&
            prop->GetPropUsage() == kPropUsageLot && GetOccupantLotCondition(occupant, condition))
            ApplyLotStateEffect(occupant, type, condition);
        return true;
    }
    case kTypeFoundation: {
        allViews = !cVX9ModelMakerUtility::FoundationOccupantUsesBuildingStyleModels(occupant);
        const bool made = LoadFoundationModels(occupant, zoom, rotation, type);
        uint32 condition = 0;
        if (made && GetOccupantLotCondition(occupant, condition))
            ApplyStateEffectToModels(occupant, type, condition, condition);
        return made;
    }
    case kTypeLandfill:
        return LoadModelsCommon(occupant, zoom, rotation, type);
    case kTypeLotBaseTexture:
        allViews = true;
        return LoadLotBaseTextureModels(occupant, zoom, rotation, type);
    case kTypeNetworkPiece: {
        const bool made = LoadNetworkModels(occupant, zoom, rotation);
        cJNAutoRefCount<cIVX9NetworkOccupant> piece;
        allViews = !(occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) && piece &&
                     piece->HasViewDependentModel());
        ApplyLotStateEffect(occupant, type, 0);
        return made;
    }
    case kTypePowerPole: {
        const bool made = LoadNetworkModels(occupant, zoom, rotation);
        if (services)
            services->CreateOccupantShadow(occupant, zoom, rotation);
        ApplyLotStateEffect(occupant, type, 0);
        return made;
    }
    case kTypePipeConnection:
    case kTypeSubwayConnection: {
        const bool made = LoadUndergroundConnectionModels(occupant, zoom, rotation);
        ApplyLotStateEffect(occupant, type, 0);
        return made;
    }
    case kTypeRetainingWall:
        allViews = true;
        return LoadLotRetainingWallModels(occupant, zoom, rotation, type);
    case kTypeConstruction: {
        // A building site is its own model, the same in every view.
        allViews = true;
        void* model = nullptr;
        if (!occupant->QueryInterface(kIY3DModelInstanceIID, &model) || model == nullptr)
            return false;
        cIY3DModelInstance* const models[1] = {static_cast<cIY3DModelInstance*>(model)};
        return AddHandedOutModels(occupant, models, 1);
    }
    default:
        return false;
    }
}

bool cVX9ModelMaker::LoadNetworkModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation) {
    cIY3DModelInstance* models[kMaxNetworkModels] = {};
    int32 count = 0;
    if (occupant->GetType() == kTypePowerPole) {
        cJNAutoRefCount<cIVX9PowerPoleOccupant> pole;
        if (occupant->QueryInterface(kIVX9PowerPoleOccupantIID, pole.AsPPVoidParam()) && pole)
            pole->GetModelInstances(zoom, rotation, models, kMaxNetworkModels, count);
    } else {
        cJNAutoRefCount<cIVX9NetworkOccupant> piece;
        if (occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) && piece)
            piece->GetModelInstances(zoom, rotation, models, kMaxNetworkModels, count);
    }
    return AddHandedOutModels(occupant, models, count);
}

bool cVX9ModelMaker::LoadUndergroundConnectionModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation) {
    cIY3DModelInstance* models[kMaxNetworkModels] = {};
    int32 count = 0;
    cJNAutoRefCount<cIVX9UndergroundConnectionOccupant> connection;
    if (occupant->QueryInterface(kIVX9UndergroundConnectionOccupantIID, connection.AsPPVoidParam()) && connection)
        connection->GetModelInstances(zoom, rotation, models, kMaxNetworkModels, count);
    return AddHandedOutModels(occupant, models, count);
}

bool cVX9ModelMaker::AddHandedOutModels(cIVX9Occupant* occupant, cIY3DModelInstance* const* models, int32 count) {
    // A count outside the array is the piece's fault: only the array's own entries are read.
    count = std::clamp<int32>(count, 0, kMaxNetworkModels);
    cIVX93DPlaceableObject* placeable = occupant->GetOrCreatePlaceableObject();
    int32 added = 0;
    for (int32 i = 0; i < count; ++i) {
        if (models[i] == nullptr)
            continue;
        if (placeable != nullptr && placeable->AddModel(models[i]))
            ++added;
        models[i]->Release();
    }
    return added > 0;
}

bool cVX9ModelMaker::RemoveModels(cIVX9Occupant* occupant, uint32 type) {
    MakerLoadingLock lock(mLoader);
    if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
        if (!mBulkUpdate && IsTerrainHidingType(type))
            services->DoTerrainHidingForOccupantCells(occupant, type, false);
    if (cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject())
        placeable->RemoveAll();
    return true;
}

bool cVX9ModelMaker::ChangeModels(cIVX9Occupant* occupant, uint32 type, int32 reason) {
    cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
    if (placeable == nullptr)
        return false;
    std::vector<cIY3DModelInstance*> models;
    GetModelInstances(placeable, models);
    for (cIY3DModelInstance* model : models)
        if (IsInRenderer(model))
            QP::spRenderer->ChangeModel(model, reason == 0 ? 3 : reason);
    return true;
}

bool cVX9ModelMaker::LoadModelsCommon(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type) {
    const bool ignore = cVX9ModelMakerUtility::HasProperty(occupant, kVX9PropertyIgnoreOrientation);
    float position[3];
    occupant->GetPosition(position);
    if (type == kTypeFoundation)
        position[1] += 0.2f;
    uint32 state = 0;
    int32 orientation = 0;
    cVX9ModelMakerUtility::GetOccupantOrientationAndState(occupant, state, orientation);
    std::vector<uint32> ids;
    std::vector<float> offsets;
    uint32 keyType = kVX9ModelResourceType, keyGroup = kVX9FallbackModelGroup;
    cVX9ModelMakerUtility::GetAllModelInstanceIDs(ids, &offsets, occupant, zoom, rotation, orientation, ignore, state,
                                                  &keyType, &keyGroup);
    uint8 selfLit = 0;
    cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kPropertySelfIlluminated, selfLit);
    const bool statesInOne = cVX9ModelMakerUtility::HasProperty(occupant, kVX9PropertyStatesInOneModel);
    bool firstMade = false;
    bool firstOfBuilding = true;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == 0)
            continue;
        const float* offset = offsets.size() >= 3 * (i + 1) ? &offsets[3 * i] : nullptr;
        if (offset && offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f)
            offset = nullptr;
        cIY3DModelInstance* model = AddModel(occupant, cKWPersistResourceKey(keyType, keyGroup, ids[i]), orientation,
                                             ignore, position, offset);
        if (model == nullptr)
            continue;
        if (i == 0)
            firstMade = true;
        int32 properties = model->GetProperties();
        if (type == kTypeBuilding && firstOfBuilding) {
            AddBuildingFoundationWhereNeeded(occupant, position);
            properties |= kVX9ModelFirstOfBuilding;
            firstOfBuilding = false;
        } else if (type == kTypeFlora) {
            properties |= kVX9ModelFlora;
        } else if (type == kTypeProp) {
            properties |= kVX9ModelProp;
            if (statesInOne)
                properties = (properties | kVX9ModelPropStatesInOne) & ~kVX9ModelUnderConstruction;
        }
        model->SetProperties(properties);
        if (selfLit != 0) {
            VX9DrawAttributes a = model->GetDrawAttributes();
            a.flags |= VX9DrawAttributes::kSelfIlluminated;
            model->SetDrawAttributes(a);
        }
    }
    return firstMade;
}

cIY3DModelInstance* cVX9ModelMaker::AddModel(cIVX9Occupant* occupant, const cKWPersistResourceKey& key,
                                             int32 orientation, bool ignoreView, const float* position,
                                             const float* offset) {
    const uint32 modelClass = cVX9ModelMakerUtility::GetOccupantModelClass(occupant);
    cIY3DModelInstance* model = nullptr;
    cKWPersistResourceKey modelKey = key;
    if (modelClass == kVX9ModelClassAnimated || modelClass == kVX9ModelClassAnimatedFree) {
        if (modelClass == kVX9ModelClassAnimatedFree)
            ignoreView = true;
        cIY3DModelInstanceAnimated* animated = nullptr;
        if (GetAnimatedModelFromResourceKey(key, &animated) && animated) {
            model = animated->AsModelInstance();
            model->AddRef();
            animated->SetZoomAndRotation(mLastChange[2], mLastChange[3]);
            animated->SetAutoFrameRate(0.01f);
            uint8 playMode = 0;
            if (cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kPropertyAnimationPlayMode, playMode))
                animated->SetPlayMode(playMode);
            animated->Release();
        } else {
            modelKey = cKWPersistResourceKey(kVX9ModelResourceType, kVX9FallbackModelGroup, key.mInstance);
        }
    }
    cJNAutoRefCount<cIY3DResModel> resource;
    if (model == nullptr && mResourceManager) {
        bool found = mResourceManager->GetResource(modelKey, kIY3DResModelIID, resource.AsPPVoidParam(), 0, nullptr);
        if (!found && !(modelKey.mType == kVX9ModelResourceType && modelKey.mGroup == kVX9FallbackModelGroup))
            found = mResourceManager->GetResource(
                cKWPersistResourceKey(kVX9ModelResourceType, kVX9FallbackModelGroup, modelKey.mInstance),
                kIY3DResModelIID, resource.AsPPVoidParam(), 0, nullptr);
        if (found && resource) {
            cY3DBoundingBox box;
            resource->GetModelBounds(box);
            const cY3DVector3 size = box.IsEmpty() ? cY3DVector3(0, 0, 0) : box.max - box.min;
            const float extent = std::max({size.x, size.y, size.z});
            const float scale = mView ? mView->GetWorldToScreenScale() : 0.0f;
            const float threshold =
                QP::spRenderProperties ? QP::spRenderProperties->FloatValue(kRPRenderModelThreshold) : 0.0f;
            if (extent * scale < threshold)
                return nullptr; // too small to show at this zoom; no place-holder either
            resource->GetModelInstance(0, &model);
        }
    }
    if (model == nullptr) {
        if (mIgnoreMissingModelData && !cVX9ModelMakerUtility::HasProperty(occupant, kPropertyPlaceHolderWanted))
            return nullptr;
        model = CreatePlaceHolderModelInstance(occupant, mLastChange[2], mLastChange[3], orientation, ignoreView);
        if (model == nullptr)
            return nullptr;
    }
    // This reference is given back however the function ends: with no memory for the placeable
    // object or its list of models, the failure goes out and the model with it.
    const struct GiveBack {
        cIY3DModelInstance* model;
        ~GiveBack() { model->Release(); }
    } giveBack{model};
    cY3DTransform t;
    FindModelTransform(occupant->AsPropertyHolder(), ignoreView, orientation, position, offset, t);
    model->SetTransform(t);
    if (occupant->IsFlagSet(kVX9OccupantFlagConstructionMarker))
        model->SetProperties(model->GetProperties() & kVX9ModelUnderConstruction);
    model->SetOwner(occupant);
    cIVX93DPlaceableObject* placeable = occupant->GetOrCreatePlaceableObject();
    const bool kept = placeable != nullptr && placeable->AddModel(model);
    return kept ? model : nullptr; // the placeable object holds it
}

cIY3DModelInstance* cVX9ModelMaker::CreatePlaceHolderModelInstance(cIVX9Occupant* occupant, int32 zoom,
                                                                   int32 rotation, int32 orientation,
                                                                   bool ignoreOrientation) {
    if (mResourceManager == nullptr)
        return nullptr;
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    const uint32 instance = cVX9ModelMakerUtility::GetModelProperty1Instance(
        PlaceHolderBase(cells), std::clamp<int32>(zoom, 0, 4),
        cVX9ModelMakerUtility::RotationVariant(std::clamp<int32>(rotation, 0, 3), orientation, ignoreOrientation));
    cJNAutoRefCount<cIY3DResModel> resource;
    cIY3DModelInstance* model = nullptr;
    if (mResourceManager->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kVX9FallbackModelGroup, instance),
                                      kIY3DResModelIID, resource.AsPPVoidParam(), 0, nullptr) &&
        resource)
        resource->GetModelInstance(0, &model);
    return model;
}

void cVX9ModelMaker::FindModelTransform(cIVXPropertyHolder* properties, bool ignoreView, int32 orientation,
                                        const float* position, const float* offset, cY3DTransform& out) const {
    PlaceModel(properties, ignoreView, orientation, mLastChange[3], position, offset, out);
}

void cVX9ModelMaker::PlaceModel(cIVXPropertyHolder* properties, bool ignoreView, int32 orientation,
                                int32 viewRotation, const float* position, const float* offset,
                                cY3DTransform& out) const {
    float ox = offset ? offset[0] : 0.0f, oy = offset ? offset[1] : 0.0f, oz = offset ? offset[2] : 0.0f;
    float angle = 0.0f;
    if (ignoreView) {
        angle = MakerObjectYRotationAngle(orientation);
    } else {
        angle = -(static_cast<float>(std::clamp<int32>(viewRotation, 0, 3)) * 1.5707964f);
        // The offset goes round with the occupant's orientation as a model given the orientation's
        // angle does, so each model of a layout stays at its place on the occupant's own ground.
        TurnAboutY(MakerObjectYRotationAngle(orientation), ox, oz);
    }
    cY3DMatrix3 rotation(nY3D::kIdentity);
    rotation.RotateY(angle);

    bool followSlope = false;
    cVXPropertyHelp::GetPropertyValue(properties, kPropertyFollowSlope, followSlope);
    // On a road or rail piece the model follows the piece's surface, elsewhere the ground's; where the
    // ground is hidden and no piece says otherwise the model stays upright.
    bool haveNormal = false;
    cY3DVector3 n(0.0f, 1.0f, 0.0f);
    if (followSlope) {
        const cIVX9NetworkOccupant* piece =
            QP::spTrafficNetworkMap ? QP::spTrafficNetworkMap->FindNetworkOccupant(position, kSurfaceNetworkTypes, true)
                                    : nullptr;
        float normal[3] = {0.0f, 1.0f, 0.0f};
        if (piece != nullptr) {
            haveNormal = piece->GetNormal(position[0], position[2], normal);
            n = cY3DVector3(normal[0], normal[1], normal[2]);
        } else if (QP::spTerrain != nullptr && !QP::spTerrain->IsPointHidden(position[0], position[2])) {
            tLNDVector3 face{0.0f, 1.0f, 0.0f};
            QP::spTerrain->GetFaceNormal(position[0], position[2], face);
            n = cY3DVector3(face.x, face.y, face.z);
            haveNormal = true;
        }
    }
    if (haveNormal) {
        const float length = n.GetLength();
        if (length > 0.0f && std::isfinite(length)) {
            n *= 1.0f / length;
            if (n.y != 1.0f) {
                // Steep ground tilts the model at most about 30 degrees towards x and towards z.
                if (n.y < 0.866f && n.x > 0.5f) {
                    n.x = 0.5f;
                    n.Normalize();
                }
                if (n.y < 0.866f && n.z > 0.5f) {
                    n.z = 0.5f;
                    n.Normalize();
                }
                // Forward is the upright model's own: on level ground this gives the rotation
                // by the angle.
                cY3DMatrix3 turn(nY3D::kIdentity);
                turn.RotateY(angle);
                const cY3DVector3 forward = turn * cY3DVector3(0.0f, 0.0f, 1.0f);
                cY3DVector3 right = cross(n, forward);
                const float rightLength = right.GetLength();
                if (rightLength > 0.0f) {
                    right *= 1.0f / rightLength;
                    const cY3DVector3 back = cross(right, n);
                    for (int i = 0; i < 3; ++i) {
                        rotation.m[i][0] = right[i];
                        rotation.m[i][1] = n[i];
                        rotation.m[i][2] = back[i];
                    }
                }
            }
        }
    }
    out.SetOrientation(rotation);
    out.SetTranslation(cY3DVector3(position[0] + ox, position[1] + oy, position[2] + oz));
}

void cVX9ModelMaker::LoadOccupantModelsForZoomAndRotation(cIVX9Occupant* occupant, int32 zoom, int32 rotation) {
    // The loader hands over every occupant of its cells: vehicles and other kinds without models
    // get no placeable object here.
    if (occupant == nullptr || !IsModelOccupantType(occupant->GetType()))
        return;
    zoom = std::clamp<int32>(zoom, 0, 4);
    rotation = std::clamp<int32>(rotation, 0, 3);
    MakerLoadingLock lock(mLoader);
    cIVX93DPlaceableObject* placeable = occupant->GetOrCreatePlaceableObject();
    if (placeable == nullptr)
        return;
    const uint32 zooms = placeable->GetZoomLevelsCreatedFor(), rotations = placeable->GetRotationsCreatedFor();
    if ((zooms & (1u << zoom)) && (rotations & (1u << rotation)))
        return;
    const uint32 type = occupant->GetType();
    if (placeable->GetModelCount() == 0) {
        AddModels(occupant, zoom, rotation, type, true);
        return;
    }
    if (cVX9ModelMakerUtility::GetOccupantModelClass(occupant) == kVX9ModelClassAnimatedFree)
        return;
    if (HandsOutOwnModels(type)) {
        // A piece, pole or connection made its models for the view it was asked at (a prebuilt
        // piece's model is chosen by the view's rotation and bent to its own cell): it is asked
        // again, never turned.
        RemoveModels(occupant, type);
        AddModels(occupant, zoom, rotation, type, true);
        return;
    }
    const bool ignore = cVX9ModelMakerUtility::HasProperty(occupant, kVX9PropertyIgnoreOrientation);
    const int32 oldZoom = LowestBit(zooms, 5), oldRotation = LowestBit(rotations, 4);
    uint32 state = 0;
    int32 orientation = 0;
    cVX9ModelMakerUtility::GetOccupantOrientationAndState(occupant, state, orientation);
    std::vector<uint32> newIds, oldIds;
    cVX9ModelMakerUtility::GetAllModelInstanceIDs(newIds, nullptr, occupant, zoom, rotation, orientation, ignore,
                                                  state, nullptr, nullptr);
    if (oldZoom <= 4 && oldRotation != 4)
        cVX9ModelMakerUtility::GetAllModelInstanceIDs(oldIds, nullptr, occupant, oldZoom, oldRotation, orientation,
                                                      ignore, state, nullptr, nullptr);
    const bool rotated = (rotations & (1u << rotation)) == 0;
    if (newIds != oldIds ||
        (rotated && cVX9ModelMakerUtility::HasProperty(occupant, kPropertyRebuildOnRotation))) {
        RemoveModels(occupant, type);
        AddModels(occupant, zoom, rotation, type, true);
        return;
    }
    if (!ignore && rotated) {
        // The models take the rotation one made for the new view would (on a slope, still lying
        // on it); each keeps its place.
        float position[3];
        occupant->GetPosition(position);
        cY3DTransform turned;
        PlaceModel(occupant->AsPropertyHolder(), false, orientation, rotation, position, nullptr, turned);
        std::vector<cIY3DModelInstance*> models;
        GetModelInstances(placeable, models);
        for (cIY3DModelInstance* model : models) {
            cY3DTransform t;
            model->GetTransform(t);
            t.SetOrientation(turned.GetRotation());
            model->SetTransform(t);
            if (IsInRenderer(model))
                QP::spRenderer->MoveModel(model);
        }
        // A shadow falls along the view's light, which turned with the view: it is made anew.
        if (placeable->RemoveOverlays())
            if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
                services->CreateOccupantShadow(occupant, zoom, rotation);
        placeable->SetZoomLevelsCreatedFor(1u << zoom);
        placeable->SetRotationsCreatedFor(1u << rotation);
    }
}

void cVX9ModelMaker::DoBuildingCompletionChanged(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9BuildingOccupant> building;
    if (!occupant->QueryInterface(kIVX9BuildingOccupantIID, building.AsPPVoidParam()) || !building)
        return;
    const float c = building->GetCompletionPercent();
    float position[3];
    occupant->GetPosition(position);
    cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
    // The shadow shows once the building stands.
    if (placeable != nullptr)
        placeable->SetOverlaysVisible(c >= 1.0f);
    std::vector<cIY3DModelInstance*> models;
    GetModelInstances(placeable, models);
    for (cIY3DModelInstance* model : models) {
        cY3DBoundingBox box;
        model->GetWorldBounds(box);
        float y = position[1];
        if (c < 1.0f && !box.IsEmpty())
            y -= 1.05f * (box.max.y - box.min.y) * (1.0f - c);
        cY3DTransform t;
        model->GetTransform(t);
        // Each model keeps its place across the ground (a layout's models stand apart); only its
        // height follows the construction.
        const cY3DVector3 placed = t.GetTranslation();
        t.SetTranslation(cY3DVector3(placed.x, y, placed.z));
        model->SetTransform(t);
        const int32 before = model->GetProperties();
        const int32 after = c < 1.0f ? (before | kVX9ModelUnderConstruction) : (before & ~kVX9ModelUnderConstruction);
        model->SetProperties(after);
        const bool held = IsInRenderer(model);
        if (held && after != before)
            QP::spRenderer->ChangeModel(model, 5);
        if (held)
            QP::spRenderer->MoveModel(model);
    }
}

void cVX9ModelMaker::DoPropStateChanged(cIVX9Occupant* prop, uint8 state) {
    if (cVX9ModelMakerUtility::HasProperty(prop, kVX9PropertyStatesInOneModel)) {
        ChangeModels(prop, 0, 2);
        return;
    }
    RemoveModels(prop, prop->GetType());
    AddModels(prop, mZoom, mRotation, prop->GetType(), true);
}

// ---- Lot foundations, conditions and night lights ----

void cVX9ModelMaker::AddBuildingFoundationWhereNeeded(cIVX9Occupant* building, const float position[3]) {
    cJNAutoRefCount<cIVX9LotDeveloper> developer;
    if (mLotDeveloper == nullptr ||
        !mLotDeveloper->QueryInterface(kIVX9LotDeveloperIID, developer.AsPPVoidParam()) || !developer)
        return;
    if (developer->GetFoundationByPosition(kFoundationUnderLot, position[0], position[2]) != nullptr ||
        developer->GetFoundationByPosition(kFoundationUnderBuilding, position[0], position[2]) != nullptr ||
        !developer->IsLotObjectFoundationRequired(building))
        return;
    cJNAutoRefCount<cIVX9BuildingOccupant> face;
    if (building->QueryInterface(kIVX9BuildingOccupantIID, face.AsPPVoidParam()) && face)
        developer->AddBuildingFoundation(face.get(), 0);
}

bool cVX9ModelMaker::CellOfPosition(const float position[3], int32& x, int32& z) const {
    const float fx = std::floor(position[0] / 16.0f), fz = std::floor(position[2] / 16.0f);
    if (!std::isfinite(fx) || !std::isfinite(fz))
        return false;
    const VX9Rect<int32>& r = mCityRect;
    if (fx < static_cast<float>(r.left) || fx > static_cast<float>(r.right) || fz < static_cast<float>(r.top) ||
        fz > static_cast<float>(r.bottom))
        return false;
    x = static_cast<int32>(fx);
    z = static_cast<int32>(fz);
    return true;
}

bool cVX9ModelMaker::GetOccupantLotCondition(cIVX9Occupant* occupant, uint32& condition) const {
    condition = 0;
    cJNAutoRefCount<cIVX9LotManager> lots;
    if (mLotManager == nullptr || !mLotManager->QueryInterface(kIVX9LotManagerIID, lots.AsPPVoidParam()) || !lots)
        return false;
    float position[3];
    occupant->GetPosition(position);
    int32 x = 0, z = 0;
    if (!CellOfPosition(position, x, z))
        return false;
    const cIVX9Lot* lot = lots->GetLot(x, z, false);
    if (lot == nullptr)
        return false;
    condition = lot->GetCondition();
    return true;
}

bool cVX9ModelMaker::ApplyLotStateEffect(cIVX9Occupant* occupant, uint32 type, uint32 condition) {
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    if (services == nullptr || occupant->GetPlaceableObject() == nullptr ||
        !services->ApplyLotStateEffect(occupant, type, condition))
        return false;
    // The models' second texture changed: the renderer files them anew.
    ChangeModels(occupant, kTypeBuilding, 2);
    return true;
}

bool cVX9ModelMaker::ApplyStateEffectToModels(cIVX9Occupant* occupant, uint32 type, uint32 newCondition,
                                              uint32 /*oldCondition*/) {
    switch (type) {
    case kTypeBuilding:
    case kTypeProp:
    case kTypeNetworkPiece:
    case kTypePipeConnection:
    case kTypeSubwayConnection:
        return ApplyLotStateEffect(occupant, type, newCondition);
    case kTypeFoundation: {
        cJNAutoRefCount<cIVX9FoundationOccupant> foundation;
        if (occupant->QueryInterface(kIVX9FoundationOccupantIID, foundation.AsPPVoidParam()) && foundation &&
            foundation->GetUsage() == kFoundationUnderBuilding)
            return ApplyLotStateEffect(occupant, type, newCondition);
        return false;
    }
    default:
        return false;
    }
}
