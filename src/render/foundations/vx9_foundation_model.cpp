#include "render/foundations/vx9_foundation_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/view/vx9_view_utilities.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

cVX9PackedRenderState cVX9FoundationModel::sPackedRenderState;
bool cVX9FoundationModel::sStaticInitialized = false;

namespace {

void SetFoundationVertex(sVF_V3F_C4UB_T2F& v, float x, float y, float z, float u, float t) {
    v.x = x;
    v.y = y;
    v.z = z;
    v.u = u;
    v.v = t;
}

// Red, green, blue, alpha in memory order: the driver's colour layout.
uint32 FoundationColour(uint8 r, uint8 g, uint8 b, uint8 a) {
    const uint8 bytes[4] = {r, g, b, a};
    uint32 word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void ReleaseFoundationBinding(cY3DTextureBinding*& binding) {
    if (binding)
        binding->Release();
    binding = nullptr;
}

uint32 FoundationDriverTexture(const cY3DTextureBinding* binding) {
    return binding && QP::spTextureBindingFactory ? QP::spTextureBindingFactory->GetBindingSortValue(binding) : 0;
}

} // namespace

cVX9FoundationModel::cVX9FoundationModel() {
    mBounds = cY3DBoundingBox(1, 1, 1, 0, 0, 0);
}

cVX9FoundationModel::~cVX9FoundationModel() {
    ReleaseFoundationBinding(mWallBinding);
    ReleaseFoundationBinding(mSlabBinding);
}

void cVX9FoundationModel::SetTextureIDs(const uint32* wallIds, const uint32* slabIds) {
    if (wallIds)
        std::copy(wallIds, wallIds + kZoomCount, mWallIds);
    if (slabIds)
        std::copy(slabIds, slabIds + kZoomCount, mSlabIds);
}

void cVX9FoundationModel::SetTextureWorldSize(float wall, float slab) {
    mWallWorldSize = wall;
    mSlabWorldSize = slab;
}

bool cVX9FoundationModel::AdjustHeightToTerrain(bool force) {
    const float x0 = mBounds.min.x, y0 = mBounds.min.y, z0 = mBounds.min.z;
    const float x1 = mBounds.max.x, y1 = mBounds.max.y, z1 = mBounds.max.z;
    // The steps are counted in 32 bits: a box too tall for that (its corners come from data) is not
    // deepened, nor set up.
    const auto countable = [](double steps) { return steps < 2147483648.0 && steps > -2147483649.0; };
    const double current = std::floor((double(kStep) + (double(y1) - double(y0))) / kStep);
    if (!countable(current))
        return false;
    const int32 currentSteps = static_cast<int32>(current);

    float depth = 0.0f;
    cJNAutoRefCount<cIVX9TerrainGrid> grid;
    if (QP::spTerrain)
        QP::spTerrain->QueryInterface(kIVX9TerrainGridIID, grid.AsPPVoidParam());
    if (grid && grid->IsInitialized()) {
        const int32 cellsX = static_cast<int32>(grid->CellCountX());
        const int32 cellsZ = static_cast<int32>(grid->CellCountZ());
        // The border of the lot's vertex range, kept on the terrain: a lot reaching past the city's
        // edge measures along the edge instead of reading outside the height field.
        auto vertex = [](float v, float bias, int32 last) {
            return std::clamp(static_cast<int32>(std::lround(v / kStep + bias)), 0, last);
        };
        const int32 vx0 = vertex(x0, 0.0f, cellsX), vz0 = vertex(z0, 0.0f, cellsZ);
        const int32 vx1 = vertex(x1, 0.499f, cellsX), vz1 = vertex(z1, 0.499f, cellsZ);
        for (int32 vz = vz0; vz <= vz1; ++vz)
            for (int32 vx = vx0; vx <= vx1; ++vx) {
                if (vx != vx0 && vx != vx1 && vz != vz0 && vz != vz1)
                    continue;
                const int32 index = vz * (cellsX + 1) + vx;
                const float level = std::max(grid->GetAltitude(index), grid->GetWaterLevel(index));
                depth = std::max(depth, y1 - level);
            }
    }
    const double steps = std::trunc((double(kStep) + double(depth)) / kStep);
    if (!countable(steps))
        return false;
    const int32 newSteps = static_cast<int32>(steps);
    if (newSteps > currentSteps) {
        mBounds.min.y = y1 - kStep * static_cast<float>(newSteps);
        SetupVertices(true, false, nullptr);
        return true;
    }
    if (force) {
        SetupVertices(true, false, nullptr);
        return true;
    }
    return false;
}

void cVX9FoundationModel::SetupVertices(bool positions, bool colours, cIVX9LightingManager* lighting) {
    const float x0 = mBounds.min.x, y0 = mBounds.min.y, z0 = mBounds.min.z;
    const float x1 = mBounds.max.x, y1 = mBounds.max.y, z1 = mBounds.max.z;
    if (positions) {
        const float w = (x1 - x0) / kStep, h = (y1 - y0) / kStep, d = (z1 - z0) / kStep;
        SetFoundationVertex(mWalls[0][0], x1, y1, z0, 0, 0);
        SetFoundationVertex(mWalls[0][1], x1, y0, z0, 0, h);
        SetFoundationVertex(mWalls[0][2], x0, y0, z0, w, h);
        SetFoundationVertex(mWalls[0][3], x0, y1, z0, w, 0);
        SetFoundationVertex(mWalls[1][0], x1, y1, z1, 0, 0);
        SetFoundationVertex(mWalls[1][1], x1, y0, z1, 0, h);
        SetFoundationVertex(mWalls[1][2], x1, y0, z0, d, h);
        SetFoundationVertex(mWalls[1][3], x1, y1, z0, d, 0);
        SetFoundationVertex(mWalls[2][0], x0, y1, z1, 0, 0);
        SetFoundationVertex(mWalls[2][1], x0, y0, z1, 0, h);
        SetFoundationVertex(mWalls[2][2], x1, y0, z1, w, h);
        SetFoundationVertex(mWalls[2][3], x1, y1, z1, w, 0);
        SetFoundationVertex(mWalls[3][0], x0, y1, z0, 0, 0);
        SetFoundationVertex(mWalls[3][1], x0, y0, z0, 0, h);
        SetFoundationVertex(mWalls[3][2], x0, y0, z1, d, h);
        SetFoundationVertex(mWalls[3][3], x0, y1, z1, d, 0);
        // The slab repeats its texture every wall texture world size (both default to 16).
        const float s = mWallWorldSize != 0.0f ? mWallWorldSize : kStep;
        const float ws = (x1 - x0) / s, ds = (z1 - z0) / s;
        SetFoundationVertex(mTop[0], x0, y1, z0, 0, 0);
        SetFoundationVertex(mTop[1], x0, y1, z1, 0, ds);
        SetFoundationVertex(mTop[2], x1, y1, z1, ws, ds);
        SetFoundationVertex(mTop[3], x1, y1, z0, ws, 0);
    }
    if (colours && lighting) {
        uint8 r = 0, g = 0, b = 0;
        for (int32 wall = 0; wall < 4; ++wall) {
            float edge[3];
            VX9ViewUtilities::GetVectorForEdge(edge, wall);
            lighting->GetColor(cY3DVector3(edge[0], edge[1], edge[2]), r, g, b);
            for (sVF_V3F_C4UB_T2F& v : mWalls[wall])
                v.color = FoundationColour(r, g, b, 255);
        }
        lighting->GetColor(cY3DVector3(0, 1, 0), r, g, b);
        for (sVF_V3F_C4UB_T2F& v : mTop)
            v.color = FoundationColour(r, g, b, 255);
    }
}

void cVX9FoundationModel::SetupTextures(int32 oldZoom, int32 newZoom) {
    if (oldZoom == newZoom || newZoom < 0 || newZoom >= kZoomCount)
        return;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    auto layer = [&](cY3DTextureBinding*& binding, uint32* ids, uint32 fallback) {
        ReleaseFoundationBinding(binding);
        if (ids[newZoom] == 0 || !factory)
            return;
        if (!factory->GetBinding(ids[newZoom], &binding) || !binding) {
            binding = nullptr;
            ids[newZoom] = fallback + static_cast<uint32>(newZoom);
            if (!factory->GetBinding(ids[newZoom], &binding))
                binding = nullptr;
        }
    };
    layer(mWallBinding, mWallIds, kWallFallbackTexture);
    layer(mSlabBinding, mSlabIds, kSlabFallbackTexture);
}

void cVX9FoundationModel::SetupPackedRenderState() {
    // Colour and depth written, depth tested, no alpha test or blending; textured; no culling; depth
    // test "less or equal"; the rest as it stands.
    sPackedRenderState = VX9PackRenderState(true, true, true, false, false, 1, false, 3, -1, -1, -1,
                                            kVX9PackedRenderStateAlphaRefDontCare, 1, -1);
}

const cVX9PackedRenderState& cVX9FoundationModel::GetPackedRenderState() {
    return sPackedRenderState;
}

void cVX9FoundationModel::DoRotationChange(int32, int32 newRotation, VX9DrawContext* dc) {
    mRotation = static_cast<int8>(newRotation);
    VX9ViewUtilities::GetVisibleEdgesForRotation(newRotation, mVisibleWalls[0], mVisibleWalls[1]);
    SetupVertices(false, true, dc->lightingManager);
}

void cVX9FoundationModel::DoZoomChange(int32 oldZoom, int32 newZoom, VX9DrawContext* dc) {
    mZoom = static_cast<int8>(newZoom);
    VX9ViewUtilities::GetVisibleEdgesForRotation(dc->rotation, mVisibleWalls[0], mVisibleWalls[1]);
    mZoomSeen[newZoom] = true;
    if (!sStaticInitialized) {
        sStaticInitialized = true;
        SetupPackedRenderState();
    }
    SetupTextures(oldZoom, newZoom);
}

bool cVX9FoundationModel::Draw(VX9DrawContext* dc, bool highlightPass) {
    if (highlightPass || !dc)
        return true;
    const int32 rotation = std::clamp(dc->rotation, 0, 3);
    const int32 zoom = std::clamp(dc->zoom, 0, kZoomCount - 1);
    if (rotation != mRotation)
        DoRotationChange(mRotation, rotation, dc);
    if (zoom != mZoom)
        DoZoomChange(mZoom, zoom, dc);
    if (!mZoomSeen[zoom] && !mSlabBinding)
        return true;
    dc->ResetModelViewTransform();
    dc->SetRenderState(sPackedRenderState);
    const uint32 wallTexture = FoundationDriverTexture(mWallBinding);
    if (mZoomSeen[zoom] && (mVisibleWalls[0] != -1 || mVisibleWalls[1] != -1) && wallTexture != 0) {
        dc->SetTexture(wallTexture, 0);
        for (int32 wall : mVisibleWalls)
            if (wall >= 0 && wall < 4)
                dc->DrawPrims(kGDPrimQuads, kGDVertexFormatV3F_C4UB_T2F, 4, mWalls[wall]);
    }
    const uint32 slabTexture = FoundationDriverTexture(mSlabBinding);
    if (slabTexture != 0) {
        dc->SetTexture(slabTexture, 0);
        dc->DrawPrims(kGDPrimQuads, kGDVertexFormatV3F_C4UB_T2F, 4, mTop);
    }
    return true;
}

void cVX9FoundationModel::GetSortValue(uint32& value) const {
    uint32 texture = FoundationDriverTexture(mWallBinding);
    if (texture == 0)
        texture = FoundationDriverTexture(mSlabBinding);
    value = (texture != 0 ? texture : kUntexturedSortValue) | 0x2AB6u;
}
