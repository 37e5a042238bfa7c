// Texture bindings: the frame textures of one texture resource, handed out by the texture binding
// factory, a system service of the 3D model library (service 0x1AC0E11A, interface 0xFAC0E219).
//
// Callers reach the factory through QP::spTextureBindingFactory, filled when the application starts
// and the service is registered. While the binding factory is not built the pointer is null: no
// binding is ever handed out, so every texture counts as missing, models fall back to their own
// sort values and model instances sort by 0.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cKWPersistResourceKey;

// Released with Release.
class cY3DTextureBinding : public cIKWUnknown {
protected:
    ~cY3DTextureBinding() = default;
};

struct cY3DTextureBindingInfo {
    uint32 frameCount = 1;
    bool hasAlpha = false;
};

class cIY3DTextureBindingFactory : public cIKWUnknown {
public:
    // The texture's binding with one reference for the caller; false when the texture does not exist.
    virtual bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) = 0;
    // The frame count and whether the texture has alpha; false for an unknown binding.
    virtual bool GetBindingInfo(const cY3DTextureBinding* binding, cY3DTextureBindingInfo* out) const = 0;
    // The first word of a binding: the value models drawn with it sort by, so that models sharing a
    // texture are drawn together.
    virtual uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const = 0;

protected:
    ~cIY3DTextureBindingFactory() = default;
};
