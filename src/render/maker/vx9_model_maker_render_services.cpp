// The model maker's services over occupant shadows, terrain hiding, the condition textures, procedural
// foundations and the animation coordinator.
#include "render/maker/vx9_model_maker_render_services.h"

#include <utility>

#include "render/foundations/vx9_procedural_foundation.h"
#include "render/maker/vx9_lot_state_effect.h"
#include "render/shadows/vx9_terrain_hiding.h"

cVX9ModelMakerRenderServices::cVX9ModelMakerRenderServices(tViewFilter filter, tZoom zoom)
    : mViewFilter(std::move(filter)), mZoom(std::move(zoom)) {}

cVX9ModelMakerRenderServices::~cVX9ModelMakerRenderServices() {
    StopAnimation();
}

bool cVX9ModelMakerRenderServices::StartAnimation(cIVX9AnimationTickManager* ticks) {
    if (mCoordinator)
        return true;
    cJNAutoRefCount<cVX9AnimationCoordinator> coordinator(new cVX9AnimationCoordinator);
    if (!coordinator->Init(ticks))
        return false;
    mCoordinator = coordinator;
    return true;
}

void cVX9ModelMakerRenderServices::StopAnimation() {
    if (!mCoordinator)
        return;
    mCoordinator->Shutdown();
    mCoordinator = nullptr;
}

bool cVX9ModelMakerRenderServices::CreateOccupantShadow(cIVX9Occupant* occupant, int32 zoom, int32 rotation) {
    return mShadows.CreateOccupantShadow(occupant, zoom, rotation);
}

bool cVX9ModelMakerRenderServices::DoTerrainHidingForOccupantCells(cIVX9Occupant* occupant, uint32 type,
                                                                   bool shown) {
    return occupant != nullptr &&
           VX9DoTerrainHidingForOccupantCells(occupant, type, shown, mViewFilter ? mViewFilter() : nullptr);
}

bool cVX9ModelMakerRenderServices::DoTerrainHidingForCells(const VX9Rect<int32>& cells, bool force) {
    return VX9DoTerrainHidingForCells(cells, force, mViewFilter ? mViewFilter() : nullptr);
}

bool cVX9ModelMakerRenderServices::ApplyLotStateEffect(cIVX9Occupant* occupant, uint32 type, uint32 condition) {
    return VX9ApplyLotStateEffect(mConditionTextures, occupant, type, condition);
}

void cVX9ModelMakerRenderServices::DropDynamicTextures() {
    mConditionTextures.SetZoom(mZoom ? mZoom() : mConditionTextures.GetZoom());
}

bool cVX9ModelMakerRenderServices::DoLightingChanged() {
    return mConditionTextures.DoLightingChanged();
}

bool cVX9ModelMakerRenderServices::LoadFoundationModel(cIVX9Occupant* occupant) {
    return VX9LoadProceduralFoundation(occupant);
}

void cVX9ModelMakerRenderServices::SetOccupantAnimation(cIVX9Occupant* occupant, bool on) {
    if (mCoordinator && occupant != nullptr)
        mCoordinator->SetOccupantAnimation(occupant, on);
}
