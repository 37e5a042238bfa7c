#include "model3d/model3d_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/material/y3d_material_manager.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/sprites/y3d_res_sprite_anim.h"
#include "model3d/textures/y3d_falloff_textures.h"
#include "model3d/textures/y3d_texture_binding_factory.h"

bool VX9RegisterModel3DClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kY3DCameraCLSID, &KWCOM_CreatecY3DCamera);
    all &= director->ReplaceCls(kY3DMaterialManagerCLSID, &KWCOM_CreatecY3DMaterialManager);
    all &= director->ReplaceCls(kY3DResModelFactoryCLSID, &KWCOM_CreatecY3DResModelFactory);
    all &= director->ReplaceCls(kY3DFSHTextureFactoryCLSID, &KWCOM_CreatecY3DFSHTextureFactory);
    all &= director->ReplaceCls(kY3DTextureBindingFactoryCLSID, &KWCOM_CreatecY3DTextureBindingFactory);
    all &= GetVX9ResourceLibCOMDirector()->ReplaceCls(kY3DResSpriteAnimFactoryCLSID,
                                                      &KWCOM_CreatecY3DResSpriteAnimFactory);
    Y3DInstallFalloffTextures();
    return all;
}
