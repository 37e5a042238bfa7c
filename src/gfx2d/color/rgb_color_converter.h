// Converts rectangles of pixels between two packed RGB layouts described by channel masks (16, 24
// or 32 bits per pixel, with or without alpha). Four tables of 256 entries, one per source byte,
// hold each byte's contribution to the destination pixel, so a pixel costs two to four table reads
// and additions and no per-channel work. Image readers turn file rows into buffer pixels with it,
// and buffer blits between colour types use it until a dedicated blitter serves the pair.
//
// A channel the source lacks (typically alpha) comes out at its largest value.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/types.h"

class cJNRGBColorConverter {
public:
    struct Format {
        uint32 bitsPerPixel = 0;
        uint32 alphaMask = 0;
        uint32 redMask = 0;
        uint32 greenMask = 0;
        uint32 blueMask = 0;

        constexpr Format() = default;
        constexpr Format(uint32 bits, uint32 a, uint32 r, uint32 g, uint32 b)
            : bitsPerPixel(bits), alphaMask(a), redMask(r), greenMask(g), blueMask(b) {}
        // The layout of a buffer colour type; 0 bits (converts nothing) for a type without one.
        explicit Format(const cKWBufferColorType& colorType);
    };

    cJNRGBColorConverter() = default;
    cJNRGBColorConverter(const Format& destination, const Format& source) { SetFormats(destination, source); }

    void SetFormats(const Format& destination, const Format& source);

    // Converts `height` rows of `width` pixels; strides in bytes, negative for bottom-up rows.
    // Pixel sizes other than 2, 3 and 4 bytes on either side convert nothing.
    void Convert(void* dst, int32 dstStride, const void* src, int32 srcStride, uint32 width,
                 uint32 height) const;

    // One source pixel value (read little-endian from its bytes) as a destination value.
    uint32 ConvertPixel(uint32 source) const {
        return mTables[0][source & 0xFF] + mTables[1][(source >> 8) & 0xFF] +
               mTables[2][(source >> 16) & 0xFF] + mTables[3][source >> 24];
    }

    uint32 SourceBytesPerPixel() const { return mSourceBytes; }
    uint32 DestinationBytesPerPixel() const { return mDestinationBytes; }

private:
    uint32 mTables[4][256] = {};
    uint32 mSourceBytes = 0;
    uint32 mDestinationBytes = 0;
};
