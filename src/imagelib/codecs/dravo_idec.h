// The YUV intra-frame codec of shape files ("MG" streams): a picture as 16 x 16 macroblocks of
// four 8 x 8 luma blocks and one block each of Cb and Cr, each block transformed by an 8 x 8 DCT,
// quantised with the MPEG default intra matrix and coded with the variable-length codes of MPEG-1
// intra macroblocks, behind an 8-byte header of its own; an optional alpha plane follows.
//
// Stream (header numbers big-endian):
//   0  2  "MG"
//   2  1  width in macroblocks     3  1  height in macroblocks
//   4  4  bits 31-12 total length (header, coded data, padding, alpha plane, trailer); bits 11-10
//         alpha mode (0 eight-bit plane, 1 four-bit plane); bits 9-5 quality; bits 4-0 flags
//         (bit 0: an alpha plane follows)
//   8     macroblocks column by column, most significant bit first; then 00 00 01 34 after zero
//         bits to a byte boundary, zero bytes to a multiple of 16, the alpha plane over the padded
//         area (8 bits a pixel, or 4 with the first pixel in the high nibble), 16 zero bytes.
//
// Luma samples are level-shifted (0.85546875 Y + 16.5 - 128, so black -111 and white 107) and
// decoded back with the MPEG weights, black to 0 and white to 254. The encoder works in floats
// with the fast forward DCT of Arai, Agui and Nakajima; the decoder in integers with the Chen-Wang
// inverse DCT. Both keep their working storage on the stack, so they may run on any thread.
//
// The decoder trusts nothing: it reads no bit past the stream's bytes, decodes exactly the
// macroblocks of the picture it is asked for (the header must agree), and refuses a stream whose
// codes or coefficients are out of place.
#pragma once

#include "imagelib/core/dravo_types.h"

inline constexpr int32 kIDECHeaderSize = 8;
// The largest side the one-byte macroblock counts can hold, and the largest length.
inline constexpr int32 kIDECMaxSide = 255 * 16;
inline constexpr int64 kIDECMaxLength = (int64(1) << 20) - 1;

// 1 when the stream (at least 2 bytes) starts with "MG", else 0.
int32 IDEC_is(const void* coded);
// The total length the header (at least 8 bytes) gives.
int64 IDEC_length(const void* coded);
// The header's facts: 0 when the magic is missing, else 1.
int32 IDEC_info(const void* coded, int32* width, int32* height, int32* alphabits, int32* quality, int32* length);

// Room IDEC_encode may need for a picture of width x height.
int64 IDEC_encodebound(int32 width, int32 height);
// Codes the picture (rows `stride` bytes apart) into `out` (room for `capacity` bytes) and returns
// the length; 0 when the picture is larger than the header can describe, the stream would be
// longer than its length field holds, or the room is too small. Flags bit 0 asks for the alpha
// plane; `quality` (1-31) is the quantiser scale; `alphamode` 0 writes 8-bit alpha, 1 four-bit.
int32 IDEC_encode(const ARGB* pixels, void* out, int64 capacity, int32 width, int32 height, int64 stride,
                  int32 flags, int32 quality, int32 alphamode);

// Decodes a stream of `codedBytes` bytes into `out`, rows `stride` bytes apart, covering the
// padded area (width and height rounded up to 16). The pixels take their alpha from the stream's
// alpha plane when it has one, else 255. `mode` is 0, as the shape reader passes it; the codec has
// no other mode. The length of the stream comes last, after the arguments every caller of the
// codec passes, so that a call without it does not compile. Returns 1, or 0 when the stream is
// refused.
int32 IDEC_decode(ARGB* out, int64 stride, const void* coded, int32 width, int32 height, int32 mode,
                  int64 codedBytes);
