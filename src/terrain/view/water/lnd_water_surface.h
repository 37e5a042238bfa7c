// The water surface as the terrain view and its parts draw it: the colour and transparency of each
// water item by depth, by night and with the sun's glare, the surface rows of a frame, the water box
// along the camera-facing edges, and the water under a rectangle for the overlay managers.
//
// Everything here works on the view's frame description (lnd_terrain_view_frame.h): the water items,
// the triangle indices and the culling records belong to the view.
#pragma once

#include <vector>

#include "terrain/interfaces/lnd_terrain_types.h"
#include "terrain/view/lnd_terrain_view_frame.h"

// The water tunables and images the colouring reads. A gradient is its first column, one colour
// (0x00RRGGBB) per row; an image not loaded is empty.
struct tLNDWaterLook {
    float depthForMaxAlpha = 10.0f;
    uint8 minAlpha = 32;
    float depthToGradientFactor = 0.72f;
    float nightAdjustment[3] = {0.5f, 0.5f, 0.8f};
    std::vector<uint32> depthGradient;
    std::vector<uint32> boxGradient;
    // The glare mask: width x height pixels, the low byte of each the glare.
    uint32 glareWidth = 0, glareHeight = 0;
    std::vector<uint32> glare;
};

// What colouring needs beyond the look.
struct tLNDWaterLight {
    float nightAmount = 0.0f; // 0 by day
    bool glare = true;        // the glare switch
    bool snapshot = false;    // "RenderSnapshot": opaque water, no glare
    int32 rotation = 0;
    int32 cellsX = 0, cellsZ = 0;
};

// The gradient row for a depth: trunc(depth x factor), within 0 .. rows - 1.
int32 LNDWaterGradientRow(const tLNDWaterLook& look, float depth);
// The alpha of a water item at a depth.
uint8 LNDWaterAlpha(const tLNDWaterLook& look, float depth);
// Colours the water items of the inclusive vertex rectangle from the depths (one per vertex, vertex
// index order, vertsX a row). False, with nothing changed, when there is no depth gradient.
bool LNDColorWaterSurface(const tLNDWaterLook& look, const tLNDWaterLight& light, const LNDRect& rect,
                          const float* depths, int32 vertsX, tLNDSurfaceItem* items);

// The water of a vertex rectangle (x1 and z1 exclusive) within a culling record's water rows, for
// the overlay managers: indexed rows of the frame's water items.
void LNDDrawWaterSurfaceSubset(const tLNDViewFrame& frame, const tLNDCullingRecord& record,
                               const LNDRect& rect, VX9DrawContext* context);
