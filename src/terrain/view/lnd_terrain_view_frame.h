// What the terrain view shares with the parts that draw on the land beside it (the water surface and
// the plumbing display, the overlay managers, the selection highlight, the ripples): the vertex
// records it keeps for the driver, the culling record of a frustum, and the frame description it
// hands them while it draws.
//
// The view owns every array named here. The surface items of the ground and of the water are one per
// vertex, in vertex index order (x + z * vertsX); a row's triangle indices count from the row's first
// vertex, six per cell, so any run of cells of one row is a single indexed draw over a window of two
// vertex rows. A frustum's rows and column spans say what can show anything this frame; the drawers
// walk only those.
//
// The drawers are made through one seam of this folder (LNDMakeTerrainViewPart): the view asks it for
// each part when it starts and works without any part that is not there. Each part is an object of
// the object model; the view asks it for the faces it knows (cILNDTerrainViewPart always, a view
// object for the parts the renderer draws, the overlay manager and the selection faces where they
// apply).
//
// Main thread only.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "terrain/interfaces/lnd_terrain_types.h"
#include "util/data/jn_geometry.h"

class cKWPersistResourceKey;

class cIKWGDriver;
class cILNDOverlayManager;
class cLNDTerrain;
class cLNDTerrainView3D;
class cLNDVertBufExtn;
struct VX9DrawContext;

// A ground or water vertex as the driver draws it (vertex format 11, 32 bytes).
struct tLNDSurfaceItem {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8 r = 0, g = 0, b = 0, a = 255;
    float u = 0.0f, v = 0.0f;
    float u2 = 0.0f, v2 = 0.0f;
};
static_assert(sizeof(tLNDSurfaceItem) == 32);

// A point of the cliff layers along the city edges (vertex format 10, 24 bytes).
struct tLNDBorderPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8 r = 0, g = 0, b = 0, a = 255;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(tLNDBorderPoint) == 24);

// A point of the water box along the city edges, or of the plumbing display (vertex format 1,
// 16 bytes).
struct tLNDColorPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8 r = 0, g = 0, b = 0, a = 255;
};
static_assert(sizeof(tLNDColorPoint) == 16);

// Which rows of one frustum can show anything. Rows are vertex rows; "end" is one past the last.
struct tLNDCullingRecord {
    int32 firstRow = 0, endRow = 0, lastRow = -1;
    int32 firstTerrainRow = 0, endTerrainRow = 0, lastTerrainRow = -1;
    int32 firstWaterRow = 0, endWaterRow = 0, lastWaterRow = -1;
    // Least column start and greatest column end over the rows.
    int32 leastColumnStart = 0, greatestColumnEnd = 0;
    // Per vertex row: the columns [start, end) that can show anything (the cells start .. end - 2),
    // and whether the row's ground or water can be seen.
    std::vector<int32> colStart, colEnd;
    std::vector<uint8> drawTerrain, drawWater;
};

// The four city edges, each walked in a fixed direction: 0 the far z edge (z = cellsZ) by rising x,
// 1 the far x edge by falling z, 2 the z = 0 edge by falling x, 3 the x = 0 edge by rising z.
inline constexpr int32 kLNDSideCount = 4;
// Cliff layers drawn along an edge, top to bottom.
inline constexpr int32 kLNDEdgeLayerCount = 3;

// What the view hands a drawer. Everything but the context and the extension stays valid while the
// view keeps its size; the context, the extension, the zoom and rotation are those of the frame being
// drawn (null context outside a frame).
struct tLNDViewFrame {
    cLNDTerrainView3D* view = nullptr;
    cLNDTerrain* terrain = nullptr;
    VX9DrawContext* context = nullptr;
    cIKWGDriver* driver = nullptr;
    // Null when the driver offers no vertex buffer: draw through the context then.
    cLNDVertBufExtn* extension = nullptr;
    int32 pass = 0;
    int32 zoom = 0;     // 0 to 4
    int32 rotation = 0; // 0 to 3

    int32 cellsX = 0, cellsZ = 0;
    int32 vertsX = 0, vertsZ = 0; // cells + 1
    float cellSize = 16.0f;
    float cityWidth = 0.0f, cityDepth = 0.0f;

    // From the last lighting message: 0 by day, larger towards night.
    float nightAmount = 0.0f;
    bool waterGlare = true;
    // The two city edges facing the camera this frame (side numbers, see above).
    int32 facingSides[2] = {0, 0};

    // One per vertex: the ground surface and the water surface (y = ground + water depth).
    tLNDSurfaceItem* points = nullptr;
    tLNDSurfaceItem* waterPoints = nullptr;
    // Six indices per cell of every cell row (row z's block starts at 6 * cellsX * z), relative to the
    // row's first vertex, hidden triangles degenerate.
    const uint16* allTriangleIndices = nullptr;
    // One row's worth of plain and of flipped cells, relative to the row's first vertex.
    const uint16* rowTriangleIndices = nullptr;
    const uint16* flippedRowTriangleIndices = nullptr;
    // Six indices per cell for cells given as four vertices (x, z), (x+1, z), (x, z+1), (x+1, z+1).
    const uint16* quadIndices = nullptr;
    const uint16* flippedQuadIndices = nullptr;

