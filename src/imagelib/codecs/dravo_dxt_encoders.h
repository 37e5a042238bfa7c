// The two DXT encoders of the shape writer. Both take a picture already cut into consecutive 4 x 4
// blocks (16 ARGB records each, rows of 4) and write a DXT stream: the 8-byte header of
// imagelib/codecs/dravo_dxt.h and the blocks.
//
// The exhaustive-pair encoder (DXT_writestream) writes DXT1 blocks only: for each block it tries
// every pair of the block's distinct colours as end points, in four- and three-colour mode, and
// keeps the pair with the least weighted squared error. It serves opaque DXT1 pictures.
//
// The principal-axis encoder (S3TC_writestream) writes DXT1, DXT1 with one-bit alpha, DXT3 and
// DXT5 blocks and the big-endian DXT1 kind. It fits the end points by least squares along the
// principal axis of a block's colours (and along its diameter), re-sorting until the order of the
// colours repeats, re-fits inside the representable colours when the fit leaves them, and rounds
// the end points by trying the neighbouring grid values of every channel; DXT5 alpha is fitted the
// same way in one dimension. Every pixel's code is finally chosen against the palette the game's
// block decoder builds from the written end points, so what is written is what is decoded.
//
// Both keep their working data on the stack: they may run on any thread.
#pragma once

#include "imagelib/core/dravo_types.h"

// Flags of a request.
enum : uint32 {
    kDXTEncodeOneBitAlpha = 0x2,   // pixels of alpha 64 or less become transparent (three colours)
    kDXTEncodeEndpoints555 = 0x4,  // 5-5-5 end points (principal-axis encoder only)
    kDXTEncodeBigEndian = 0x8,     // the big-endian kind (principal-axis encoder only)
    kDXTEncodeDXT3 = 0x100,
    kDXTEncodeDXT5 = 0x200,
    kDXTEncodeKeepZero = 0x10000,  // DXT5: alpha 0 must stay exactly 0
    kDXTEncodeKeep255 = 0x20000,   // DXT5: alpha 255 must stay exactly 255
};

// Bytes a stream of `blocks` blocks takes (header included).
int64 DXT_streambytes(int64 blocks, uint32 flags);

// Exhaustive pairs: one 4 x 4 block of `width` x `height` pixels (rows `stride` pixels apart) into
// 8 bytes, in the byte order of the big-endian kind when `bigEndian`. Sizes above 4 take the
// block's 4 pixels; sizes below 1 take none (a black block).
void CompressBlock(const ARGB* pixels, void* out, int32 stride, int32 width, int32 height,
                   bool bigEndian = false);
// Exhaustive pairs over a whole picture of width x height pixels (rows `width` pixels apart): its
// blocks of 4 x 4, rows of blocks from the top and blocks from the left, 8 bytes each; the blocks at
// the right and bottom edges take only the pixels inside the picture.
void DXT_encodeblocks(const ARGB* pixels, void* out, int32 width, int32 height);
// The stream of `size` bytes of blocked pixels (4 bytes a pixel, whole blocks); returns its length.
int64 DXT_writestream(uint8* out, const ARGB* blocks, int64 size, uint32 flags);

// Principal axis: the stream of `size` bytes of blocked pixels; returns its length.
int64 S3TC_writestream(uint8* out, const ARGB* blocks, int64 size, uint32 flags);
// The blocks (no header) of a picture of width x height pixels, rows `strideBytes` apart; returns
// the bytes written. `weights` are the channel weights of red, green and blue. Flags bits 15-8
// choose the alpha (kDXTEncodeDXT3, kDXTEncodeDXT5 and the DXT5 keep requests), bits 7-0 are
// kDXTEncodeOneBitAlpha or nothing; 5-5-5 end points and the big-endian kind are asked for by the
// last two arguments.
int64 S3TCencode(int32 width, int32 height, int64 strideBytes, const ARGB* pixels, uint8* out, uint32 flags,
                 const float weights[3], int32 endpoints555, int32 bigendian);
// The same with kDXTEncodeEndpoints555 and kDXTEncodeBigEndian given among the flags.
int64 S3TCencode(int32 width, int32 height, int64 strideBytes, const ARGB* pixels, uint8* out, uint32 flags,
                 const float weights[3]);
