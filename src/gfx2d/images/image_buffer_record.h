// The image buffer record: one picture as a pixel buffer in a database record. All integers are
// little-endian; the first word selects the form:
//
//   1 or 2        a 20-byte header (version, S, width, height, colour type) and S bytes of pixels:
//                 version 1 the rows themselves (S = width x B x height); version 2 S again, then
//                 S - 4 bytes of a REF stream that unpacks to exactly width x B x height bytes
//   a marker      version 0: width, height, then one 32-bit word per pixel (the image buffer
//                 resource's marker is its type 0x62B9DA24, the image resources' 0x856DDBAC)
//   "BM"          a Windows bitmap held whole (read by the image buffer resource only)
//
// Rows run from the top, width x B bytes each with no padding, B = 1 for colour type 2, 2 for 3 to
// 7, 4 for 8 and 9; each pixel is the buffer's native value. Every stated size is checked against
// the picture limits and against what the record holds before anything is allocated.
//
// Pictures too large for a REF stream (16 MiB of pixels or more) are written as version 1.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/types.h"

class cIKWBuffer;
class cIKWPersistDBSerialRecord;

namespace gfx2d {

inline constexpr uint32 kImageRecordVersion1 = 1;
inline constexpr uint32 kImageRecordVersion2 = 2;

// Bytes per pixel a stored colour type implies; 0 for types without pixels.
uint32 ImageRecordBytesPerPixel(int32 colorType);

// Reads a version 1 or 2 record whose first two words (`version`, `blockSize`) were read already:
// the rest of the header, then the pixels into `buffer`, which is shut down and initialised in the stored colour
// type. False when a field cannot be read, a size is out of range or disagrees with the picture,
// the buffer cannot take the stored type, or the REF stream does not unpack to the picture.
bool LoadImageRecordVersion12(cIKWPersistDBSerialRecord& record, uint32 version, uint32 blockSize,
                              cIKWBuffer* buffer);

// Reads a version 0 record after its marker: the width `width` (read already), the height, then one
// word per pixel into `buffer`, initialised in `colorType`; each word's low bits are the pixel.
bool LoadImageRecordVersion0(cIKWPersistDBSerialRecord& record, uint32 width, cIKWBuffer* buffer,
                             cKWBufferColorType colorType);

// Writes the buffer as version 2 (version 1 when `compress` is false or the pixels are too many for
// a REF stream). The buffer is locked while its rows are read. False when it cannot be locked or
// a write fails.
bool SaveImageRecord(cIKWPersistDBSerialRecord& record, cIKWBuffer* buffer, bool compress);

// Writes the buffer as a 24-bit Windows bitmap (14-byte file header, 40-byte info header, rows
// bottom-up); only buffers of 16 bits per pixel. False when a write fails.
bool SaveImageRecordBitmap24(cIKWPersistDBSerialRecord& record, cIKWBuffer* buffer);

} // namespace gfx2d
