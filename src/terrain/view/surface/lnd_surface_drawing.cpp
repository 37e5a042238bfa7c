// Drawing the ground: one untextured pass in the vertices' second lit colour, then each ground
// texture added once over every visible row with the vertex alpha carrying its weight; the cell grid;
// the cliff layers along the two city edges facing the camera; and the geometry the overlays draw on.
// Every cell keeps six index entries, so any run of cells of a row is one indexed draw call over a
// window of two vertex rows.
#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/lnd_vert_buf_extn.h"

namespace {

constexpr eGDVertexFormat kSurfaceFormat = kGDVertexFormatV3F_C4UB_2T2F;
constexpr eGDVertexFormat kBorderFormat = kGDVertexFormatV3F_C4UB_T2F;

// Copies one of the two lit colours of the vertices into the surface items of a block of rows.
void SurfaceCopyColors(std::vector<tLNDSurfaceItem>& points, const std::vector<tLNDVertexInfo>& vertices,
                       int32 vertsX, int32 firstRow, int32 endRow, int32 firstCol, int32 endCol, int32 which) {
    for (int32 z = firstRow; z < endRow; ++z) {
        for (int32 x = firstCol; x < endCol; ++x) {
            const size_t i = size_t(x) + size_t(z) * size_t(vertsX);
            const uint8* c = vertices[i].litColor + 3 * which;
            points[i].r = c[0];
            points[i].g = c[1];
            points[i].b = c[2];
        }
    }
}

bool SurfaceRowVisible(const tLNDCullingRecord& r, int32 z) {
    return r.drawTerrain[size_t(z)] || (size_t(z + 1) < r.drawTerrain.size() && r.drawTerrain[size_t(z + 1)]);
}

} // namespace

uint8 cLNDTerrainView3D::TextureWeightAt(int32 index, uint32 texture) const {
    if (mTerrainImpl == nullptr)
        return 0;
    for (const tLNDLandType& slot : mTerrainImpl->Vertex(index).landTypes) {
        if (slot.id == 0)
            return 0;
        if (slot.id == texture)
            return uint8(slot.weight & 0xFF);
    }
    return 0;
}

void cLNDTerrainView3D::DrawTerrainSurface(VX9DrawContext* context, cLNDVertBufExtn* extension) {
    if (extension) {
        extension->SetVertexData(mPoints.data());
        extension->SetIndexBuffer(mAllTriangleIndices.data(), true);
    }
    const bool colours = mTerrainImpl != nullptr && mTerrainImpl->Vertices().size() == mPoints.size();
    if (colours)
        SurfaceCopyColors(mPoints, mTerrainImpl->Vertices(), mVertsX, mDraw.firstTerrainRow, mDraw.endTerrainRow,
                          mDraw.leastColumnStart, mDraw.greatestColumnEnd, 1);
    context->EnableTextureStateFlag(false, 0);
    DrawTextureLessTerrainSurface(context, extension);
    if (colours)
        SurfaceCopyColors(mPoints, mTerrainImpl->Vertices(), mVertsX, mDraw.firstTerrainRow, mDraw.endTerrainRow,
                          mDraw.leastColumnStart, mDraw.greatestColumnEnd, 0);
    context->EnableBlendStateFlag(true);
    context->SetBlendFunc(kGDBlendSrcAlpha, kGDBlendOne);
    context->EnableTextureStateFlag(true, 0);
    context->SetTexEnvMode(kGDTexEnvModulate, 0);
    context->SetTexFiltering(kGDTexLinear, kGDTexLinearMipmapLinear, 0);
    context->SetTexWrapModes(kGDTexRepeat, kGDTexRepeat, 0);
    DrawTexturedTerrainSurface(context, extension);
    context->EnableBlendStateFlag(false);
}

void cLNDTerrainView3D::DrawTextureLessTerrainSurface(VX9DrawContext* context, cLNDVertBufExtn* extension) {
    if (extension) {
        if (!extension->CreateBuffer())
            return;
        for (int32 z = mDraw.firstTerrainRow; z < mDraw.lastTerrainRow; ++z) {
            const int32 start = mDraw.colStart[size_t(z)], end = mDraw.colEnd[size_t(z)];
            if (SurfaceRowVisible(mDraw, z) && end - 1 > start)
                extension->DrawPrimsIndexedUsingVertBuf(z, start, end - 1);
        }
        extension->FlushBuffer();
        return;
    }
    for (int32 z = mDraw.firstTerrainRow; z < mDraw.lastTerrainRow; ++z) {
        const int32 start = mDraw.colStart[size_t(z)], end = mDraw.colEnd[size_t(z)];
        if (!SurfaceRowVisible(mDraw, z) || end - 1 <= start)
            continue;
        context->SetVertexBuffer(kSurfaceFormat, uint32(2 * mVertsX), &mPoints[size_t(z) * size_t(mVertsX)]);
        context->SetIndexBuffer(uint32(6 * mCellsX), RowTriangleIndices(z));
        context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * start, (end - start - 1) * 6);
    }
}

