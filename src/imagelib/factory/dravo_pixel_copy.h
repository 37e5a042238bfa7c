// The image factory's row converters between the library's frames and pixel buffers, its dither
// into ARGB4444, and the test for alpha in a buffer.
//
// A 32-bit frame row is ARGB bytes (alpha, red, green, blue in memory order); a buffer's 32-bit
// pixels are native 0xAARRGGBB words and its 16-bit pixels native words of its type. The
// converters read and write frame pixels byte by byte, so the byte order of the machine does not
// matter. 16-bit channels widen as c x 255 / max (integer division); narrowing truncates.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWBuffer;

// Frame rows (ARGB bytes) into buffer rows.
void PixelCopy32_16_8888_555(const uint8* src, uint16* dst, int32 count);
void PixelCopy32_16_8888_565(const uint8* src, uint16* dst, int32 count);
void PixelCopy32_16_8888_1555(const uint8* src, uint16* dst, int32 count);
void PixelCopy32_16_8888_ARGB4444(const uint8* src, uint16* dst, int32 count);
void PixelCopy32_32_8888_8888(const uint8* src, uint32* dst, int32 count);
// Grey level: (77 r + 150 g + 29 b + 128) / 256, which is exact for grey.
void PixelCopy32_8_8888_Grey(const uint8* src, uint8* dst, int32 count);

// Buffer rows into frame rows (ARGB bytes).
void PixelCopy16_32_555_8888(const uint16* src, uint8* dst, int32 count);
void PixelCopy16_32_565_8888(const uint16* src, uint8* dst, int32 count);
void PixelCopy16_32_1555_8888(const uint16* src, uint8* dst, int32 count);
void PixelCopy16_32_ARGB4444_8888(const uint16* src, uint8* dst, int32 count);
void PixelCopy32_32_8888_ARGB(const uint32* src, uint8* dst, int32 count);

// The grey level of a colour, as PixelCopy32_8_8888_Grey gives it.
inline uint8 DravoGreyLevel(uint8 r, uint8 g, uint8 b) {
    return uint8((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

// Serpentine error diffusion of a 32-bit frame into ARGB4444: the four channel errors of a pixel
// travel as four byte lanes of one word (7/16 ahead, 3/16, 5/16 and 1/16 to the next row), and
// each channel is corrected by -8 to +7 before it is cut to 4 bits, so a channel of 255 stays 15
// and one of 0 stays 0. `errors` keeps its storage between calls. Destination rows advance by
// `stride` rounded down to an even number of bytes.
void DravoDitherToARGB4444(const uint8* src, int32 srcRowBytes, uint8* dst, int32 stride, int32 width,
                           int32 height, std::vector<uint32>& errors);

// False for colour types other than 6, 7 and 9; for those true without `scan`; with `scan`, whether
// some pixel is not opaque (the buffer is locked for the scan; false when it cannot be).
bool BufferHasAlpha(cIKWBuffer* buffer, bool scan);
