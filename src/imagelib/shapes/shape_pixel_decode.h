// The pixel half of the shape reader: one bitmap record (a REF stream already expanded) into the
// caller's rows, palette indexes for palettised codes and ARGB records for every other one.
//
// Every layout of the format is here: palette indexes of 1, 4 and 8 bits, the 15-, 16-, 24- and
// 32-bit direct layouts (channels widened with rounding, v x 255 / (2^n - 1)), planar YUV 4:2:0
// and packed 4:2:2, the DXT codes and DXT streams (the big-endian kind in tiles of 2 x 2 blocks),
// YUV intra-frame streams, and the twiddled storage order. The record is never read past its size.
#pragma once

#include "imagelib/core/dravo_types.h"

// Decodes the bitmap record `record` of `recordBytes` bytes of a shape whose packing kind is
// `packing` into `height` rows `rowBytes` apart: one byte per pixel when `indexes`, else one
// ARGB record. False, writing nothing, when the record holds fewer bytes than its pixels need or
// a stream is malformed, or the code has no layout (1A).
bool SHPRReadPixels(const uint8* record, int64 recordBytes, int32 packing, void* pixels, int64 rowBytes,
                    bool indexes);

// One stored pixel word of a direct-colour code as ARGB (the layouts of the format's table).
ARGB FSHRpixel(uint8 code, uint32 word);

// Planar YUV 4:2:0 (studio range luma) and packed YUV 4:2:2 into ARGB rows.
void YUVtoRGBData(ARGB* pixels, int64 rowBytes, const uint8* data, int32 width, int32 height);
void YUY2toRGBData(ARGB* pixels, int64 rowBytes, const uint8* data, int32 width, int32 height);