void cLNDTerrainView3D::DrawTexturedTerrainSurface(VX9DrawContext* context, cLNDVertBufExtn* extension) {
    mRowScratch.clear();
    for (int32 z = mDraw.firstTerrainRow; z < mDraw.lastTerrainRow; ++z) {
        if (!SurfaceRowVisible(mDraw, z))
            continue;
        if (IsTextureSpanInfoDirty(z))
            ComputeTextureSpansForRow(z);
        mRowScratch.push_back(z);
    }
    if (!mRowScratch.empty())
        DrawSurfaceRows(context, extension, mRowScratch);
}

void cLNDTerrainView3D::DrawSurfaceRows(VX9DrawContext* context, cLNDVertBufExtn* extension,
                                        const std::vector<int32>& rows) {
    std::set<uint32> drawn;
    std::vector<tLNDRenderTexInfo> list;
    size_t index = 0;
    for (;;) {
        uint32 texture = 0;
        GetNextTextureToDraw(rows, index, drawn, texture, list);
        if (list.empty())
            break;
        drawn.insert(texture);
        if (extension) {
            extension->FlushBuffer();
            extension->CreateBuffer();
        }
        context->SetTexture(TextureForId(texture), 0);
        for (const tLNDRenderTexInfo& entry : list) {
            const int32 z = entry.row;
            if (!extension) {
                context->SetVertexBuffer(kSurfaceFormat, uint32(2 * mVertsX), &mPoints[size_t(z) * size_t(mVertsX)]);
                context->SetIndexBuffer(uint32(6 * mCellsX), RowTriangleIndices(z));
            }
            for (const tLNDSpan& span : entry.spans) {
                for (int32 c = span.start; c <= span.end; ++c) {
                    const int32 i0 = c + z * mVertsX, i1 = i0 + mVertsX;
                    mPoints[size_t(i0)].a = TextureWeightAt(i0, texture);
                    mPoints[size_t(i1)].a = TextureWeightAt(i1, texture);
                }
                if (span.end <= span.start)
                    continue;
                if (extension)
                    extension->DrawPrimsIndexedUsingVertBuf(z, span.start, span.end);
                else
                    context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * span.start, (span.end - span.start) * 6);
            }
        }
    }
    if (extension)
        extension->FlushBuffer();
}

void cLNDTerrainView3D::DrawGrid(VX9DrawContext* context, cLNDVertBufExtn* extension) {
    if (mGridTexture == nullptr || mBindings == nullptr)
        return;
    if (context->renderProperties && context->renderProperties->BoolValue(kRPRenderSnapshot))
        return;
    static const cVX9PackedRenderState kGridState = VX9PackRenderState(
        true, false, true, false, true, 1, true, kGDTestLessEqual, kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha, -1,
        kVX9PackedRenderStateAlphaRefDontCare, kGDTexEnvModulate, -1);
    context->SetRenderState(kGridState);
    context->SetTexture(mBindings->GetBindingSortValue(mGridTexture), 0);
    context->SetTexFiltering(kGDTexLinear, kGDTexLinearMipmapLinear, 0);
    context->SetTexWrapModes(kGDTexRepeat, kGDTexRepeat, 0);
    // Coordinates from the position: back to world space, then one texture repeat per cell. The
    // texture transform takes row vectors (position times matrix), as the model-view read row by row.
    context->ResetModelViewTransform();
    float mv[16];
    context->GetModelViewMatrix(mv);
    const cY3DMatrix4 modelView({mv[0], mv[1], mv[2], mv[3]}, {mv[4], mv[5], mv[6], mv[7]},
                                {mv[8], mv[9], mv[10], mv[11]}, {mv[12], mv[13], mv[14], mv[15]});
    cY3DMatrix4 toWorld;
    if (modelView.Invert(toWorld)) {
        const cY3DMatrix4 perCell{{1.0f / 16.0f, 0, 0, 0}, {0, 0, 1, 0}, {0, 1.0f / 16.0f, 0, 0}, {0, 0, 0, 1}};
        context->SetTexTransform4(toWorld * perCell, 0);
    }
    // Fade the grid out near the water.
    for (int32 z = mDraw.firstTerrainRow; z < mDraw.endTerrainRow; ++z) {
        for (int32 x = mDraw.colStart[size_t(z)]; x < mDraw.colEnd[size_t(z)]; ++x) {
            const size_t i = size_t(x) + size_t(z) * size_t(mVertsX);
            const float h = mPoints[i].y - mWaterPoints[i].y - 2.0f;
            uint8 alpha = 0;
            if (h >= 2.0f) {
                alpha = 255;
            } else if (h >= 0.0f) {
                const int32 n = int32(std::lround(256.0f * h / 2.0f));
                alpha = uint8(n - (n >> 8));
            }
            mPoints[i].a = alpha;
        }
    }
    if (context->driver)
        context->driver->EnableVertexColors(false, true);
    const LNDRect all(0, 0, mVertsX, mVertsZ);
    if (extension)
        DrawTerrainMeshSubsetWithVertBufExtension(context, extension, all, false);
    else
        DrawTerrainMeshSubsetInDrawFrustum(all, context);
    if (context->driver)
        context->driver->EnableVertexColors(true, true);
    context->ClearTexTransform(0);
}

