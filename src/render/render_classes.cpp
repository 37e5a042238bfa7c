#include "render/render_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "render/camera/vx9_camera_control.h"
#include "render/detail/vx9_city_detail_manager.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/networks/vx9_network_model_source.h"
#include "render/renderer/vx9_3d_render.h"
#include "occupants/construction/site_model_source.h"

bool VX9RegisterRenderClasses() {
    const bool camera =
        VX9GetCOMDirector()->ReplaceCls(kVX9CameraControlCLSID, &KWCOM_CreatecVX9CameraControl);
    const bool renderer = VX9GetCOMDirector()->ReplaceCls(kVX93DRenderCLSID, &KWCOM_CreatecVX93DRender);
    const bool ticks = VX9GetCOMDirector()->ReplaceCls(kVX9AnimationTickManagerCLSID,
                                                       &KWCOM_CreatecVX9AnimationTickManager);
    const bool detail =
        VX9GetCOMDirector()->ReplaceCls(kVX9CityDetailManagerCLSID, &KWCOM_CreatecVX9CityDetailManager);
    const bool maker = VX9GetCOMDirector()->ReplaceCls(kVX9ModelMakerCLSID, &KWCOM_CreatecVX9ModelMaker);
    // Prebuilt network pieces get their models from the renderer's side.
    VX9SetNetworkModelSource(&VX9RendererNetworkModelSource());
    // Building sites make their cranes' models here.
    VX9SetSiteModelMaker(&cVX9ModelMakerUtility::MakeModelInstance);
    return camera && renderer && ticks && detail && maker;
}
