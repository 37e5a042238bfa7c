// What the network tool knows of one city cell while it solves a dragged path: the network piece
// standing there, the edge flags of each network type, the corner heights and their limits, and
// the solving step that last changed the cell.
//
// A record holds a counted reference to its piece, so every copy (a saved state of the cache, the
// list the tool takes of all cells) keeps the piece alive on its own and never releases a piece it
// does not hold.
#pragma once

#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "ground/types.h"

inline constexpr uint32 kVX9NetworkCellTypeCount = 13;

// x in the low 16 bits, z in the high 16 bits.
inline constexpr uint32 VX9PackNetworkCellId(uint32 x, uint32 z) { return (x & 0xFFFF) | (z << 16); }

struct cVX9NetworkCellInfo {
    uint32 x = 0;
    uint32 z = 0;
    uint32 networkTypes = 0; // bit t for network type t
    cJNAutoRefCount<cIVX9NetworkOccupant> occupant;
    uint8 flag = 0;
    int32 computed = -1;
    uint32 edgeFlags[kVX9NetworkCellTypeCount] = {};
    uint32 combinedEdgeFlags = 0;
    uint8 flags[8] = {};
    float heights[4] = {};
    float heightLimits[8][2] = {};
    uint32 vertexIndices[4] = {};
    int32 solvedId = -1; // -1: not solved

    void RecomputeEdgesFromAllTypes() {
        uint32 all = 0;
        for (uint32 word : edgeFlags)
            all |= word;
        combinedEdgeFlags = all;
    }
};