void cLNDTerrainView3D::DrawSideCliffs(VX9DrawContext* context, const tLNDFrustumFootprint& f) {
    const int32 savedOffset = context->GetDepthOffset();
    context->SetDepthOffset(1);
    context->SetTexEnvMode(kGDTexEnvModulate, 0);
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        if (s != mFacingSides[0] && s != mFacingSides[1])
            continue;
        context->SetIndexBuffer(uint32(mSideTriangleIndices[s].size()), mSideTriangleIndices[s].data());
        const int32 count = mSideCount[s];
        const int32 cells = count - 1;
        if (cells <= 0)
            continue;
        // Where the edge lies inside the frustum, along the edge's own direction.
        float lo = 0.0f, hi = 0.0f;
        bool inside = false;
        if (s == 0)
            inside = f.RangeInZBand(mCityDepth - 16.0f, mCityDepth, lo, hi);
        else if (s == 2)
            inside = f.RangeInZBand(0.0f, 16.0f, lo, hi);
        else if (s == 1)
            inside = f.RangeInXBand(mCityWidth - 16.0f, mCityWidth, lo, hi);
        else
            inside = f.RangeInXBand(0.0f, 16.0f, lo, hi);
        if (!inside)
            continue;
        int32 a = int32(std::floor(lo / 16.0f)), b = int32(std::ceil(hi / 16.0f));
        if (s == 1 || s == 2) {
            const int32 na = cells - b, nb = cells - a;
            a = na, b = nb;
        }
        a = std::clamp(a, 0, count - 1);
        b = std::clamp(b, 0, count - 1);
        for (int32 l = 0; l < kLNDEdgeLayerCount; ++l) {
            const std::vector<tLNDBorderPoint>& layer = mBorderPoints[s][l];
            context->SetVertexBuffer(kBorderFormat, uint32(2 * count), layer.data());
            context->SetTexture(TextureForId(kEdgeLayerTextures[l]), 0);
            int32 run = -1;
            int32 i = a;
            for (; i <= b; ++i) {
                const bool thick = layer[size_t(i)].y > layer[size_t(count + i)].y;
                if (thick && run < 0) {
                    run = std::max(i - 1, 0);
                } else if (!thick && run >= 0) {
                    if (i - 1 >= run && i > run)
                        context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * run, (i - run) * 6);
                    run = -1;
                }
            }
            if (run >= 0) {
                const int32 end = std::min(i, count - 1);
                if (end > run)
                    context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * run, (end - run) * 6);
            }
        }
    }
    context->SetDepthOffset(savedOffset);
}

// ---- Geometry for the overlays ----

