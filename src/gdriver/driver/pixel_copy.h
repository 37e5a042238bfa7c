// Pixel copies out of the frame buffer: each turns `count` pixels of one frame-buffer layout into
// native 32-bit words 0xAARRGGBB, the form of every 2D buffer. The snapshot of the colour buffer
// (CopyColorBuffer) picks one by the render target's format. A 16-bit channel of n bits becomes
// c x 255 / (2^n - 1) (integer division); a layout without alpha gives opaque pixels.
#pragma once

#include "ground/types.h"

namespace nKGLDX7 {

using tPixelCopy = void (*)(const void* source, uint32* dest, uint32 count);

// 32-bit words copied unchanged.
void PixelCopy32_32_8888_8888(const void* source, uint32* dest, uint32 count);
// Three bytes s0, s1, s2, a pixel 0xRRGGBB in the frame's little-endian order (blue first, as a
// 24-bit render target's lock leaves it), become the word 0xFF s2 s1 s0.
void PixelCopy24_32_888_8888(const void* source, uint32* dest, uint32 count);
// 16-bit words: red 15-11, green 10-5, blue 4-0.
void PixelCopy16_32_565_8888(const void* source, uint32* dest, uint32 count);
// 16-bit words: red 14-10, green 9-5, blue 4-0; bit 15 unused.
void PixelCopy16_32_555_8888(const void* source, uint32* dest, uint32 count);
// As 555, alpha from bit 15.
void PixelCopy16_32_1555_8888(const void* source, uint32* dest, uint32 count);
// 16-bit words: red 15-11, green 10-6, blue 5-1, alpha bit 0.
void PixelCopy16_32_5551_8888(const void* source, uint32* dest, uint32 count);

// The copy for a frame-buffer format (bits per pixel, RGB masks, alpha mask); null for a layout no
// copy reads.
tPixelCopy FindPixelCopy(uint32 bits, uint32 redMask, uint32 greenMask, uint32 blueMask, uint32 alphaMask);

} // namespace nKGLDX7
