// The one DXT (S3TC) block decoder of the game: the driver's texture converters and the image
// library's shape files both expand their blocks here, so a texture looks the same whichever road
// it took and whether or not the graphics card decodes it itself.
//
// The palette follows what graphics hardware shows and what both of the game's encoders fit:
// 5-6-5 end points widened by repeating their top bits; when c0 > c1 (as 16-bit words) four opaque
// colours, the middle two (2 c0 + c1 + 1) / 3 and (c0 + 2 c1 + 1) / 3 per channel; otherwise
// three opaque colours, the middle one (c0 + c1) / 2, and transparent black. The three-colour form
// exists only in DXT1: the colour half of a DXT3 or DXT5 block always has four colours.
//
// Two rarer forms serve old shape files: end points stored as 5-5-5 words (red in bits 4-0, blue
// in 14-10; bit 15 only takes part in the c0 > c1 test) and the big-endian kind (end points high
// byte first, pixel 0 of a row in bits 7-6 of its index byte).
//
// Pixels are written as 32-bit words in one of two orders: native 0xAARRGGBB words (the game's
// buffers) or ARGB byte records (alpha, red, green, blue in memory order, the image library's
// frames). Rows are `stride` bytes apart; nothing is read or written outside the block and its
// 4 x 4 pixels. Stateless and safe on any thread.
#pragma once

#include "ground/types.h"

// Options of a colour block.
enum : uint32 {
    kDxtThreeColourMode = 0x1, // c0 <= c1 selects three colours and transparent black (DXT1 only)
    kDxtEndpoints555 = 0x2,    // end points are 5-5-5 words
    kDxtBigEndian = 0x4,       // end points high byte first, pixel 0 in the high bits of its byte
    kDxtArgbBytes = 0x8,       // write ARGB byte records instead of native 0xAARRGGBB words
};

// The four palette entries of the colour block at `block` (8 bytes) as 0xAARRGGBB words.
void DxtColourPalette(const uint8* block, uint32 options, uint32 palette[4]);

// Writes the 4 x 4 pixels of the colour block at `block` (8 bytes).
void DxtDecodeColourBlock(const uint8* block, uint32 options, uint8* dst, int64 stride);

// Replaces the alpha of 4 x 4 pixels already written in the order `options` names (only
// kDxtArgbBytes matters): from the 8 bytes of explicit 4-bit alpha of a DXT3 block (n becomes
// 17 n), or from the 8-byte interpolated alpha block of DXT5.
void DxtDecodeExplicitAlpha(const uint8* alpha, uint32 options, uint8* dst, int64 stride);
void DxtDecodeInterpolatedAlpha(const uint8* alpha, uint32 options, uint8* dst, int64 stride);

// The eight values of a DXT5 alpha block's end points a0 and a1.
void DxtAlphaPalette(uint8 a0, uint8 a1, uint8 values[8]);

// Whole blocks of the three kinds (8, 16 and 16 bytes).
void DxtDecodeDxt1Block(const uint8* block, uint32 options, uint8* dst, int64 stride);
void DxtDecodeDxt3Block(const uint8* block, uint32 options, uint8* dst, int64 stride);
void DxtDecodeDxt5Block(const uint8* block, uint32 options, uint8* dst, int64 stride);
