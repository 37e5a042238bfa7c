// The small value types the terrain and everything that asks it share: vertex rectangles (both ends
// inclusive, in vertex units), a three-float vector, the vertex record and its flags, the messages
// the terrain posts and the parameters of a brush application.
//
// The grid: vertices 16 world units apart, CellCountX + 1 by CellCountZ + 1 of them, vertex index
// x + z * (CellCountX + 1). Cell (cx, cz) has the corners A (cx, cz), B (cx + 1, cz), C (cx, cz + 1)
// and D (cx + 1, cz + 1); a cell's flags live on its corner A.
#pragma once

#include <algorithm>

#include "ground/types.h"

// A rectangle of vertices (or of cells where a caller says so), both ends inclusive. The empty
// rectangle has its minimum corner at the largest and its maximum corner at the smallest integer, so
// that growing it by a point gives that point.
struct LNDRect {
    int32 x0 = 0;
    int32 z0 = 0;
    int32 x1 = 0;
    int32 z1 = 0;

    constexpr LNDRect() = default;
    constexpr LNDRect(int32 ax0, int32 az0, int32 ax1, int32 az1) : x0(ax0), z0(az0), x1(ax1), z1(az1) {}
    static constexpr LNDRect Empty() { return {0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN}; }
    constexpr bool IsEmpty() const { return x0 > x1 || z0 > z1; }
    void Grow(int32 x, int32 z) {
        x0 = std::min(x0, x);
        z0 = std::min(z0, z);
        x1 = std::max(x1, x);
        z1 = std::max(z1, z);
    }
    void Union(const LNDRect& o) {
        if (o.IsEmpty())
            return;
        Grow(o.x0, o.z0);
        Grow(o.x1, o.z1);
    }
    constexpr bool Contains(int32 x, int32 z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
    // Width times height in vertices; 0 for an empty rectangle.
    constexpr int64 Area() const { return IsEmpty() ? 0 : int64(x1 - x0 + 1) * int64(z1 - z0 + 1); }
    constexpr bool operator==(const LNDRect&) const = default;
};

// The colours a marked cell is highlighted in.
enum eLNDHilightColorType : int32 {
    kLNDHilightRed = 0,
    kLNDHilightGreen = 1,
    kLNDHilightBlue = 2,
    kLNDHilightYellow = 3,
    kLNDHilightBlack = 4,
};

struct tLNDVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    constexpr bool operator==(const tLNDVector3&) const = default;
};

// Vertex flags (one u16 per vertex). Bits 0x0080, 0x0100 and 0x8000 are kept and saved but have no
// meaning to the terrain.
enum eLNDVertexFlags : uint16 {
    kVertexFlagMark1 = 0x0001,
    kVertexFlagMark2 = 0x0002,
    kVertexFlagMark3 = 0x0004,
    kVertexFlagCliff = 0x0008,
    kVertexFlagShore = 0x0010,
    kVertexFlagEvenTriangleHidden = 0x0020,
    kVertexFlagOddTriangleHidden = 0x0040,
    kVertexFlagReverseWinding = 0x0200,
    kVertexFlagVolcanicAsh = 0x0400,
    kVertexFlagCliffFlip = 0x0800,
    kVertexFlagInternalFlip = 0x1000,
    kVertexFlagExternalFlip = 0x2000,
    kVertexFlagAltitudeLocked = 0x4000,
};

// The cell-flag word of GetTerrainCellFlags / SetTerrainCellFlags.
enum eLNDCellFlags : uint32 {
    kCellFlagEvenHidden = 1,
    kCellFlagOddHidden = 2,
    kCellFlagReverseWinding = 4,
    kCellFlagExternalFlip = 8,
};

// One slot of a vertex's surface cover: a land type id (base texture id in bits 0..11, variant in
// bits 12..15; 0 ends the list) and its weight, trunc(255 * amount + 1).
struct tLNDLandType {
    uint16 id = 0;
    uint16 weight = 0;
    constexpr bool operator==(const tLNDLandType&) const = default;
};

struct tLNDVertexInfo {
    float altitude = 0.0f;
    tLNDVector3 normal;
    uint8 litColor[6] = {};
    tLNDLandType landTypes[3];
    uint16 flags = 0;
};

// Messages the terrain posts on message server 2. The rectangle messages carry (x0 << 16) + x1 and
// (z0 << 16) + z1 of the vertex rectangle in data words 1 and 2, and the caller's value in word 4.
inline constexpr uint32 kLNDMessageTerrainHeightChanged = 0x278E6003;
inline constexpr uint32 kLNDMessageTerrainWaterChanged = 0x678E6E3A;
// Word 3 packs the vertical range to redraw: (lowest << 16) + highest, each as an unsigned integer.
inline constexpr uint32 kLNDMessageTerrainRedisplay = 0x870BC918;
inline constexpr uint32 kLNDMessageSeaLevelChanged = 0x89171496;
inline constexpr uint32 kLNDMessageTerrainTypeChanged = 0xC922EB91;
inline constexpr uint32 kLNDMessageLongTerrainOperationBegin = 0xEA3B0AF1;
inline constexpr uint32 kLNDMessageLongTerrainOperationEnd = 0x6A3B0AFD;
inline constexpr uint32 kLNDMessageWaterSurfaceDisplayChanged = 0x6AB97795;
inline constexpr uint32 kLNDMessageReconcileEdges = 0x2A612643;
// Word 1: whether the player was told there was nothing to do; word 2: whether the edges differed;
// word 3: whether they were matched.
inline constexpr uint32 kLNDMessageEdgeReconciliationDone = 0xCA63D517;
// Word 1: 0 erodes with water over the whole city, 1 with wind.
inline constexpr uint32 kLNDMessageErodeTerrain = 0x470BD214;

// The packed rectangle words of the rectangle messages.
inline constexpr uint32 LNDPackSpan(int32 lo, int32 hi) {
    return (static_cast<uint32>(lo) << 16) + static_cast<uint32>(hi);
}

// The brushes the tools know by kind; each names its brush exemplar.
enum eLNDBrushType : int32 {
    kBrushRaiseLower = 0,
    kBrushLevel = 1,
    kBrushSmooth = 2,
    kBrushErode = 3,
    kBrushFlora = 4,
    kBrushRain = 5,
    kBrushSpring = 6,
    kBrushTypeCount = 7,
};

// What the caller of ApplyBrush hands in; `changed` comes back.
struct tLNDBrushParameters {
    float previousX = 0.0f;
    float previousZ = 0.0f;
    float currentX = 0.0f;
    float currentZ = 0.0f;
    // Negative: the terrain's current zoom index.
    int32 zoom = -1;
    bool redisplay = true;
    float strength = 1.0f;
    float size = 1.0f;
    uint32 redisplayFlags = 0;
    LNDRect changed = LNDRect::Empty();
    float targetAltitude = 0.0f;
};

// The interface elements a brush names for the tools (pairs of ids, then two single ids).
struct tLNDBrushUIElements {
    uint32 elements[4][2] = {};
    uint32 ids[2] = {};
};
