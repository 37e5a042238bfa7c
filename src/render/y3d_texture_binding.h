// Texture bindings: the frame textures of one texture resource, handed out by the texture binding
// factory service of the 3D model library.
//
// The model library installs its factory with VX9SetTextureBindingFactory; while there is none,
// VX9GetTextureBindingFactory answers null and callers treat every texture as missing.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cKWPersistResourceKey;

class cY3DTextureBinding : public cIKWUnknown {
protected:
    ~cY3DTextureBinding() = default;
};

struct cY3DTextureBindingInfo {
    uint32 frameCount = 1;
    bool hasAlpha = false;
};

class cY3DTextureBindingFactory {
public:
    // The texture's binding with one reference for the caller; false when the texture does not exist.
    virtual bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) = 0;
    virtual bool GetBindingInfo(const cY3DTextureBinding* binding, cY3DTextureBindingInfo* out) const = 0;

protected:
    ~cY3DTextureBindingFactory() = default;
};

namespace y3dtexture_detail {
inline cY3DTextureBindingFactory*& Factory() {
    static cY3DTextureBindingFactory* factory = nullptr;
    return factory;
}
} // namespace y3dtexture_detail

inline void VX9SetTextureBindingFactory(cY3DTextureBindingFactory* factory) {
    y3dtexture_detail::Factory() = factory;
}
inline cY3DTextureBindingFactory* VX9GetTextureBindingFactory() {
    return y3dtexture_detail::Factory();
}
