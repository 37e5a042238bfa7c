// The GIF module (row 6 of the format table), over giflib: reads GIF 87a and 89a streams, frame n of
// an animation composed on the logical screen from frames 0 to n, and writes 8-bit frames as an
// animated GIF 89a with a graphic control extension per frame and a looping application extension.
//
// Composition follows each image's own graphic control extension: its transparent pixels leave the
// screen as it was, and after it is shown it stays (disposal 0 and 1), is cleared to the background
// (2), or is taken back (3). Frames are delivered as 8-bit indexes into the global colour table
// when every image up to the frame uses that table and the same transparent index; otherwise
// (local colour tables, changing transparency) the composed frame is delivered as 32-bit ARGB.
//
// Written frames whose palette differs from the first frame's carry it as a local colour table.
// 32-bit frames are written with their own colours when they have at most 256 (pixels of alpha
// below 64 sharing one transparent colour), else with the nearest colours of a 6 x 7 x 6 cube.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoGIFModule;

// Images in one stream beyond this number are refused.
inline constexpr int32 kDravoGIFMaxImages = 65536;
