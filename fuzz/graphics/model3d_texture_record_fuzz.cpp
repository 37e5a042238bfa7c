// Feeds arbitrary bytes, as a packed-file record, to the shape-record texture reader. A texture it
// accepts must describe only pixels inside its record: every byte of every level of every frame is
// read here, so a level reaching past the copy is caught by the sanitizer.
#include <cstdint>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "persist/ram_record.h"

namespace {

uint64 BytesPerPixelTimesTwo(uint32 format, uint32 type) {
    switch (format) {
    case kGDTexFormatDXT1:
    case kGDTexFormatDXT1A:
        return 1;
    case kGDTexFormatDXT3:
    case kGDTexFormatDXT5:
        return 2;
    case 4:
    case 5:
        return 2;
    case 6:
        return 4;
    default:
        break;
    }
    if (type != kGDTypeByte && type != kGDTypeUnsignedByte)
        return 4; // packed 16-bit
    return format == kGDTexFormatBGR || format == kGDTexFormatRGB ? 6 : 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cY3DFSHTextureFactory> factory(new cY3DFSHTextureFactory);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(std::vector<uint8>(data, data + size)));
    void* face = nullptr;
    if (!factory->CreateInstance(kY3DFSHTextureType, kIY3DResTextureIID, &face))
        return 0;
    auto* texture = static_cast<cY3DFSHTexture*>(static_cast<cIY3DResTexture*>(face));
    texture->SetType(kY3DFSHTextureType);
    if (factory->SerialRead(*texture, *record)) {
        const cY3DTextureBufferInfo* info = texture->GetBufInfo();
        const bool dxt = info->format >= kGDTexFormatDXT1 && info->format <= kGDTexFormatDXT5;
        const uint64 smallest = dxt ? 4 : 1;
        const uint64 mul2 = BytesPerPixelTimesTwo(info->format, info->dataType);
        uint32 sum = 0;
        for (uint32 f = 0; f < info->frameCount; ++f) {
            uint64 w = info->width, h = info->height;
            for (uint32 l = 0; l < info->levelCount; ++l) {
                const uint8* p = info->pixels[f * info->levelCount + l];
                const uint64 bytes = w * h * mul2 / 2;
                for (uint64 i = 0; i < bytes; ++i)
                    sum += p[i];
                w = w > smallest ? w / 2 : w;
                h = h > smallest ? h / 2 : h;
            }
        }
        if (sum == 0xFFFFFFFFu)
            return 1; // keeps the reads
    }
    texture->Release();
    return 0;
}
