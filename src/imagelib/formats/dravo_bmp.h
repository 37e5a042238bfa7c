// The BMP module (row 4 of the format table): Windows and OS/2 bitmaps of 1, 4, 8, 16, 24 and 32
// bits per pixel, uncompressed, run-length coded (RLE8, RLE4, RLE24) or with bit-field masks, read
// into one frame; one frame written as a bitmap, RLE8 for 8-bit frames that ask for packing. It is
// the format the image factory writes image-buffer resources in.
//
// The header variant read or to be written travels in the frame's format flags: 0 the 40-byte
// header, 1 the 12-byte OS/2 header, 2 the 108-byte V4 header with masks (124-byte V5 headers read
// as this too), 3 the 40-byte header followed by three masks. A frame with alpha written as a
// plain header gets the V4 header, so its alpha comes back.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoBMPModule;

enum eDravoBMPVariant : uint32 {
    kDravoBMPVariantPlain = 0,
    kDravoBMPVariantOS2 = 1,
    kDravoBMPVariantV4 = 2,
    kDravoBMPVariantMasks = 3,
};

// The length of the lowest run of 1 bits of a mask; 0 for 0.
int32 BMPcountbits(uint32 mask);

// Encodes one row of 8-bit indexes as RLE8 commands, ending with the end-of-line code. `out` must
// hold width * 2 + 16 bytes (the worst case); returns the bytes written.
int32 BMPencoderle8(const uint8* row, int32 width, uint8* out);
