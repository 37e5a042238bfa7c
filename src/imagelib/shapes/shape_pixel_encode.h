// The pixel half of the shape writer: for one frame and its bit-depth class, the bitmap record's
// code, its 16-byte header and its pixel data, in every layout the writer produces: palette
// indexes of 4 and 8 bits, the 16-, 24- and 32-bit direct layouts (optionally twiddled), planar
// YUV 4:2:0, packed YUV 4:2:2, DXT blocks or a DXT stream, and a YUV intra-frame stream.
//
// REF compression is not applied here: the writer compresses whole bitmaps (with all their
// mipmap levels) when it lays out the file.
#pragma once

#include <vector>

#include "imagelib/core/dravo_types.h"

// What the writer asks of one frame's bitmap.
struct tShapeEncodeRequest {
    const GINFO* info = nullptr;
    const void* pixels = nullptr;
    int64 rowBytes = 0;
    int32 bppClass = 0;     // 4, 8, 15, 16, 24 or 32
    bool alphaOnly = false; // code 64
    bool intensity = false; // code 65
};

// The record (16-byte header and pixel data, not yet rounded) and its packing kind (0 plain,
// 3 DXT, 4 YUV intra-frame stream). False when the frame cannot be packed.
bool SHPWSetShape(const tShapeEncodeRequest& request, std::vector<uint8>& record, int32& packing);

// The DXT encoder flags a frame's alpha bits ask for:
// 0x2 one-bit alpha, 0x100 DXT3, 0x200 DXT5.
uint32 SHPWDxtEncoderFlags(int32 alphaBits);
