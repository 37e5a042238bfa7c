// The checks every simulator's saved record goes through as it is read: a version within the range
// the simulator reads, counts bounded by what the stream still holds, grids of exactly the size the
// simulator keeps and rectangles inside its map. Each returns false, with its output untouched, when
// the stream runs short or the value does not fit; a simulator reads its record into temporaries and
// takes them only when every check passed, so that a refused record leaves it as it was.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWIStream;

// Reads the u16 version; false when it lies outside [oldest, newest].
bool VX9ReadSimVersion(cIKWIStream& stream, uint16 oldest, uint16 newest, uint16& version);
// Reads a u32 count of elements of at least `elementBytes` stored bytes each; false when the stream
// does not hold that many or the count exceeds `limit`.
bool VX9ReadSimCount(cIKWIStream& stream, uint32 elementBytes, uint32 limit, uint32& count);
// Reads a 2-D byte grid (u32 rows, u32 columns, the bytes row by row); false unless it has exactly
// `rows` rows of `columns` entries.
bool VX9ReadSimByteGrid(cIKWIStream& stream, int32 rows, int32 columns, std::vector<std::vector<uint8>>& grid);
// The same with one byte per entry read as a bool (non-zero true).
bool VX9ReadSimBoolGrid(cIKWIStream& stream, int32 rows, int32 columns, std::vector<std::vector<bool>>& grid);
// Reads a cJNRect (four s32); false unless left <= right and top <= bottom and it lies within
// [0, limitX] x [0, limitZ].
bool VX9ReadSimRect(cIKWIStream& stream, int32 limitX, int32 limitZ, cJNRect& rect);
