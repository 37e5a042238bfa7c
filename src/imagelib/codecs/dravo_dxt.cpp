#include "imagelib/codecs/dravo_dxt.h"

#include <cstring>

#include "gfx2d/texture/dxt_block_decoder.h"
#include "gfx2d/texture/dxt_row_decoder.h"
#include "ground/types.h"

namespace dravo_dxt {

uint32 Kind(const void* stream) {
    return load_be16(stream);
}

uint32 BaseKind(uint32 kind) {
    return kind & ~kDXTKindWide;
}

bool KnownKind(uint32 kind) {
    const uint32 base = BaseKind(kind);
    return base == kDXTKindDXT1 || base == kDXTKindDXT3 || base == kDXTKindDXT5 || base == kDXTKindBigEndian;
}

int32 BlockBytes(uint32 kind) {
    const uint32 base = BaseKind(kind);
    return base == kDXTKindDXT3 || base == kDXTKindDXT5 ? 16 : 8;
}

uint32 Options(uint32 kind, uint8 flags) {
    uint32 options = kDxtArgbBytes;
    if ((flags & kDXTFlagEndpoints555) != 0)
        options |= kDxtEndpoints555;
    if (BaseKind(kind) == kDXTKindBigEndian)
        options |= kDxtBigEndian;
    return options;
}

using tBlockDecoder = void (*)(const uint8* block, uint8* dst, int64 stride);

void DecodeBlock(uint32 kind, uint32 options, const uint8* block, uint8* dst, int64 stride) {
    switch (BaseKind(kind)) {
    case kDXTKindDXT3: DxtDecodeDxt3Block(block, options, dst, stride); break;
    case kDXTKindDXT5: DxtDecodeDxt5Block(block, options, dst, stride); break;
    default: DxtDecodeDxt1Block(block, options, dst, stride); break;
    }
}

// The vector decoder of DXT1 and DXT5 blocks with plain end points, which gives the same pixels as
// DecodeBlock; null for the other kinds and forms.
tBlockDecoder FastDecoder(uint32 kind, uint32 options) {
    if (options != kDxtArgbBytes)
        return nullptr;
    switch (BaseKind(kind)) {
    case kDXTKindDXT1:
        return &DxtDecodeDxt1BlockToArgbBytes;
    case kDXTKindDXT5:
        return &DxtDecodeDxt5BlockToArgbBytes;
    default:
        return nullptr;
    }
}

// Premultiplied colours are divided back by their alpha; a quotient above 255 is held at 255.
void Unpremultiply(ARGB* p, int64 count) {
    for (int64 i = 0; i < count; ++i) {
        const uint32 a = p[i].a;
        if (a == 0)
            continue;
        const auto divide = [a](uint8 c) {
            const uint32 v = (uint32(c) * 255 + 128) / a;
            return uint8(v > 255 ? 255 : v);
        };
        p[i].r = divide(p[i].r);
        p[i].g = divide(p[i].g);
        p[i].b = divide(p[i].b);
    }
}

} // namespace dravo_dxt


int32 DXT_is(const void* stream) {
    return stream != nullptr && dravo_dxt::KnownKind(dravo_dxt::Kind(stream)) ? 1 : 0;
}

int32 DXT_isdxt3(const void* stream) {
    return dravo_dxt::BaseKind(dravo_dxt::Kind(stream)) == kDXTKindDXT3 ? 100 : 0;
}

int32 DXT_isdxt5(const void* stream) {
    return dravo_dxt::BaseKind(dravo_dxt::Kind(stream)) == kDXTKindDXT5 ? 100 : 0;
}

int32 DXT_isbigendian(const void* stream) {
    return dravo_dxt::BaseKind(dravo_dxt::Kind(stream)) == kDXTKindBigEndian ? 100 : 0;
}

uint32 DXT_size(const void* stream) {
    const auto* b = static_cast<const uint8*>(stream);
    return (b[0] & 0x80) != 0 ? load_be32(b + 2) : load_be24(b + 2);
}

int32 DXT_blockbytes(const void* stream) {
    return dravo_dxt::BlockBytes(dravo_dxt::Kind(stream));
}

void DXT_putheader(void* stream, uint32 kind, uint32 size, uint8 flags) {
    auto* b = static_cast<uint8*>(stream);
    const bool wide = int64(size) > kDXTLargestNarrowSize;
    store_be16(b, uint16(dravo_dxt::BaseKind(kind) | (wide ? kDXTKindWide : 0)));
    if (wide) {
        store_be32(b + 2, size);
        b[6] = flags;
    } else {
        store_be24(b + 2, size);
        b[5] = flags;
    }
}