void cLNDTerrainView3D::DrawMeshSubset(const LNDRect& rect, VX9DrawContext* context, const tLNDCullingRecord& r) {
    const int32 z0 = std::max({rect.z0, 0, r.firstTerrainRow});
    const int32 z1 = std::min({rect.z1, mVertsZ, r.endTerrainRow}) - 1;
    for (int32 z = z0; z < z1; ++z) {
        if (!SurfaceRowVisible(r, z))
            continue;
        const int32 cs = std::max({rect.x0, 0, r.colStart[size_t(z)]});
        const int32 ce = std::min({rect.x1, mVertsX, r.colEnd[size_t(z)]});
        if (cs >= ce)
            continue;
        if (ce - cs - 1 > 0) {
            context->SetVertexBuffer(kSurfaceFormat, uint32(2 * mVertsX), &mPoints[size_t(z) * size_t(mVertsX)]);
            context->SetIndexBuffer(uint32(6 * mCellsX), RowTriangleIndices(z));
            context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * cs, (ce - cs - 1) * 6);
        }
        // The levelled cells among cs .. ce - 2.
        const uint16* counters = &mLevelCellCounters[size_t(z) * size_t(mCellsX + 1)];
        const int32 first = counters[cs], last = counters[std::min(ce - 1, mCellsX)];
        if (last > first)
            context->DrawPrims(kGDPrimQuads, kSurfaceFormat, uint32(4 * (last - first)),
                               &mLevelCellQuads[size_t(z)][size_t(first)]);
    }
}

void cLNDTerrainView3D::DrawTerrainMeshSubsetInDrawFrustum(const LNDRect& rect, VX9DrawContext* context) {
    DrawMeshSubset(rect, context, mDraw);
}

void cLNDTerrainView3D::DrawTerrainMeshSubsetInViewFrustum(const LNDRect& rect, VX9DrawContext* context) {
    DrawMeshSubset(rect, context, mView);
}

void cLNDTerrainView3D::DrawTerrainMeshSubsetWithVertBufExtension(VX9DrawContext* context, cLNDVertBufExtn* extension,
                                                                  const LNDRect& rect, bool viewFrustum) {
    const tLNDCullingRecord& r = viewFrustum ? mView : mDraw;
    if (extension == nullptr) {
        DrawMeshSubset(rect, context, r);
        return;
    }
    extension->SetVertexData(mPoints.data());
    extension->SetIndexBuffer(mAllTriangleIndices.data(), true);
    if (!extension->CreateBuffer())
        return;
    const int32 z0 = std::max({rect.z0, 0, r.firstTerrainRow});
    const int32 z1 = std::min({rect.z1, mVertsZ, r.endTerrainRow}) - 1;
    bool levelled = false;
    for (int32 z = z0; z < z1; ++z) {
        if (!SurfaceRowVisible(r, z))
            continue;
        const int32 cs = std::max({rect.x0, 0, r.colStart[size_t(z)]});
        const int32 ce = std::min({rect.x1, mVertsX, r.colEnd[size_t(z)]});
        if (ce - 1 > cs)
            extension->DrawPrimsIndexedUsingVertBuf(z, cs, ce - 1);
        levelled = levelled || !mLevelCellQuads[size_t(z)].empty();
    }
    extension->FlushBuffer();
    // Levelled cells are few: they go through the draw context as quads.
    if (levelled) {
        for (int32 z = z0; z < z1; ++z) {
            if (!SurfaceRowVisible(r, z) || mLevelCellQuads[size_t(z)].empty())
                continue;
            const int32 cs = std::max({rect.x0, 0, r.colStart[size_t(z)]});
            const int32 ce = std::min({rect.x1, mVertsX, r.colEnd[size_t(z)]});
            if (cs >= ce)
                continue;
            const uint16* counters = &mLevelCellCounters[size_t(z) * size_t(mCellsX + 1)];
            const int32 first = counters[cs], last = counters[std::min(ce - 1, mCellsX)];
            if (last > first)
                context->DrawPrims(kGDPrimQuads, kSurfaceFormat, uint32(4 * (last - first)),
                                   &mLevelCellQuads[size_t(z)][size_t(first)]);
        }
    }
}

void cLNDTerrainView3D::DrawMixedMeshSubset(const LNDRect& rect, VX9DrawContext* context, const tLNDCullingRecord& r) {
    const int32 z0 = std::max({rect.z0, 0, r.firstRow});
    const int32 z1 = std::min({rect.z1, mVertsZ, r.endRow}) - 1;
    static constexpr uint16 kQuad[6] = {0, 2, 3, 0, 3, 1};
    static constexpr uint16 kFlippedQuad[6] = {0, 2, 1, 1, 2, 3};
    for (int32 z = z0; z < z1; ++z) {
        const bool visible = r.drawTerrain[size_t(z)] || r.drawWater[size_t(z)] || r.drawTerrain[size_t(z + 1)] ||
                             r.drawWater[size_t(z + 1)];
        if (!visible)
            continue;
        const int32 xs = std::max({rect.x0, r.colStart[size_t(z)], 0});
        const int32 xe = std::min({rect.x1, r.colEnd[size_t(z)], mCellsX});
        for (int32 x = xs; x < xe; ++x) {
            tLNDSurfaceItem quad[4];
            const size_t base = size_t(x) + size_t(z) * size_t(mVertsX);
            const size_t offsets[4] = {0, 1, size_t(mVertsX), size_t(mVertsX) + 1};
            for (int32 k = 0; k < 4; ++k) {
                quad[k] = mPoints[base + offsets[k]];
                quad[k].y = std::max(mPoints[base + offsets[k]].y, mWaterPoints[base + offsets[k]].y);
            }
            const bool flipped = mTerrain && mTerrain->IsTriangulationFlipped(uint32(x), uint32(z));
            context->SetVertexBuffer(kSurfaceFormat, 4, quad);
            context->SetIndexBuffer(6, flipped ? kFlippedQuad : kQuad);
            context->DrawPrimsIndexed(kGDPrimTriangleList, 0, 6);
        }
    }
}

