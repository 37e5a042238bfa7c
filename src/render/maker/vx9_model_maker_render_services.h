// The model services the model maker installs while it runs, over the renderer's own parts: the
// occupants' shadows on the ground, terrain hiding under the occupants it shows and hides, the lot
// condition and night-light textures (the tinted ones dropped on a zoom change), procedural
// foundations, and the animation coordinator, which the maker starts once the city is set up and
// which decides which of the shown occupants animate.
//
// Main thread only.
#pragma once

#include <functional>

#include "ground/auto_ref_count.h"
#include "render/animation/vx9_animation_coordinator.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/shadows/vx9_condition_textures.h"
#include "render/shadows/vx9_occupant_shadow.h"

class cIVX9AnimationTickManager;

class cVX9ModelMakerRenderServices final : public cIVX9ModelMakerServices {
public:
    // The view filter of the maker and its current zoom, read at each call.
    using tViewFilter = std::function<cIVX9OccupantFilter*()>;
    using tZoom = std::function<int32()>;

    cVX9ModelMakerRenderServices(tViewFilter filter, tZoom zoom);
    ~cVX9ModelMakerRenderServices();
    cVX9ModelMakerRenderServices(const cVX9ModelMakerRenderServices&) = delete;
    cVX9ModelMakerRenderServices& operator=(const cVX9ModelMakerRenderServices&) = delete;

    // Makes and starts the coordinator over the tick manager (`ticks`, or the framework's service);
    // a second call keeps the one running.
    bool StartAnimation(cIVX9AnimationTickManager* ticks = nullptr);
    void StopAnimation();
    cVX9AnimationCoordinator* GetCoordinator() const { return mCoordinator; }
    cVX9ConditionTextures& GetConditionTextures() { return mConditionTextures; }
    // The shadow maker, whose sources (model placement, screen scale) the model maker sets.
    cVX9OccupantShadows& GetOccupantShadows() { return mShadows; }

    bool CreateOccupantShadow(cIVX9Occupant* occupant, int32 zoom, int32 rotation) override;
    bool DoTerrainHidingForOccupantCells(cIVX9Occupant* occupant, uint32 type, bool shown) override;
    bool DoTerrainHidingForCells(const VX9Rect<int32>& cells, bool force) override;
    bool ApplyLotStateEffect(cIVX9Occupant* occupant, uint32 type, uint32 condition) override;
    void DropDynamicTextures() override;
    bool DoLightingChanged() override;
    bool LoadFoundationModel(cIVX9Occupant* occupant) override;
    void SetOccupantAnimation(cIVX9Occupant* occupant, bool on) override;

private:
    tViewFilter mViewFilter;
    tZoom mZoom;
    cVX9ConditionTextures mConditionTextures;
    cJNAutoRefCount<cVX9AnimationCoordinator> mCoordinator;
    cVX9OccupantShadows mShadows;
};
