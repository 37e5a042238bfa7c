// What an overlay manager needs of the terrain view to draw: the rows and columns the draw frustum
// covers, and the terrain, water and mixed meshes of a vertex rectangle drawn again with whatever
// state the manager has set. The terrain view implements this and hands itself to each manager's
// Init; a manager given none (the view not built yet) keeps its overlays and draws nothing.
//
// Rectangles are in vertex units with the far edges exclusive. "In the view frustum" forms serve
// the managers that draw every frame, the "draw frustum" forms those drawn into the static picture.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

struct VX9DrawContext;

// The rows of cells the draw frustum covers: rows firstRow <= z < rowBound, in row z the columns
// columnStart[z] <= x < columnEnd[z].
struct tLNDCullingRows {
    int32 firstRow = 0;
    int32 rowBound = 0;
    const int32* columnStart = nullptr;
    const int32* columnEnd = nullptr;
};

class cILNDOverlaySurface {
public:
    virtual bool GetCullingInfo(tLNDCullingRows& out) const = 0;
    // inView: the view frustum (dynamic managers) rather than the draw frustum (static ones).
    virtual void DrawTerrainMeshSubset(const cJNRect& vertices, bool inView, VX9DrawContext* context) = 0;
    virtual void DrawWaterSurfaceSubset(const cJNRect& vertices, bool inView, VX9DrawContext* context) = 0;
    virtual void DrawMixedMeshSubset(const cJNRect& vertices, bool inView, VX9DrawContext* context) = 0;

    virtual ~cILNDOverlaySurface() = default;
};
