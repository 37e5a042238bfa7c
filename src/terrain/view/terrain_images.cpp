#include "terrain/view/terrain_images.h"

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "terrain/view/lnd_terrain_view_3d.h"

namespace {

constexpr uint32 kImageFactoryCLSID = 0xA2FFB5D3;

} // namespace

cIKWBuffer* LNDTerrainImage(uint32 instance, uint32 colorType) {
    cJNAutoRefCount<cIKWDravoFactory> factory;
    cIKWCOM* com = KWCOM();
    if (!com || !com->GetClassObject(kImageFactoryCLSID, kIKWDravoFactoryIID, factory.AsPPVoidParam()) || !factory)
        return nullptr;
    cIKWBuffer* buffer = nullptr;
    const cKWPersistResourceKey key(cLNDTerrainView3D::kTerrainTextureType, cLNDTerrainView3D::kTerrainTextureGroup,
                                    instance);
    // The terrain's images are shape records: the reader is told so, as no other reader takes them.
    if (!factory->CreateFromResource(key, uint32(kDravoFormatFSH), &buffer, int32(colorType)))
        return nullptr;
    return buffer;
}

std::vector<uint32> LNDTakeFirstColumn(cIKWBuffer* image) {
    std::vector<uint32> rows;
    if (image == nullptr)
        return rows;
    if (image->Width() > 0)
        for (uint32 y = 0; y < image->Height(); ++y)
            rows.push_back(image->GetPixel(0, int32(y)) & 0x00FFFFFFu);
    image->Release();
    return rows;
}
