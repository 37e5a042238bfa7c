// What the ground's drawing prepares before it draws: the triangle indices of every cell (flipped,
// hidden and reversed triangles), the ground textures of the terrain type at a zoom, their texture
// coordinates for a rotation, the lighting of the vertices and of the edge cliffs, and the heights
// of the cliff layers and the water box along the edges.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/view/lnd_terrain_view_3d.h"

namespace {

// A colour channel from 0 to 1 as a byte: n - n / 256 with n = 256 x value rounded.
int32 SetupColorByte(float value) {
    const int32 n = int32(std::lround(256.0f * std::clamp(value, 0.0f, 1.0f)));
    return n - (n >> 8);
}

// A grey of the edge cliffs as its byte: the part below 0 (the cliff's foot on ground below 0)
// is black.
uint8 CliffGrey(float value) {
    return value > 0.0f ? uint8(std::min(value, 255.0f)) : 0;
}

} // namespace

void cLNDTerrainView3D::SetTriangleIndicesForCell(uint32 cellZ, uint32 cellX) {
    const int32 z = int32(cellZ), x = int32(cellX);
    if (z < 0 || z >= mCellsZ || x < 0 || x >= mCellsX || mTerrainImpl == nullptr)
        return;
    const uint16 f = mTerrainImpl->Vertex(x + z * mVertsX).flags;
    const uint16 a = uint16(x), b = uint16(x + 1), c = uint16(x + mVertsX), d = uint16(x + mVertsX + 1);
    uint16* n = &mAllTriangleIndices[size_t(z) * size_t(6 * mCellsX) + size_t(6 * x)];
    const bool flipped = (f & (kVertexFlagInternalFlip | kVertexFlagExternalFlip)) != 0;
    const bool reversed = (f & kVertexFlagReverseWinding) != 0;
    uint16 t[6];
    if (!flipped && !reversed)
        t[0] = a, t[1] = c, t[2] = d, t[3] = a, t[4] = d, t[5] = b;
    else if (!flipped)
        t[0] = d, t[1] = c, t[2] = a, t[3] = b, t[4] = d, t[5] = a;
    else if (!reversed)
        t[0] = a, t[1] = c, t[2] = b, t[3] = b, t[4] = c, t[5] = d;
    else
        t[0] = b, t[1] = c, t[2] = a, t[3] = d, t[4] = c, t[5] = b;
    if (f & kVertexFlagEvenTriangleHidden)
        t[0] = t[1] = t[2] = a;
    if (f & kVertexFlagOddTriangleHidden)
        t[3] = t[4] = t[5] = a;
    std::copy(t, t + 6, n);
}

void cLNDTerrainView3D::SetTriangleIndicesForAllRows() {
    for (int32 z = 0; z < mCellsZ; ++z)
        for (int32 x = 0; x < mCellsX; ++x)
            SetTriangleIndicesForCell(uint32(z), uint32(x));
}

void cLNDTerrainView3D::ChangeTerrainType(int32 type) {
    if (type == mCurTerrainType)
        return;
    ReleaseLoadedTerrainTextures();
    mCurTerrainType = type;
    SetUpTexturesForZoom(mCurZoom);
}

void cLNDTerrainView3D::SetUpTexturesForZoom(int32 zoom) {
    if (zoom < 0 || zoom >= kZoomCount || mTexturesLoaded[zoom])
        return;
    std::vector<cY3DTextureBinding*>& table = mTerrainTextures[zoom];
    table.assign(kMaxTextureId, nullptr);
    if (mBindings) {
        // The terrain type's textures, the sea beds and the ash the surface cover lays by itself, and
        // the edge cliff layers.
        std::set<uint32> ids = LNDTuning().texturesUsed;
        ids.insert({kLNDTextureShallowSeaBed, kLNDTextureDeepSeaBed, kLNDTextureVolcanicAsh});
        ids.insert(std::begin(kEdgeLayerTextures), std::end(kEdgeLayerTextures));
        for (uint32 id : ids) {
            // Ids beyond the table cannot be drawn (their binding would fall outside it).
            if (id == 0 || id >= kMaxTextureId)
                continue;
            cY3DTextureBinding* binding = nullptr;
            const cKWPersistResourceKey own(kTerrainTextureType, kTerrainTextureGroup, id + 256u * uint32(zoom));
            const cKWPersistResourceKey base(kTerrainTextureType, kTerrainTextureGroup, id);
            if (!mBindings->GetBinding(own, &binding) || binding == nullptr) {
                binding = nullptr;
                if (!mBindings->GetBinding(base, &binding))
                    binding = nullptr;
            }
            table[id] = binding;
        }
    }
    mTexturesLoaded[zoom] = true;
}

void cLNDTerrainView3D::ReleaseLoadedTerrainTextures() {
    for (int32 zoom = 0; zoom < kZoomCount; ++zoom) {
        for (cY3DTextureBinding*& binding : mTerrainTextures[zoom]) {
            if (binding)
                binding->Release();
            binding = nullptr;
        }
        mTexturesLoaded[zoom] = false;
    }
}

