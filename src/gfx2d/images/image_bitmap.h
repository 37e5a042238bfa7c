// What the image resources share of Windows bitmaps and Targa pixels: the 40-byte info header and
// its checks, RLE8 decoding, the converters from bitmap rows into a buffer of 8, 16, 24 or 32 bits,
// and the error diffusion of true-colour pixels into ARGB4444.
//
// Everything read from a file or record is checked against what is there: sizes are limited to
// kImageMaxSide pixels a side and kImageMaxBytes of pixels, palettes to 256 entries, and RLE8 runs
// and copies end at the image block's end.
#pragma once

#include <vector>

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/types.h"

class cIKWBuffer;

namespace gfx2d {

inline constexpr int32 kImageMaxSide = 16384;
inline constexpr int64 kImageMaxBytes = int64(256) << 20;

// The fields of the 40-byte info header the image resources use.
struct tBitmapInfo {
    int32 width = 0;
    int32 height = 0; // as stored: negative for rows stored top-down
    uint32 bitCount = 0;
    uint32 compression = 0;
    uint32 imageSize = 0;
    uint32 colorsUsed = 0;

    int32 Rows() const { return height < 0 ? -height : height; }
    bool TopDown() const { return height < 0; }
};

// Reads the fields from a 40-byte info header.
tBitmapInfo ParseBitmapInfo(const uint8* header);

// Compression 0 (or 1, RLE8, when `allowRunLength`), 4, 8 or 24 bits, and a size within the limits.
bool VerifyBitmap(const tBitmapInfo& info, bool allowRunLength);

// Bytes of one stored row: the row's bits rounded up to whole bytes, then to a multiple of 4.
uint32 BitmapRowSize(int32 width, uint32 bitCount);
// The bytes of a stored row that hold pixels, before its padding to 4 bytes.
uint32 BitmapUsedRowBytes(const tBitmapInfo& info);

// Palette entries stored after the info header: colours used, else 16 for 4 bits and 256 for 8;
// none for 24 bits unless colours used says so.
uint32 BitmapPaletteEntries(const tBitmapInfo& info);

// Decodes RLE8 byte pairs into a zeroed block of `rowSize` x `rows` bytes: runs, end of line, end
// of bitmap, deltas and absolute runs (padded to 16 bits). Nothing is written past the block; a
// run that would pass its end is cut. With `endOfLineEnds`, an end of line that takes the row
// count past the last row also ends the decoding. False when the pairs run out (or break off
// inside a command) before an end of bitmap and before the picture's pixels, the first
// `usedRowBytes` bytes of each row, are all reached: the rest of the picture is missing, not black.
bool DecodeRLE8(const uint8* in, size_t inSize, uint8* out, uint32 rowSize, uint32 rows, uint32 usedRowBytes,
                bool endOfLineEnds);

// How the rows of a bitmap reach a buffer.
struct tBitmapTranslation {
    bool allow8To32 = false;  // 8-bit sources into 32-bit buffers
    bool allow24To24 = false; // 24-bit sources into 24-bit buffers
    bool dither = false;      // 24-bit sources into a 16-bit buffer of type 7 go through the diffusion
};

// Converts the stored rows (bottom row first unless top-down; palette entries blue, green, red,
// reserved) into the locked buffer of the bitmap's size. False for a pair of depths it does not
// convert.
bool TranslateBitmap(cIKWBuffer* buffer, const tBitmapInfo& info, const uint8* rows, const uint8 (*palette)[4],
                     const tBitmapTranslation& how, std::vector<uint32>& errors);

// Serpentine error diffusion into ARGB4444 (blue in the low byte lane of an error word, then green,
// red, alpha; 7/16 ahead, 3/16, 5/16 and 1/16 to the next row). Source pixels are 3 bytes (blue,
// green, red; alpha 15 is written) or 4 bytes (blue, green, red, alpha); rows start at `src` and
// step by `srcStep` bytes (negative for bottom-up rows). `errors` keeps its storage.
void DitherToARGB4444(const uint8* src, int32 srcStep, uint32 srcBytes, uint8* dst, int32 dstStride, int32 width,
                      int32 height, std::vector<uint32>& errors);

} // namespace gfx2d
