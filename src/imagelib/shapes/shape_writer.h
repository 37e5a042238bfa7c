// The write half of the shape files: each frame becomes one shape entry at once (its pixels are
// packed before the write returns, so the caller's rows may be reused), and the file is laid out
// when the writer closes: frames named as mipmap levels ("abcd_mm01" after "abcd") fold into
// their base shape, cube maps go into face order, the records of each shape are linked, padding
// puts every shape's pixels on a 16-byte boundary, and the header and directory come first.
//
// A frame is folded into the shape before it only when it really is the next level: its tag is
// "mm" and a digit, its pixels are of the same kind, and its size is the previous level's halved.
// Any other frame, whatever its name, stays a shape of its own.
#pragma once

#include "imagelib/shapes/shape_format.h"

// Builds entry `index` of the list from a frame (palette indexes when its bitsPerPixel is 8, else
// ARGB records, height rows `rowBytes` apart). False when the frame cannot be packed.
bool SHPWSetFrame(ShapeList& list, const GINFO* info, const void* pixels, int32 rowBytes, int32 index);

// Lays out the whole file of the entries and writes it to the stream; false when a write fails.
bool SHPWWriteFile(GSTREAM stream, ShapeList& list);
// The same into memory.
bool SHPWWriteBytes(ShapeList& list, std::vector<uint8>& file);
