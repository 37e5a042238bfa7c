// The JPEG module (row 2 of the format table), over libjpeg: reads grey, RGB, CMYK and the
// library's own four-channel form into one frame, and writes one frame as grey, RGB or the
// four-channel form.
//
// The four-channel form is a JPEG of four components whose samples are alpha, red, green and blue,
// marked by an APP13 marker whose data begins "VODIVOZAZ"; a reader takes its samples as they are.
//
// info reads only the headers (the output size follows from them), so a load decodes the picture
// once. A stream is taken as JPEG when it starts with a start-of-image followed by any marker.
// libjpeg errors jump back to the entry point, which destroys its libjpeg object and fails with
// libjpeg's message as the reason; a stream that ends early is a warning, as in libjpeg, and the
// picture ends with libjpeg's filling.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoJPEGModule;

// The marker data that tells the four-channel form.
inline constexpr char kDravoJPEGAlphaMarker[9] = {'V', 'O', 'D', 'I', 'V', 'O', 'Z', 'A', 'Z'};

// The blocks all the scans of one stream may cover together, each scan counting every block of the
// components it codes: 64 scans of the largest grey picture read (8192 x 8192 pixels). A picture is
// coded in one scan for each component, or a progressive one in about a dozen; a stream of
// thousands of scans, a few bytes each, would otherwise hold a read for minutes. A stream whose
// scans go past it is refused as its next scan begins.
inline constexpr uint64 kDravoJPEGMostBlocksScanned = uint64(64) << 20;
