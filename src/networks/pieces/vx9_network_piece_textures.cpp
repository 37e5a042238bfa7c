#include "networks/pieces/vx9_network_piece_textures.h"

#include <utility>

#include "networks/pieces/vx9_edge_connection_store.h"

namespace {

constexpr float kTextureU[4] = {0, 0, 1, 1};
constexpr float kTextureV[4] = {0, 1, 1, 0};

// By the mask of connected edges: the arrow's turn along the directions and against them.
constexpr std::pair<uint8, uint8> kArrowOrientation[16] = {
    {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0x83, 0x02}, {0xFF, 0xFF}, {0x01, 0x03}, {0x03, 0x82}, {0xFF, 0xFF},
    {0xFF, 0xFF}, {0x01, 0x80}, {0x02, 0x00}, {0xFF, 0xFF}, {0x81, 0x00}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF},
};

bool IsArrowShape(uint32 word) {
    switch (word) {
    case 0x00020002: // straight
    case 0x02000200:
    case 0x00000301: // diagonal
    case 0x00030100:
    case 0x03010000:
    case 0x01000003:
        return true;
    default:
        return false;
    }
}

} // namespace

void VX9NetworkCornerTextureCoordinates(uint8 rotationAndFlip, float u[4], float v[4]) {
    const uint32 r = rotationAndFlip & 3u;
    for (uint32 k = 0; k < 4; ++k) {
        u[k] = kTextureU[(r + k) % 4];
        v[k] = kTextureV[(r + k) % 4];
    }
    if (!(rotationAndFlip & 0x80))
        return;
    float* mirrored = (r & 1) ? v : u;
    std::swap(mirrored[0], mirrored[3]);
    std::swap(mirrored[1], mirrored[2]);
}

bool VX9NetworkOneWayArrow(uint32 word, uint8 directions, tVX9OneWayArrow& arrow) {
    if (word & ~0x03030303u)
        return false;
    const uint32 mask = VX9ActiveEdgesNoGroup(word);
    uint8 orientation = kArrowOrientation[mask].first;
    if (orientation == 0xFF || !IsArrowShape(word))
        return false;
    uint32 texture = kVX9OneWayArrowStraight;
    uint32 d = directions;
    if (mask == 3 || mask == 6 || mask == 9 || mask == 12) {
        // A diagonal piece: the two bits of the fields of edges 1 and 2 change places.
        texture = kVX9OneWayArrowDiagonal;
        d = ((d & 0x14) * 2) + ((d & 0x28) >> 1) + (d & 0xC3);
    }
    int sum = 0;
    for (uint32 e = 0; e < 4; ++e) {
        const uint32 field = (d >> (2 * e)) & 3;
        sum += field == 1 ? 1 : field == 2 ? -1 : 0;
    }
    if (sum < 0)
        orientation = kArrowOrientation[mask].second;
    arrow = {texture, orientation};
    return true;
}