    // Per side: vertices along it, its cliff layers (2 * count points each, item i the top and item
    // count + i the bottom at edge vertex i), and the water box (item i at the water surface, item
    // count + i at the ground).
    int32 sideCount[kLNDSideCount] = {};
    tLNDBorderPoint* borderPoints[kLNDSideCount][kLNDEdgeLayerCount] = {};
    tLNDColorPoint* waterBoxPoints[kLNDSideCount] = {};

    const tLNDCullingRecord* drawRecord = nullptr; // the region being drawn
    const tLNDCullingRecord* viewRecord = nullptr; // the whole screen
};

// The ground end of the water box at an edge vertex: the ground under water that stands there (the
// sea's floor, or the bed of a lake above the sea), else the water's level, where the box has no
// height. The sea's level in place of a lake's would draw the box down over the earth of the edge.
inline float LNDWaterBoxGround(float altitude, float waterLevel) {
    return altitude < waterLevel ? altitude : waterLevel;
}

// The parts of the land's drawing the view starts beside itself, with the renderer stage and
// priority the view registers each with (the water is drawn by the view itself, in its own passes).
enum eLNDTerrainViewPart : int32 {
    kLNDPartWaterSurface = 0, // drawn by the view in the post-static pass: water box and surface
    kLNDPartPlumbing = 1,     // drawn by the view after the ground while the plumbing display is on
    kLNDPartOverlayStaticTerrain = 2,
    kLNDPartOverlayStaticWater = 3,
    kLNDPartOverlayDynamicTerrain = 4,
    kLNDPartOverlayDynamicWater = 5,
    kLNDPartSelection = 6,
    kLNDPartRipples = 7,
    kLNDPartCount = 8,
};

struct tLNDPartStage {
    int32 stage;     // -1: not a view object of the renderer
    uint32 priority;
};
inline constexpr tLNDPartStage kLNDPartStages[kLNDPartCount] = {
    {-1, 0}, {-1, 0}, {2, 0}, {2, 1100}, {5, 1000}, {5, 1100}, {5, 1000}, {5, 1100},
};

inline constexpr uint32 kILNDTerrainViewPartIID = 0x4C3A9E21;
inline constexpr uint32 kILNDSelectionAreaIID = 0x4C3A9E22;
inline constexpr uint32 kILNDOverlayManagerIID = 0x895D6544; // the public face other subsystems ask for

// The terrain tuning exemplar (type, group, instance): the view's tunables and the water's.
inline constexpr uint32 kLNDTerrainTuningType = 0x6534284A;
inline constexpr uint32 kLNDTerrainTuningGroup = 0x88CD66E9;
inline constexpr uint32 kLNDTerrainTuningInstance = 1;

// The face every part has. Init is called once when the view starts (with the part's own kind, so
// one class can serve several kinds, such as the four overlay managers), Shutdown once when it stops.
class cILNDTerrainViewPart : public cIKWUnknown {
public:
    // False when the part cannot work; the view then lets it go and draws without it.
    virtual bool Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) = 0;
    virtual void Shutdown() = 0;
    // Called by the view for the parts it draws itself (water surface, plumbing), with the frame's
    // context and culling ready. False when nothing could be drawn; the view carries on.
    virtual bool Draw(const tLNDViewFrame& frame) { return false; }
    // The heights or the water of a vertex rectangle (both ends inclusive) changed; the view has
    // copied them into its surface items already.
    virtual void HeightsChanged(const LNDRect& rect) {}
    virtual void WaterChanged(const LNDRect& rect) {}

protected:
    ~cILNDTerrainViewPart() = default;
};

// The selection highlight's face, for the view's MarkSelected and ClearCurrentSelections.
class cILNDSelectionArea : public cIKWUnknown {
public:
    using eHilightColorType = eLNDHilightColorType;
    virtual bool MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType, bool on) = 0;
    virtual bool MarkSelected(const std::vector<VX9Point<int32>>& cells, eHilightColorType color,
                              bool clear) = 0;
    virtual bool MarkSelected(const VX9Rect<int32>& rect, eHilightColorType color, bool clear) = 0;
    virtual bool MarkSelected(const VX9Point<int32>& cell, eHilightColorType color, bool clear) = 0;
    virtual bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                              uint8 rotation, bool mirror, eHilightColorType color, uint8 opacity,
                              bool clear) = 0;
    virtual bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                              uint8 rotation, bool mirror, uint32 colour, uint32 op, bool clear) = 0;
    virtual void ClearCurrentSelections() = 0;

protected:
    ~cILNDSelectionArea() = default;
};

// Makes a part with one reference for the caller; null while that part is not built.
cIKWUnknown* LNDMakeTerrainViewPart(eLNDTerrainViewPart kind);
