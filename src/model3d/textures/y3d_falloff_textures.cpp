#include "model3d/textures/y3d_falloff_textures.h"

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "terrain/lnd_terrain_seams.h"

namespace {

// The shape textures with one byte per texel: 8-bit values (code 0x64) and palette indices (0x7B).
constexpr uint32 kEightBitFormat = 4;
constexpr uint32 kIndexFormat = 5;

class cFalloffTextures final : public cILNDFalloffTextures {
public:
    bool Load(uint32 instance, tLNDFalloffTexture& out) override {
        cJNAutoRefCount<cIY3DResTexture> texture;
        const cKWPersistResourceKey key(kY3DFSHTextureType, kLNDTextureGroup, instance);
        if (QP::spRM == nullptr ||
            !QP::spRM->GetResource(key, kIY3DResTextureIID, texture.AsPPVoidParam(), 0, nullptr) || !texture)
            return false;
        const cY3DTextureBufferInfo* info = texture->GetBufInfo();
        if (info == nullptr || (info->format != kEightBitFormat && info->format != kIndexFormat) ||
            info->width == 0 || info->height == 0 || info->frameCount == 0 || info->levelCount == 0 ||
            info->pixels == nullptr || info->pixels[0] == nullptr)
            return false;
        const uint8* top = info->pixels[0];
        out.width = info->width;
        out.height = info->height;
        out.texels.assign(top, top + size_t(info->width) * info->height);
        return true;
    }
};

cFalloffTextures gFalloffTextures;

} // namespace

void Y3DInstallFalloffTextures() {
    LNDSetFalloffTextures(&gFalloffTextures);
}
