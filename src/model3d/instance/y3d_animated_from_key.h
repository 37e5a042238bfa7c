// Making an animated instance from a resource key: a mesh model (type 0x5AD0E817) through its
// resource model, a sprite animation (type 0x29A5D1EC) as a sprite instance. Any other type, or a
// resource that is not there, gives false and no instance.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"

class cIY3DModelInstanceAnimated;

inline constexpr uint32 kY3DSpriteAnimType = 0x29A5D1EC;

// Each hands out the instance with one reference, or sets `out` to null and answers false.
bool GetAnimatedModelFromResourceKey(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out);
bool GetMeshAnimFromResourceKey(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out);
bool GetSpriteAnimFromResourceKey(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out);
