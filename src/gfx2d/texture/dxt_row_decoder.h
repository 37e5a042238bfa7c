// The fast road for the two DXT kinds textures decode most: DXT1 and DXT5 blocks into native
// 0xAARRGGBB words (the driver's textures) or ARGB byte records (the image library's frames), 5-6-5
// end points stored low byte first. They give exactly the pixels of the
// plain block decoder (gfx2d/texture/dxt_block_decoder.h) with the same options (three colours
// when c0 <= c1 for DXT1, always four for the colour half of DXT5); they are shaped for speed:
// each row of four pixels is built in one register and written with one 16-byte store, the middle
// colours come from one multiplication for all three channels, and the sixteen alpha values of
// a DXT5 block are computed side by side from its 48-bit index word.
//
// Where the processor has SSSE3 (asked once, at start) each row is one byte shuffle of the palette
// register; else the rows are picked with SSE2 masks. Where SSE2 is missing they fall back on the
// plain decoder. Rows are `stride` bytes apart;
// nothing outside the block's 4 x 4 pixels is written. Stateless and safe on any thread.
#pragma once

#include "ground/types.h"

// An 8-byte DXT1 block (three-colour form allowed) into 4 x 4 native 0xAARRGGBB words.
void DxtDecodeDxt1BlockToWords(const uint8* block, uint8* dst, int64 stride);

// A 16-byte DXT5 block into 4 x 4 native 0xAARRGGBB words.
void DxtDecodeDxt5BlockToWords(const uint8* block, uint8* dst, int64 stride);

// The same two into ARGB byte records (alpha, red, green, blue in memory order), as the plain
// decoder writes them with kDxtArgbBytes.
void DxtDecodeDxt1BlockToArgbBytes(const uint8* block, uint8* dst, int64 stride);
void DxtDecodeDxt5BlockToArgbBytes(const uint8* block, uint8* dst, int64 stride);

// Whether the SSSE3 road is taken. DxtRowDecoderAllowSsse3(false) keeps to the SSE2 road even where
// the processor has SSSE3 (for tests, which check both roads); not to be called while decoding.
bool DxtRowDecoderUsesSsse3();
void DxtRowDecoderAllowSsse3(bool allow);
