// How a network piece chooses what it draws: the texture coordinates of its corners for each of
// the eight turns and mirrors, the zoom-adjusted key of a texture, and the one-way arrow laid over
// a one-way road piece (which texture, and turned which way).
#pragma once

#include "ground/types.h"

// Network textures: type and group of their resources.
inline constexpr uint32 kVX9NetworkTextureType = 0x7AB50E44;
inline constexpr uint32 kVX9NetworkTextureGroup = 0x1ABE787D;
inline constexpr uint32 kVX9OneWayArrowStraight = 0x0BE35EB0;
inline constexpr uint32 kVX9OneWayArrowDiagonal = 0x0BE35EC0;

// The texture coordinates of corners 0-3 for a rotation-and-flip byte (quarter turns in bits 0-1,
// mirrored with bit 7).
void VX9NetworkCornerTextureCoordinates(uint8 rotationAndFlip, float u[4], float v[4]);

// Ids whose low four bits are 0 have a texture for each zoom level (the id plus the zoom); others
// one for all zooms.
inline constexpr uint32 VX9NetworkTextureKey(uint32 id, uint32 zoom) { return (id & 0xF) == 0 ? id + zoom : id; }

// The piece's own texture: its piece id plus its variation times 16, falling back to the piece id.
inline constexpr uint32 VX9NetworkPieceTexture(uint32 pieceId, uint8 variation) { return pieceId + variation * 16u; }

struct tVX9OneWayArrow {
    uint32 texture = 0;
    uint8 rotationAndFlip = 0;
};

// The arrow of a one-way road piece with edge-type word `word` and one-way directions `directions`
// (four 2-bit fields, field e for edge e: 1 along, 2 against); false when the piece shows none (a
// group bit or minor type in the word, or a shape other than a straight or a diagonal).
bool VX9NetworkOneWayArrow(uint32 word, uint8 directions, tVX9OneWayArrow& arrow);
