// The image library's REF entry points: shape files compress their bitmaps with the same REF
// coder as the packed database files, so these are a thin face over the utility library's codec
// (util/data/ref_compression.h), the one implementation in the game.
//
// Every call is bounded: the decoder is told how many stream bytes there are and how many output
// bytes it may write, and refuses a stream that breaks the format, runs past its bytes, or would
// produce more or less than its header says.
#pragma once

#include "imagelib/core/dravo_types.h"

// 1 when the first two bytes (big-endian) are 0x10FB, 0x11FB, 0x90FB or 0x91FB, else 0. The
// stream must hold at least 2 bytes.
int32 REF_is(const void* stream);
// The uncompressed size the header of a stream of `length` bytes gives; -1 when it is not a REF
// stream or is shorter than its header.
int64 REF_size(const void* stream, int64 length);
// The most a stream of `length` bytes can expand to: its longest copy, 1,028 bytes, costs a command
// of 4 bytes, and no command gives more for its bytes. A header that claims more cannot be true.
int64 REF_mostdecoded(int64 length);
// Expands the stream of `length` bytes into `dst` (room for `capacity` bytes). Returns the
// uncompressed size and stores the stream bytes read in *consumed (when not null); -1 (and 0
// consumed) when the stream is refused. A null stream gives 0.
int64 REF_decode(void* dst, int64 capacity, const void* src, int64 length, int32* consumed);
// The room REF_encode needs for `length` input bytes.
int64 REF_encodebound(int64 length);
// Compresses `length` bytes into a whole stream at `dst` (room for REF_encodebound(length)) and
// returns its length; 0 when the input is too long for the size field or memory runs out, so that
// callers keep the data uncompressed.
int32 REF_encode(void* dst, const void* src, int32 length);
