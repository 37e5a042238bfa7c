// Where a network piece gets its paths from. The paths of each piece kind are path resources of
// the traffic simulation, turned, mirrored and placed for the piece's cell; the piece keeps only a
// table of which entry edge leads to which exit edge for each path type. The source is one hook,
// which the traffic paths install when they exist; until then no piece has paths, and every
// question about them is answered with none.
#pragma once

#include <vector>

#include "ground/types.h"

class cVX9NetworkOccupant;

// The keys of the piece's paths (bits 28-31 zero for an edge-to-edge path, 24-27 the path type,
// 8-15 the entry edge, 0-7 the exit edge); false when the piece has no paths.
using tVX9PiecePathSource = bool (*)(const cVX9NetworkOccupant& piece, std::vector<uint32>& keys);

// Null takes the hook away again.
void VX9SetPiecePathSource(tVX9PiecePathSource source);
bool VX9GetPiecePathKeys(const cVX9NetworkOccupant& piece, std::vector<uint32>& keys);
