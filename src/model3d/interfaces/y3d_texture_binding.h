// Texture bindings: the frame textures of one texture, handed out by the texture binding factory, a
// system service of the 3D model library (service 0x1AC0E11A, interface 0xFAC0E219).
//
// Callers reach the factory through QP::spTextureBindingFactory, filled when the application starts
// and the service is registered. While it is null no binding is ever handed out, so every texture
// counts as missing, models fall back to their own sort values and model instances sort by 0.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cKWPersistResourceKey;
struct cY3DTextureBufferInfo;

inline constexpr uint32 kY3DTextureBindingFactoryServiceID = 0x1AC0E11A;
inline constexpr uint32 kIY3DTextureBindingFactoryIID = 0xFAC0E219;

// Released with Release.
class cY3DTextureBinding : public cIKWUnknown {
protected:
    ~cY3DTextureBinding() = default;
};

struct cY3DTextureBindingInfo {
    uint32 frameCount = 1;
    bool hasAlpha = false;
    // The texture resource it was made from (0 and 0 for an image) and the driver textures' shape.
    uint32 group = 0;
    uint32 instance = 0;
    uint32 levelCount = 0;
    uint32 width = 0;
    uint32 height = 0;
    uint8 redBits = 0;
    uint8 greenBits = 0;
    uint8 blueBits = 0;
    uint8 alphaBits = 0;
    uint8 bitsPerTexel = 0;
};

class cIY3DTextureBindingFactory : public cIKWUnknown {
public:
    // The texture's binding with one reference for the caller; false when the texture does not exist.
    virtual bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) = 0;
    // The frame count and whether the texture has alpha; false for an unknown binding.
    virtual bool GetBindingInfo(const cY3DTextureBinding* binding, cY3DTextureBindingInfo* out) const = 0;
    // The first word of a binding, its first driver texture: the value models drawn with it sort by,
    // so that models sharing a texture are drawn together.
    virtual uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const = 0;
    // The driver texture of one frame (a sprite sheet's page) of a binding; 0 for an unknown binding
    // or a frame it does not have.
    virtual uint32 GetBindingFrameTexture(const cY3DTextureBinding* binding, uint32 frame) const {
        return frame == 0 ? GetBindingSortValue(binding) : 0;
    }

    // Binds the texture into a place the caller keeps a binding in: *held is the caller's
    // reference (or null), and after the call the texture's binding with one reference for the
    // caller, the binding it held let go. A place that holds the texture's binding already keeps it
    // with the reference it had, so binding what is bound costs no reference. False, the place
    // emptied, when the texture does not exist.
    virtual bool BindInto(const cKWPersistResourceKey& key, cY3DTextureBinding** held) {
        cY3DTextureBinding* binding = nullptr;
        const bool found = GetBinding(key, &binding);
        if (*held)
            (*held)->Release();
        *held = binding;
        return found;
    }
    // A texture of the shared texture group by instance.
    virtual bool GetBinding(uint32 instance, cY3DTextureBinding** out) {
        *out = nullptr;
        return false;
    }
    // A binding holding a copy of the image (uploaded to the driver); false when none can be made.
    virtual bool GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) {
        *out = nullptr;
        return false;
    }
    // Called by a binding when only the factory's own reference is left.
    virtual void FreeBinding(cY3DTextureBinding* binding) {}
    // The resource group of the shared textures (0 where the factory keeps none).
    virtual uint32 GetResGroup() const { return 0; }
    // Uploads the image into the binding's textures, so that everyone holding the binding draws the
    // new pixels; nothing for a binding of another factory.
    virtual void SetBindingImageData(cY3DTextureBinding* binding, const cY3DTextureBufferInfo* image) {}

protected:
    ~cIY3DTextureBindingFactory() = default;
};
