// Texel conversion: the converters that turn a rectangle of caller texels (one of 15 source layouts)
// into one of the device's texture formats, and the table that says which converter serves which
// pair. There is one function per source and destination pair, so an upload looks its converter up
// once and does no per-texel dispatch; the texture manager picks each row of the table once per
// device.
//
// Every 16- and 32-bit layout is a native word (on this little-endian machine the 32-bit word
// 0xAARRGGBB lies in memory as the bytes B, G, R, A); no converter reverses bytes. Channels narrow
// by keeping their top bits and widen by repeating their top bits into the freed low bits (4 -> 8 is
// x * 17, 5 -> 8 is (x << 3) | (x >> 2) ...); a source without alpha gives full alpha and a target
// without alpha drops it. Both rules compose, so every converter equals widening its source to 8
// bits a channel and narrowing the result to the target.
//
// DXT blocks go into a surface of the same block layout as they are, or are decoded into an
// uncompressed one by the game's one DXT decoder (gfx2d/texture). A DXT rectangle whose sides are
// not multiples of 4 (the small levels of a mip chain) is decoded block by block and cut to its size.
#pragma once

#include <cstddef>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/types.h"

namespace nKGLDX7 {

// Caller texel layouts.
enum eSupportedSourceFormat : uint32 {
    kSource8888ARGB = 0, // 32-bit word 0xAARRGGBB
    kSource8888ABGR = 1, // 32-bit word 0xAABBGGRR
    kSource888RGB = 2,   // bytes B, G, R
    kSource888BGR = 3,   // bytes R, G, B
    kSource4444ARGB = 4, // 16-bit A 15-12, R 11-8, G 7-4, B 3-0
    kSource4444ABGR = 5, // 16-bit A 15-12, B 11-8, G 7-4, R 3-0
    kSource1555ARGB = 6, // 16-bit A 15, R 14-10, G 9-5, B 4-0
    kSource1555ABGR = 7, // 16-bit A 15, B 14-10, G 9-5, R 4-0
    kSource565RGB = 8,   // 16-bit R 15-11, G 10-5, B 4-0
    kSource565BGR = 9,   // 16-bit B 15-11, G 10-5, R 4-0
    kSourceDXT1 = 10,
    kSourceDXT2 = 11,
    kSourceDXT3 = 12,
    kSourceDXT4 = 13,
    kSourceDXT5 = 14,
    kSourceFormatCount = 15,
};

// Device texture formats (the format indices of the device's format list).
enum eSupportedDestFormat : uint32 {
    kDestRGB8 = 0,      // bytes B, G, R
    kDestARGB8 = 1,     // 32-bit word 0xAARRGGBB
    kDestXRGB8 = 2,     // 32-bit word 0xFFRRGGBB
    kDestRGB565 = 3,    // 16-bit like source 8
    kDestXRGB1555 = 4,  // 16-bit like source 6, its alpha bit unused
    kDestARGB1555 = 5,  // 16-bit like source 6
    kDestXRGB4444 = 6,  // 16-bit like source 4 (no converter serves it)
    kDestARGB4444 = 7,  // 16-bit like source 4
    kDestAlpha8 = 8,    // alpha only (no converter serves it)
    kDestDXT1 = 9,
    kDestDXT2 = 10,
    kDestDXT3 = 11,
    kDestDXT4 = 12,
    kDestDXT5 = 13,
    kDestFormatCount = 14,
};

// Converts a rectangle: (dest, source, dest pitch, source pitch, width, height), pitches in bytes,
// width and height in texels. DXT sources are read as whole block rows one after the other (the
// source pitch is not used); a compressed target is filled by `Copy_1UB` with the level's byte size
// as the width and a height of 1. A width or height of 0 writes nothing.
using tTexelConverter = void (*)(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch,
                                 int32 width, int32 height);

// (format, type) of the driver interface as a source format; false for a pair the driver refuses.
bool TranslateGDFormatToSourceFormat(eGDTextureFormat format, eGDType type, eSupportedSourceFormat* out);
// Bits of one source texel: 32, 24, 16, 4 for DXT1, 8 for DXT3 and DXT5, 0 for DXT2, DXT4 and any
// code above 14.
uint32 GetSourceFormatNumBits(uint32 source);
// True for the block-compressed sources (10 to 14) and targets (9 to 13).
inline bool IsCompressedSource(uint32 source) {
    return source >= kSourceDXT1 && source <= kSourceDXT5;
}
inline bool IsCompressedDest(uint32 dest) {
    return dest >= kDestDXT1 && dest <= kDestDXT5;
}
// Bytes of one 4 x 4 block of a DXT source (8 or 16); 0 for an uncompressed one.
uint32 GetSourceBlockBytes(uint32 source);

// The converter of a source and destination pair; null when there is none.
tTexelConverter Init_FindTextureConverter(uint32 source, uint32 dest);

// Decoding a large DXT rectangle into plain texels is split into bands of whole block rows, decoded
// side by side by the caller's thread and the process's workers (util/system/threads). A band holds
// at least kDxtBandBlocks blocks (about 70 microseconds of DXT1 decoding), so small textures and the
// small levels of a mip chain decode on the caller's thread alone, where a hand-off would cost more
// than it saves. The bands write disjoint rows, and the converter returns when all are done.
inline constexpr uint32 kDxtBandBlocks = 8192;
inline constexpr uint32 kDxtDecodeThreads = 4;
struct DxtBands {
    uint32 count = 0; // bands; 0 for an empty rectangle
    uint32 rows = 0;  // block rows a band (the last may hold fewer)
};
DxtBands SplitIntoDxtBands(uint32 across, uint32 down);

} // namespace nKGLDX7

namespace nsTexelOp {

// Plain copies of width x 1, 2, 3 or 4 bytes a row, first row first.
void Copy_1UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height);
void Copy_2UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height);
void Copy_3UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height);
void Copy_4UB(void* dest, const void* source, int32 destPitch, ptrdiff_t sourcePitch, int32 width,
              int32 height);

} // namespace nsTexelOp
