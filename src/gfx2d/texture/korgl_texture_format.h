// Stateless pixel routines that prepare texture data for the 3D driver: the bit counts of a
// driver texture format, colour key to alpha while copying 16- and 32-bit pixels, tinting in six
// pixel formats (the block-compressed ones included) and the expansion of DXT1 and DXT3 blocks.
//
// Free functions over raw memory with explicit byte strides; none allocates or keeps state, so
// they may run on any thread (the city renderer's model loader calls them from its worker). The
// code is scalar; two 16-bit pixels share a 32-bit word in the colour-key copy and two channels
// one multiply in the tints.
//
// Pixel layouts (values of the pixel's width, in the processor's byte order): ARGB8888, RGB888
// (blue, green, red in address order), ARGB4444, ARGB1555; DXT block words are little-endian.
#pragma once

#include "ground/types.h"

namespace nJNKorGL {

// Writes the bit counts (first, second, third, alpha) of a driver texture format and component
// type and answers true; false, outputs untouched, for a combination the driver does not take.
bool FindBitCounts(uint32 format, uint32 type, uint32& first, uint32& second, uint32& third, uint32& alpha);

// Copy a rectangle, turning pixels whose colour bits equal the key's into transparent ones (their
// alpha bits cleared); every other pixel is copied unchanged.
void BltColorkeyToAlpha_ARGB1555(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                                 uint32 height, uint32 key);
void BltColorkeyToAlpha_ARGB4444(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                                 uint32 height, uint32 key);
void BltColorkeyToAlpha_ARGB8888(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                                 uint32 height, uint32 key);

// The workers behind them, (src, srcStride, dst, dstStride, width, height, key, mask); the 16-bit
// one takes the mask repeated in both halves of the word.
void ConvertColorKeyToAlphaStridedTwin16(const void* src, int32 srcStride, void* dst, int32 dstStride,
                                         uint32 width, uint32 height, uint32 key, uint32 mask);
void ConvertColorKeyToAlphaStrided32(const void* src, int32 srcStride, void* dst, int32 dstStride,
                                     uint32 width, uint32 height, uint32 key, uint32 mask);

// Multiply every texel by the tint colour (ARGB8888). Destination and source may be the same
// memory. The compressed forms take pixel sizes that are multiples of 4 and change only the two
// endpoint colours of each block (DXT1 keeps each block's meaning when the endpoints swap order).
void TintTexture_ARGB8888(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                          uint32 height, uint32 tint);
void TintTexture_RGB888(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                        uint32 height, uint32 tint);
void TintTexture_ARGB4444(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                          uint32 height, uint32 tint);
void TintTexture_ARGB1555(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                          uint32 height, uint32 tint);
void TintTexture_DXT1(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                      uint32 height, uint32 tint);
void TintTexture_DXT2345(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                         uint32 height, uint32 tint);

// Decode blocksAcross x blocksDown blocks; each block row writes four pixel rows `dstStride`
// bytes apart; source block rows are `srcStrideInBlocks` blocks apart. Nothing happens for a
// count of 0.
void ConvertTextureDXT1ToARGB1555(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks);
void ConvertTextureDXT1ToARGB4444(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks);
void ConvertTextureDXT1ToARGB8888(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks);
void ConvertTextureDXT3ToARGB1555(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks);
void ConvertTextureDXT3ToARGB4444(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks);
void ConvertTextureDXT3ToARGB8888(void* dst, int32 dstStride, const void* src, uint32 blocksAcross,
                                  uint32 blocksDown, uint32 srcStrideInBlocks);

// Writes one 4 x 4 block: pixel (x, y) gets palette entry (indices >> 2(4y + x)) & 3.
void expand_2(uint32* dst, int32 dstStride, uint32 indices, const uint32 palette[4]);
void expand_2(uint16* dst, int32 dstStride, uint32 indices, const uint16 palette[4]);

} // namespace nJNKorGL
