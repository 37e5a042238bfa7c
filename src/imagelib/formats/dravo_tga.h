// The Targa module (row 5 of the format table): colour-mapped, true-colour and black-and-white
// images, raw or run-length coded, 8, 15, 16, 24 and 32 bits per pixel, any of the four origins,
// read into one frame; one frame written bottom-up, run-length coded when the frame asks for packing.
//
// Run-length packets that run past the end of a row carry on into the next row, as the files of
// many writers have them; the last row's excess is dropped.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoTGAModule;

// Encodes one row of converted pixels (`bytes` per pixel) as run-length packets; runs are found by
// comparing whole source pixels (`sourceBytes` each, 1 for 8-bit frames, 4 otherwise). `out` must
// hold width * bytes + width / 128 + 16 bytes. Returns the bytes written.
int32 TGAencoderow(const uint8* source, int32 sourceBytes, const uint8* converted, int32 bytes, int32 width,
                   uint8* out);
