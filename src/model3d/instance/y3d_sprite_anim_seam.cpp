#include "model3d/instance/y3d_sprite_anim_seam.h"

bool Y3DMakeSpriteAnim(const cKWPersistResourceKey&, cIY3DModelInstanceAnimated** out) {
    *out = nullptr;
    return false;
}