void cLNDTerrainView3D::DrawMixedMeshSubsetInDrawFrustum(const LNDRect& rect, VX9DrawContext* context) {
    DrawMixedMeshSubset(rect, context, mDraw);
}

void cLNDTerrainView3D::DrawMixedMeshSubsetInViewFrustum(const LNDRect& rect, VX9DrawContext* context) {
    DrawMixedMeshSubset(rect, context, mView);
}

// ---- Single cells ----

void cLNDTerrainView3D::DrawTerrainQuad(VX9DrawContext* context, uint32 ux, uint32 uz) {
    const int32 x = int32(ux), z = int32(uz);
    if (z < mDraw.firstTerrainRow || z >= mDraw.endTerrainRow || z >= mCellsZ || x < mDraw.colStart[size_t(z)] ||
        x >= mDraw.colEnd[size_t(z)] || x >= mCellsX || !SurfaceRowVisible(mDraw, z))
        return;
    const bool flipped = mTerrain && mTerrain->IsTriangulationFlipped(ux, uz);
    context->SetVertexBuffer(kSurfaceFormat, uint32(2 * mVertsX), &mPoints[size_t(z) * size_t(mVertsX)]);
    context->SetIndexBuffer(uint32(6 * mCellsX), flipped ? mFlippedTriangleIndices.data() : mTriangleIndices.data());
    context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * x, 6);
}

void cLNDTerrainView3D::DrawTexturedTerrainQuad(VX9DrawContext* context, uint32 ux, uint32 uz, const float uv[4][2],
                                                float alpha, bool force) {
    const int32 x = int32(ux), z = int32(uz);
    if (x < 0 || z < 0 || x >= mCellsX || z >= mCellsZ)
        return;
    const bool visible = z >= mDraw.firstTerrainRow && z < mDraw.endTerrainRow && x >= mDraw.colStart[size_t(z)] &&
                         x < mDraw.colEnd[size_t(z)] && SurfaceRowVisible(mDraw, z);
    if (!force && !visible)
        return;
    static constexpr uint16 kQuad[6] = {0, 2, 3, 0, 3, 1};
    static constexpr uint16 kFlippedQuad[6] = {0, 2, 1, 1, 2, 3};
    const int32 n = int32(std::lround(256.0f * std::clamp(alpha, 0.0f, 1.0f)));
    const uint8 a = uint8(n - (n >> 8));
    tLNDSurfaceItem quad[4];
    const size_t base = size_t(x) + size_t(z) * size_t(mVertsX);
    const size_t offsets[4] = {0, 1, size_t(mVertsX), size_t(mVertsX) + 1};
    for (int32 k = 0; k < 4; ++k) {
        quad[k] = mPoints[base + offsets[k]];
        quad[k].u = uv[k][0];
        quad[k].v = uv[k][1];
        quad[k].a = a;
    }
    const bool flipped = mTerrain && mTerrain->IsTriangulationFlipped(ux, uz);
    context->SetVertexBuffer(kSurfaceFormat, 4, quad);
    context->SetIndexBuffer(6, flipped ? kFlippedQuad : kQuad);
    context->DrawPrimsIndexed(kGDPrimTriangleList, 0, 6);
}

void cLNDTerrainView3D::DrawTexturedTerrainQuad(VX9DrawContext* context, uint32 x, uint32 z, cY3DVector2* uv,
                                                float alpha, bool force) {
    if (uv == nullptr)
        return;
    const float corners[4][2] = {
        {uv[0].x, uv[0].y}, {uv[1].x, uv[1].y}, {uv[2].x, uv[2].y}, {uv[3].x, uv[3].y}};
    DrawTexturedTerrainQuad(context, x, z, corners, alpha, force);
}
