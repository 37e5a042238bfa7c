#include "view/vx9_zone_overlay_view.h"

#include <algorithm>

#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "model3d/math/y3d_transform.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr int32 kZoneOverlayDepthOffset = 2;
constexpr int32 kZoneOverlayCornerX[4] = {0, 0, 1, 1};
constexpr int32 kZoneOverlayCornerZ[4] = {0, 1, 1, 0};
// The quads of one draw: their corners stay within 16-bit indices.
constexpr size_t kZoneOverlayQuadsPerDraw = 16000;
constexpr uint8 kZoneOverlayColours[10][4] = {
    {0, 0, 0, 0},          // none
    {96, 200, 96, 90},     // homes, low density
    {48, 170, 64, 100},    // homes, medium density
    {16, 130, 40, 110},    // homes, high density
    {96, 150, 230, 90},    // commerce, low density
    {56, 110, 220, 100},   // commerce, medium density
    {24, 70, 200, 110},    // commerce, high density
    {200, 180, 90, 90},    // agriculture
    {230, 200, 40, 100},   // industry, medium
    {230, 130, 30, 110},   // industry, heavy
};

} // namespace

void cVX9ZoneOverlayView::ZoneColour(uint32 zoneType, uint8 (&rgba)[4]) {
    const uint8* c = zoneType < 10 ? kZoneOverlayColours[zoneType] : kZoneOverlayColours[0];
    std::copy(c, c + 4, rgba);
}

void cVX9ZoneOverlayView::MakeQuads(const cIVX9ZoneManager& zones, const cILNDTerrain& terrain,
                                    std::vector<VX9ColouredVertex>& out) {
    out.clear();
    const int32 countX = terrain.CellCountX(), countZ = terrain.CellCountZ();
    const float width = terrain.CellWidth() > 0.0f ? terrain.CellWidth() : 16.0f;
    const bool water = terrain.GetWaterSurfaceDisplayState();
    for (int32 z = 0; z < countZ; ++z)
        for (int32 x = 0; x < countX; ++x) {
            uint8 rgba[4];
            ZoneColour(zones.GetZoneType(x, z), rgba);
            if (rgba[3] == 0)
                continue;
            // Corners in the order the ground splits the cell, so the quad's triangles are the ground's.
            const bool flipped = terrain.IsTriangulationFlipped(uint32(x), uint32(z));
            for (int k = 0; k < 4; ++k) {
                const int c = flipped ? (k + 1) % 4 : k;
                const int32 vx = x + kZoneOverlayCornerX[c], vz = z + kZoneOverlayCornerZ[c];
                float y = terrain.GetAltitudeAtVertex(vx, vz);
                if (water)
                    y += std::max(terrain.GetWaterDepthAtVertex(vx, vz), 0.0f);
                VX9ColouredVertex p;
                p.x = float(vx) * width;
                p.y = y;
                p.z = float(vz) * width;
                p.r = rgba[0], p.g = rgba[1], p.b = rgba[2], p.a = rgba[3];
                out.push_back(p);
            }
        }
}

bool cVX9ZoneOverlayView::GetPictureStamp(uint32& stamp) {
    stamp = 0;
    return mCellsDrawn == 0;
}

bool cVX9ZoneOverlayView::Update(VX9DrawContext* context) {
    mCellsDrawn = 0;
    const cILNDTerrain* terrain = context != nullptr && context->terrain != nullptr ? context->terrain : QP::spTerrain;
    const cIVX9ZoneManager* zones = QP::spZoneManager;
    if (context == nullptr || terrain == nullptr || zones == nullptr)
        return true;
    MakeQuads(*zones, *terrain, mQuads);
    if (mQuads.empty())
        return true;
    if (!mStateMade) {
        const cIVX9RenderProperties* properties = context->renderProperties;
        const bool blend = !(properties != nullptr && properties->BoolValue(kRPPreferOpaque));
        mState.PackRenderState(true, true, true, false, blend, 0, true, kGDTestLessEqual, kGDBlendSrcAlpha,
                               kGDBlendOneMinusSrcAlpha, -1, -1.0f, 1, -1);
        mStateMade = true;
    }
    const size_t quads = mQuads.size() / 4;
    if (mIndices.empty()) {
        for (size_t q = 0; q < kZoneOverlayQuadsPerDraw; ++q)
            for (uint16 i : {0, 1, 2, 0, 2, 3})
                mIndices.push_back(uint16(q * 4 + i));
    }
    const int32 savedOffset = context->GetDepthOffset();
    context->SetDepthOffset(kZoneOverlayDepthOffset);
    context->ResetModelViewTransform();
    context->SetModelTransform(cY3DTransform());
    context->ResetTransparency();
    context->SetRenderState(mState);
    for (size_t first = 0; first < quads; first += kZoneOverlayQuadsPerDraw) {
        const size_t n = std::min(kZoneOverlayQuadsPerDraw, quads - first);
        context->SetVertexBuffer(kGDVertexFormatV3F_C4UB_T2F, uint32(n * 4), &mQuads[first * 4]);
        context->DrawPrimsIndexed(kGDPrimTriangleList, int32(n * 6), mIndices.data());
    }
    context->SetDepthOffset(savedOffset);
    mCellsDrawn = quads;
    return true;
}
