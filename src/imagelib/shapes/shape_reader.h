// The read half of the shape files: the whole file into a list of frames, and the frame
// description of each.
//
// The file is read once into memory and every shape's record chain is walked into own copies of
// its records: REF-packed bitmaps are expanded at once, cube maps are put into level order and
// every mipmapped shape becomes one frame per level ("mm01", "mm02" ...).
//
// Nothing in the file is trusted: the directory must lie inside the file, every entry and every
// chain link must point inside it, a chain that comes back to a record it passed is refused, and
// a bitmap record whose levels (whole blocks for DXT) run past the end of the file is dropped.
// A reason for every refusal goes to DRAVO_lasterror.
#pragma once

#include "imagelib/shapes/shape_format.h"

// Reads the shape file (or the "FNTF" container form) from the stream into `list`. False when
// the file cannot be read or holds no readable shape.
bool SHPRReadFile(GSTREAM stream, ShapeList& list);
// The same over the first `length` bytes of a file already in memory, which plain bitmaps of the
// list may go on looking into.
bool SHPRReadBytes(std::shared_ptr<const std::vector<uint8>> file, int64 length, ShapeList& list);

// A new frame description (11,404 bytes, allocated with galloc) of frame `frame` of the list;
// null when the frame has no bitmap, memory runs out or its hot spots are more than 1,024.
FSHINFO* SHPRMakeInfo(ShapeList& list, int32 frame);
