// The PNG module (row 3 of the format table), over libpng: reads one frame as 8-bit indexes (palette
// and grey images, with their palette or grey ramp; 16-bit grey by its high bytes) or as 32-bit ARGB
// (true colour, grey with alpha, and 16-bit grey with a transparent grey, which only that exact
// 16-bit level is), and writes one frame as RGB, RGB with alpha, palette with transparency, or grey.
//
// libpng reports errors by jumping back to the entry point that called it; every entry point then
// frees what it made and fails, leaving libpng's message as the failure's reason. Transparency
// given by a tRNS chunk becomes alpha for every colour type.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoPNGModule;
