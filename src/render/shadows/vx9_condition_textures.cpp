#include "render/shadows/vx9_condition_textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "gfx2d/texture/korgl_texture_format.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"

namespace {

using tTint = void (*)(void*, int32, const void*, int32, uint32, uint32, uint32);

struct TintForm {
    uint32 bits;  // per pixel
    uint32 block; // pixels per block side (1 uncompressed, 4 DXT)
    tTint tint;
};

bool FormOf(uint32 format, uint32 type, TintForm& out) {
    if (format == kGDTexFormatBGRA && type == kGDTypeUnsignedByte)
        out = {32, 1, &nJNKorGL::TintTexture_ARGB8888};
    else if (format == kGDTexFormatBGR && type == kGDTypeUnsignedByte)
        out = {24, 1, &nJNKorGL::TintTexture_RGB888};
    else if (format == kGDTexFormatBGRA && type == kGDTypeUnsignedShort1555Rev)
        out = {16, 1, &nJNKorGL::TintTexture_ARGB1555};
    else if (format == kGDTexFormatBGRA && type == kGDTypeUnsignedShort4444Rev)
        out = {16, 1, &nJNKorGL::TintTexture_ARGB4444};
    else if (format == kGDTexFormatDXT1 || format == kGDTexFormatDXT1A)
        out = {4, 4, &nJNKorGL::TintTexture_DXT1};
    else if (format == kGDTexFormatDXT3 || format == kGDTexFormatDXT5)
        out = {8, 4, &nJNKorGL::TintTexture_DXT2345};
    else
        return false;
    return true;
}

uint8 TintByte(float c) {
    if (!(c > 0.0f))
        return 0;
    return static_cast<uint8>(std::min(255.0f, std::nearbyint(c * 256.0f)));
}

} // namespace

uint32 cVX9ConditionTextures::TintColour(const cY3DVector3& colour) {
    return 0xFF000000u | (uint32(TintByte(colour.x)) << 16) | (uint32(TintByte(colour.y)) << 8) |
           uint32(TintByte(colour.z));
}

void cVX9ConditionTextures::SetZoom(int32 zoom) {
    mZoom = zoom;
    for (auto& texture : mTextures)
        texture = nullptr;
}

cY3DTextureBinding* cVX9ConditionTextures::Get(int32 which) {
    if (which < 0 || which >= kCount)
        return nullptr;
    if (!mTextures[which])
        RebuildDynamicTexture(which);
    return mTextures[which];
}

bool cVX9ConditionTextures::RebuildDynamicTexture(int32 which) {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (which < 0 || which >= kCount || !factory)
        return false;
    const cKWPersistResourceKey key(kY3DFSHTextureType, factory->GetResGroup(),
                                    kInstanceBase[which] + static_cast<uint32>(mZoom));
    cJNAutoRefCount<cIY3DResTexture> resource;
    bool fetched = false;
    if (mFetch) {
        cIY3DResTexture* out = nullptr;
        fetched = mFetch(key, &out) && out;
        resource = out;
        if (out)
            out->Release();
    } else if (QP::spRM) {
        fetched = QP::spRM->GetResource(key, kIY3DResTextureIID, resource.AsPPVoidParam(), 0, nullptr);
    }
    if (!fetched || !resource)
        return false;
    const cY3DTextureBufferInfo* source = resource->GetBufInfo();
    TintForm form;
    if (!source || !source->pixels || source->frameCount == 0 || source->levelCount == 0 ||
        !FormOf(source->format, source->dataType, form))
        return false;

    // Every level of every frame, side by side in one buffer. A compressed level is whole blocks: a
    // side that is no multiple of 4 (a level of 6 or 3 pixels) still fills its last block, as the
    // driver reads it.
    struct Level {
        uint32 width, height;
        size_t offset, bytes;
    };
    std::vector<Level> levels;
    size_t total = 0;
    uint32 w = source->width, h = source->height;
    for (uint32 l = 0; l < source->levelCount; ++l) {
        const uint32 lw = (w + form.block - 1) / form.block * form.block;
        const uint32 lh = (h + form.block - 1) / form.block * form.block;
        const size_t bytes = size_t(lw) * lh * form.bits / 8;
        levels.push_back({lw, lh, total, bytes});
        total += bytes;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    const uint32 tint = TintColour(mLight);
    std::vector<uint8> pixels(total * source->frameCount);
    std::vector<const uint8*> pointers;
    for (uint32 f = 0; f < source->frameCount; ++f)
        for (uint32 l = 0; l < source->levelCount; ++l) {
            const Level& level = levels[l];
            const uint8* from = source->pixels[size_t(f) * source->levelCount + l];
            uint8* to = pixels.data() + size_t(f) * total + level.offset;
            if (!from)
                return false;
            // A row of pixels, or of blocks.
            const int32 stride = int32(size_t(level.width) * form.bits * form.block / 8);
            form.tint(to, stride, from, stride, level.width, level.height, tint);
            pointers.push_back(to);
        }
    cY3DTextureBufferInfo tinted = *source;
    tinted.pixels = pointers.data();
    if (mTextures[which]) {
        factory->SetBindingImageData(mTextures[which], &tinted);
        return true;
    }
    cY3DTextureBinding* binding = nullptr;
    if (!factory->GetBinding(&tinted, &binding) || !binding)
        return false;
    mTextures[which] = binding;
    binding->Release(); // the holder keeps the factory's reference
    return true;
}

bool cVX9ConditionTextures::SetLight(const cY3DVector3& colour) {
    if (std::fabs(colour.x - mLight.x) < 0.0001f && std::fabs(colour.y - mLight.y) < 0.0001f &&
        std::fabs(colour.z - mLight.z) < 0.0001f)
        return false;
    mLight = colour;
    for (int32 i = 0; i < kCount; ++i)
        RebuildDynamicTexture(i);
    return true;
}

void cVX9ConditionTextures::Refill() {
    for (int32 i = 0; i < kCount; ++i)
        if (mTextures[i])
            RebuildDynamicTexture(i);
}

bool cVX9ConditionTextures::DoLightingChanged() {
    if (!QP::spLightingManager)
        return false;
    cY3DVector3 light;
    QP::spLightingManager->GetGlobalLight(&light);
    return SetLight(light);
}
