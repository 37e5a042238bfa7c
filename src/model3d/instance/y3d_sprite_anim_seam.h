// Where animated instances meet the sprite instances of sprite animations, which the model library
// does not hold yet: Y3DMakeSpriteAnim makes a sprite instance and loads the sprite animation of
// the key into it. Until sprites exist it makes nothing: every sprite key counts as missing.
#pragma once

#include "persist/resources/kw_persist_resource_key.h"

class cIY3DModelInstanceAnimated;

// The loaded sprite instance with one reference; false with `out` null when it cannot be made.
bool Y3DMakeSpriteAnim(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out);
