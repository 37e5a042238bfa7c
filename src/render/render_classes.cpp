#include "render/render_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "render/camera/vx9_camera_control.h"

bool VX9RegisterRenderClasses() {
    return VX9GetCOMDirector()->ReplaceCls(kVX9CameraControlCLSID, &KWCOM_CreatecVX9CameraControl);
}
