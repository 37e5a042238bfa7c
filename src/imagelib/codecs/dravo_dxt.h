// DXT streams of the image library: an 8-byte header and the blocks of one picture, as shape
// files hold them inside packed bitmaps and as the shape reader wraps plain DXT bitmaps.
//
// Header (numbers big-endian):
//   0    2  kind word: 0x18FB DXT1, 0x1AFB DXT3, 0x1CFB DXT5, 0x28FB DXT1 of the big-endian kind;
//           with bit 15 (0x98FB ...) the size field is 4 bytes instead of 3
//   2    3/4  decoded size in bytes, 4 per pixel (64 per block)
//   5/6  1  flags: 0x04 end points are 5-5-5 words, 0x08 colours are premultiplied by alpha
//   ..   to offset 8: free for the stream's owner (the shape files keep the picture's size there)
//   8       the blocks
//
// The blocks themselves are expanded by the game's one block decoder
// (gfx2d/texture/dxt_block_decoder.h). Every decode here is bounded by the bytes the caller says
// the stream and the output hold; a stream shorter than its blocks is refused, never over-read.
#pragma once

#include "imagelib/core/dravo_types.h"

inline constexpr int32 kDXTHeaderSize = 8;
inline constexpr uint32 kDXTKindDXT1 = 0x18FB;
inline constexpr uint32 kDXTKindDXT3 = 0x1AFB;
inline constexpr uint32 kDXTKindDXT5 = 0x1CFB;
inline constexpr uint32 kDXTKindBigEndian = 0x28FB;
inline constexpr uint32 kDXTKindWide = 0x8000;
// Decoded sizes above this take the 4-byte size field.
inline constexpr int64 kDXTLargestNarrowSize = 16000000;
inline constexpr uint8 kDXTFlagEndpoints555 = 0x04;
inline constexpr uint8 kDXTFlagPremultiplied = 0x08;

// 1 when the first two bytes are one of the eight kind words, else 0. The stream must hold 2 bytes.
int32 DXT_is(const void* stream);
// 100 when the kind is DXT3, DXT5 or the big-endian kind respectively, else 0.
int32 DXT_isdxt3(const void* stream);
int32 DXT_isdxt5(const void* stream);
int32 DXT_isbigendian(const void* stream);
// The decoded size the header gives (3 or 4 bytes by bit 15). The stream must hold 8 bytes.
uint32 DXT_size(const void* stream);
// Bytes of one block of the stream's kind: 16 for DXT3 and DXT5, else 8.
int32 DXT_blockbytes(const void* stream);
// Writes a header: kind word (bit 15 added when the size needs 4 bytes), size and flags byte.
void DXT_putheader(void* stream, uint32 kind, uint32 size, uint8 flags);
// Writes a block's 16-bit word (an end point): little-endian, or big-endian for the big-endian kind.
inline void DXT_putword(uint8* out, uint32 v, bool bigEndian) {
    if (bigEndian) {
        out[0] = uint8(v >> 8);
        out[1] = uint8(v);
    } else {
        out[0] = uint8(v);
        out[1] = uint8(v >> 8);
    }
}

// Decodes every block of a stream of `streamBytes` bytes into `dst` (room for `dstBytes`): each
// block's 16 ARGB records follow one another, blocks in stream order. The decoded size is rounded
// up to whole blocks. Returns the header's size, or 0 (nothing written) when the stream is not a
// DXT stream, holds fewer blocks than its size needs, or `dst` is too small.
uint32 DXT_decode(ARGB* dst, int64 dstBytes, const void* stream, int64 streamBytes);

// Decodes a picture of `width` x `height` pixels whose blocks (of the stream's kind) start at
// `blocks` straight into rows of ARGB records `rowBytes` apart, clipped to the picture. Blocks are
// in rows from the top and left to right, or, with `tiled`, in tiles of 2 x 2 blocks (upper left,
// upper right, lower left, lower right) with tiles in the same order; the block grid is the size
// rounded up to 4 (to 8 when tiled). False, writing nothing, when `blockBytes` is too short.
bool DXT_decoderows(uint32 kind, uint8 flags, const uint8* blocks, int64 blockBytes, int32 width, int32 height,
                    bool tiled, ARGB* dst, int64 rowBytes);