uint32 DXT_decode(ARGB* dst, int64 dstBytes, const void* stream, int64 streamBytes) {
    if (dst == nullptr || stream == nullptr || streamBytes < kDXTHeaderSize || !DXT_is(stream))
        return 0;
    const auto* b = static_cast<const uint8*>(stream);
    const uint32 kind = dravo_dxt::Kind(b);
    const uint32 size = DXT_size(b);
    const uint8 flags = (b[0] & 0x80) != 0 ? b[6] : b[5];
    const int64 blocks = (int64(size) + 63) / 64;
    const int32 blockBytes = dravo_dxt::BlockBytes(kind);
    if (blocks * 64 > dstBytes || blocks * blockBytes > streamBytes - kDXTHeaderSize)
        return 0;
    const uint32 options = dravo_dxt::Options(kind, flags);
    const uint8* in = b + kDXTHeaderSize;
    auto* out = reinterpret_cast<uint8*>(dst);
    const dravo_dxt::tBlockDecoder fast = dravo_dxt::FastDecoder(kind, options);
    for (int64 i = 0; i < blocks; ++i, in += blockBytes, out += 64)
        if (fast != nullptr)
            fast(in, out, 16);
        else
            dravo_dxt::DecodeBlock(kind, options, in, out, 16);
    if ((flags & kDXTFlagPremultiplied) != 0)
        dravo_dxt::Unpremultiply(dst, blocks * 16);
    return size;
}

bool DXT_decoderows(uint32 kind, uint8 flags, const uint8* blocks, int64 blockBytes, int32 width, int32 height,
                    bool tiled, ARGB* dst, int64 rowBytes) {
    if (blocks == nullptr || dst == nullptr || width < 1 || height < 1)
        return false;
    const int32 grain = tiled ? 8 : 4;
    const int64 across = (int64(width) + grain - 1) / grain * grain / 4;
    const int64 down = (int64(height) + grain - 1) / grain * grain / 4;
    const int32 bytes = dravo_dxt::BlockBytes(kind);
    if (across * down * bytes > blockBytes)
        return false;
    const uint32 options = dravo_dxt::Options(kind, flags);
    const bool premultiplied = (flags & kDXTFlagPremultiplied) != 0;
    const dravo_dxt::tBlockDecoder fast = dravo_dxt::FastDecoder(kind, options);
    auto* out = reinterpret_cast<uint8*>(dst);
    // Block number i of the stream, at block column bx and row by.
    const auto place = [&](int64 i, int64 bx, int64 by) {
        const int64 x = bx * 4, y = by * 4;
        if (x >= width || y >= height)
            return;
        const uint8* block = blocks + i * bytes;
        uint8* at = out + y * rowBytes + x * 4;
        if (x + 4 <= width && y + 4 <= height) {
            if (fast != nullptr)
                fast(block, at, rowBytes);
            else
                dravo_dxt::DecodeBlock(kind, options, block, at, rowBytes);
            if (premultiplied)
                for (int r = 0; r < 4; ++r)
                    dravo_dxt::Unpremultiply(reinterpret_cast<ARGB*>(at + r * rowBytes), 4);
            return;
        }
        // A block on the right or bottom edge: decoded aside, then only the pixels inside copied.
        uint8 scratch[64];
        dravo_dxt::DecodeBlock(kind, options, block, scratch, 16);
        if (premultiplied)
            dravo_dxt::Unpremultiply(reinterpret_cast<ARGB*>(scratch), 16);
        const int64 w = width - x < 4 ? width - x : 4, h = height - y < 4 ? height - y : 4;
        for (int64 r = 0; r < h; ++r)
            std::memcpy(at + r * rowBytes, scratch + r * 16, size_t(w * 4));
    };
    if (!tiled) {
        for (int64 by = 0, i = 0; by < down; ++by)
            for (int64 bx = 0; bx < across; ++bx, ++i)
                place(i, bx, by);
        return true;
    }
    // Tiles of 2 x 2 blocks, the grid being a whole number of tiles each way.
    for (int64 ty = 0, i = 0; ty < down / 2; ++ty)
        for (int64 tx = 0; tx < across / 2; ++tx)
            for (int64 inTile = 0; inTile < 4; ++inTile, ++i)
                place(i, tx * 2 + (inTile & 1), ty * 2 + (inTile >> 1));
    return true;
}
