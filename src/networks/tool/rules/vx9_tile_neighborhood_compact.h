// The edge-type word of one cell for one network type, as tile rules read it: edge e (0 west, 1
// north, 2 east, 3 south) in bits 8e..8e+7. In each edge byte bits 0-1 are the connection (0 none,
// 2 straight across, 1 a diagonal turning toward edge e + 1, 3 one turning toward edge e + 3),
// bit 2 marks a grouped edge of a wide network, bits 3-7 the edge's subtype.
#pragma once

#include "ground/types.h"

class cVX9FileTokenizer;

namespace nVX9Networks {
inline constexpr int32 kNextX[4] = {-1, 0, 1, 0};
inline constexpr int32 kNextZ[4] = {0, -1, 0, 1};
} // namespace nVX9Networks

struct cVX9TileNeighborhoodCompact {
    uint32 word = 0;

    cVX9TileNeighborhoodCompact() = default;
    constexpr explicit cVX9TileNeighborhoodCompact(uint32 w) : word(w) {}

    uint8 GetEdgeCondition(uint32 edge) const { return uint8(word >> (8 * (edge & 3))); }
    void SetEdgeCondition(uint32 edge, uint8 value) {
        const uint32 shift = 8 * (edge & 3);
        word = (word & ~(0xFFu << shift)) | (uint32(value) << shift);
    }
    static bool HasConnectionOnEdge(uint32 word, uint32 edge) { return ((word >> (8 * (edge & 3))) & 3) != 0; }
    bool HasConnectionOnEdge(uint32 edge) const { return HasConnectionOnEdge(word, edge); }
    void SetEdgeTypeMinor(uint32 edge, uint8 minor) {
        SetEdgeCondition(edge, uint8((GetEdgeCondition(edge) & 7) | (minor << 3)));
    }
    void ResetEdgeMinorTypes() { word &= 0x07070707; }
    // The connection a drag in direction `dir` (eighths of a turn) gives edge `edge`; keeps the
    // grouped bit, clears the subtype.
    void SetEdgeConnectionDirection(uint32 edge, uint32 dir);
    void GetStraightAndDiagonalEdges(uint32 straight[4], uint32 diagonal[4], uint32& straightCount,
                                     uint32& diagonalCount) const;
    void Merge(cVX9TileNeighborhoodCompact other);
    cVX9TileNeighborhoodCompact GetRotationalEquivalent(uint32 turns) const;
    cVX9TileNeighborhoodCompact GetMirrorImageEquivalent() const;
    // Up to four edge numbers: units digit the connection, tens the subtype. True when all four
    // were there.
    bool Read(cVX9FileTokenizer& tokens);

    bool operator==(const cVX9TileNeighborhoodCompact&) const = default;
};

// The number of edge bytes whose low three bits are not all zero, and the mask of those edges.
uint32 VX9CountNonzeroEdges(uint32 word);
uint32 VX9GetActiveEdgeMask(uint32 word);
// Byte n of a rule text's edge number: units digit the connection, tens the subtype.
uint8 VX9EdgeByteFromNumber(uint32 number);