uint32 cLNDTerrainView3D::TextureForId(uint32 id) const {
    const uint32 base = id & 0xFFF;
    if (mCurZoom < 0 || mCurZoom >= kZoomCount || mBindings == nullptr || base >= mTerrainTextures[mCurZoom].size())
        return 0;
    const cY3DTextureBinding* binding = mTerrainTextures[mCurZoom][base];
    // Each binding is one variant (see GetTextureVariantCount): its first driver texture.
    return binding ? mBindings->GetBindingSortValue(binding) : 0;
}

void cLNDTerrainView3D::AssignTerrainAndWaterTextureCoordinates(int32 zoom, int32 rotation) {
    if (zoom == mTextureZoom && rotation == mTextureRotation)
        return;
    mTextureZoom = zoom;
    mTextureRotation = rotation;
    static constexpr float kTextureScale[kZoomCount] = {1, 2, 4, 8, 16};
    const float s = mTexTilingFactor * kTextureScale[std::clamp(mCurZoom, 0, kZoomCount - 1)];
    const float w = mCityWidth, h = mCityDepth;
    auto assign = [&](tLNDSurfaceItem& p) {
        switch (rotation & 3) {
        case 0:
            p.u = s * p.x, p.v = s * p.z;
            break;
        case 1:
            p.u = s * p.z, p.v = s * (w - p.x);
            break;
        case 2:
            p.u = s * (w - p.x), p.v = s * (h - p.z);
            break;
        default:
            p.u = s * (h - p.z), p.v = s * p.x;
            break;
        }
    };
    for (tLNDSurfaceItem& p : mPoints)
        assign(p);
    for (tLNDSurfaceItem& p : mWaterPoints)
        assign(p);
}

void cLNDTerrainView3D::DoLighting() {
    if (mTerrain && !mLightingRect.IsEmpty())
        mTerrain->DoLighting(mLightingRect);
    LightBorderCliffs();
    for (int32 z = 0; z < mCellsZ; ++z)
        if (!mLevelCellQuads[size_t(z)].empty())
            UpdateLevelCellLighting(z, 0, mLevelCellQuads[size_t(z)].size());
    mLightingValid = true;
}

void cLNDTerrainView3D::LightBorderCliffs() {
    static const cY3DVector3 kNormals[kLNDSideCount] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    cIVX9LightingManager* lighting = QP::spLightingManager;
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        const cY3DVector3 colour = lighting ? lighting->GetColor(kNormals[s]) : cY3DVector3(1.0f, 1.0f, 1.0f);
        const float luminance = float(SetupColorByte(0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z));
        const float base = std::min(luminance * mEdgeBrightnessFactor, 254.0f);
        const float top = std::min(2.0f * base, 254.0f);
        const float slope = (top - base) / 70.0f;
        const int32 count = mSideCount[s];
        auto grey = [](tLNDBorderPoint& p, uint8 g) { p.r = p.g = p.b = g; };
        for (int32 l = 0; l < kLNDEdgeLayerCount; ++l) {
            std::vector<tLNDBorderPoint>& layer = mBorderPoints[s][l];
            for (int32 i = 0; i < count; ++i) {
                const float y = layer[size_t(i)].y;
                grey(layer[size_t(i)], CliffGrey(y < 70.0f ? slope * y + base : top));
            }
        }
        for (int32 i = 0; i < count; ++i) {
            grey(mBorderPoints[s][0][size_t(count + i)], mBorderPoints[s][1][size_t(i)].r);
            grey(mBorderPoints[s][1][size_t(count + i)], mBorderPoints[s][2][size_t(i)].r);
            grey(mBorderPoints[s][2][size_t(count + i)], CliffGrey(base));
        }
    }
}

void cLNDTerrainView3D::UpdateBorderHeight(int32 side, int32 i, float altitude, float waterLevel) {
    if (side < 0 || side >= kLNDSideCount || i < 0 || i >= mSideCount[side])
        return;
    const int32 count = mSideCount[side];
    const size_t top = size_t(i), bottom = size_t(count + i);
    const size_t edge = size_t(std::min(i, 256));
    mWaterBoxPoints[side][bottom].y = LNDWaterBoxGround(altitude, waterLevel);
    mBorderPoints[side][0][top].y = altitude;
    // Each layer hangs below the one above it: a thickness below zero (a layer image darker than the
    // tuning's mean thickness allows, or a tuning without the means) counts as none, else the cliff
    // would stand above the ground and hide the cells along the edge.
    const float y0 = std::clamp(altitude - mEdgeLayerHeights[0][edge], 0.0f, std::max(altitude, 0.0f));
    mBorderPoints[side][0][bottom].y = y0;
    mBorderPoints[side][1][top].y = y0;
    const float y1 = std::clamp(y0 - mEdgeLayerHeights[1][edge], 0.0f, y0);
    mBorderPoints[side][1][bottom].y = y1;
    mBorderPoints[side][2][top].y = y1;
    mBorderPoints[side][2][top].v = y1 * mEdgeTexTilingFactors[2];
}
