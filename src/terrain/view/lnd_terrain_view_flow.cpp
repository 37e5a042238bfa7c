// The terrain view's frame: what the renderer's passes ask of it (the ground in the pre-static pass,
// the water in the post-static pass), the frame description it hands its parts, and the pick.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "gdriver/interfaces/kw_gdriver.h"
#include "ground/auto_ref_count.h"
#include "model3d/math/y3d_ray_triangle.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/view/vx9_view_utilities.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/lnd_vert_buf_extn.h"

namespace {

// Entry distance of a ray into a box; false when it misses.
bool FlowRayHitsBox(const float o[3], const float d[3], const float lo[3], const float hi[3], float& entry) {
    float t0 = 0.0f, t1 = FLT_MAX;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i])
                return false;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    entry = t0;
    return true;
}

// The smallest determinant the ground pick takes for a ray that is not parallel to a cell's triangle.
constexpr float kGroundPickMinDeterminant = 1e-9f;

} // namespace

void cLNDTerrainView3D::SetFootprints(const tLNDFrustumFootprint& draw, const tLNDFrustumFootprint& view) {
    mFixedDraw = draw;
    mFixedView = view;
    mFixedFootprints = true;
}

void cLNDTerrainView3D::FillFrame(VX9DrawContext* context, cLNDVertBufExtn* extension) {
    tLNDViewFrame& f = mFrame;
    f.view = this;
    f.terrain = mTerrainImpl;
    f.context = context;
    f.driver = context ? context->driver : nullptr;
    f.extension = extension;
    if (context) {
        f.pass = context->pass;
        f.zoom = context->zoom;
        f.rotation = context->rotation;
    }
    f.cellsX = mCellsX;
    f.cellsZ = mCellsZ;
    f.vertsX = mVertsX;
    f.vertsZ = mVertsZ;
    f.cityWidth = mCityWidth;
    f.cityDepth = mCityDepth;
    f.nightAmount = mNightAmount;
    f.waterGlare = mWaterGlare;
    f.facingSides[0] = mFacingSides[0];
    f.facingSides[1] = mFacingSides[1];
    f.points = mPoints.data();
    f.waterPoints = mWaterPoints.data();
    f.allTriangleIndices = mAllTriangleIndices.data();
    f.rowTriangleIndices = mTriangleIndices.data();
    f.flippedRowTriangleIndices = mFlippedTriangleIndices.data();
    static constexpr uint16 kQuad[6] = {0, 2, 3, 0, 3, 1};
    static constexpr uint16 kFlippedQuad[6] = {0, 2, 1, 1, 2, 3};
    f.quadIndices = kQuad;
    f.flippedQuadIndices = kFlippedQuad;
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        f.sideCount[s] = mSideCount[s];
        for (int32 l = 0; l < kLNDEdgeLayerCount; ++l)
            f.borderPoints[s][l] = mBorderPoints[s][l].data();
        f.waterBoxPoints[s] = mWaterBoxPoints[s].data();
    }
    f.drawRecord = &mDraw;
    f.viewRecord = &mView;
}

bool cLNDTerrainView3D::FootprintsFor(VX9DrawContext* context, tLNDFrustumFootprint& draw, tLNDFrustumFootprint& view,
                                      int32& edgeA, int32& edgeB) const {
    VX9ViewUtilities::GetVisibleEdgesForRotation(context->rotation & 3, edgeA, edgeB);
    if (mFixedFootprints) {
        draw = mFixedDraw;
        view = mFixedView;
        return true;
    }
    auto* utilities = dynamic_cast<VX9ViewUtilities*>(context->viewUtilities);
    if (utilities == nullptr || !utilities->IsReady())
        return false;
    // Everything the frustum sees of the ground lies between the lowest and the highest vertex.
    float lowest = 0.0f, highest = 0.0f;
    for (const tLNDSurfaceItem& p : mPoints)
        lowest = std::min(lowest, p.y), highest = std::max(highest, p.y);
    for (const tLNDSurfaceItem& p : mWaterPoints)
        highest = std::max(highest, p.y);
    draw = FootprintOf(utilities->DrawFrustum(), lowest, highest);
    view = FootprintOf(utilities->ViewFrustum(), lowest, highest);
    return true;
}

void cLNDTerrainView3D::ApplyViewRenderState(VX9DrawContext* context) {
    static const cVX9PackedRenderState kViewState =
        VX9PackRenderState(true, true, true, false, false, 1, true, kGDTestLessEqual, kGDBlendOne, kGDBlendOne,
                           kGDTestNever, 0.0f, -1, -1);
    context->SetRenderState(kViewState);
}

bool cLNDTerrainView3D::Update(VX9DrawContext* context) {
    if (context == nullptr || !mInitialized || mPoints.empty() || mCellsX == 0 || mCellsZ == 0)
        return true;
    if (context->renderProperties && !context->renderProperties->BoolValue(kRPRenderTerrain))
        return true;
    cLNDVertBufExtn* extension = nullptr;
    const bool buffers = mUseVertexBuffers && (context->renderProperties == nullptr ||
                                               context->renderProperties->BoolValue(kRPUseVertexBuffers));
    if (buffers)
        extension = mExtension.GetVertexBufferExtension(context->driver, mCellsX, mCellsZ);
    const int32 savedOffset = context->GetDepthOffset();
    context->SetDepthOffset(-3);
    ApplyViewRenderState(context);
    context->ResetModelViewTransform();
    FillFrame(context, extension);
    if (context->pass == 0)
        DrawTerrainLayers(context, extension);
    else
        DrawWaterLayers(context);
    if (extension)
        mExtension.ReleaseVertexBufferExtension();
    context->SetDepthOffset(savedOffset);
    mFrame.extension = nullptr;
    if (context->pass == 0 && mTerrain && mTerrain->GetPlumbingInfoDisplayState()) {
        cJNAutoRefCount<cILNDTerrainViewPart> part;
        cIKWUnknown* made = mParts[kLNDPartPlumbing];
        if (made && made->QueryInterface(kILNDTerrainViewPartIID, part.AsPPVoidParam()) && part)
            part->Draw(mFrame);
    }
    mFrame.context = nullptr;
    mFrame.driver = nullptr;
    return true;
}

void cLNDTerrainView3D::DrawTerrainLayers(VX9DrawContext* context, cLNDVertBufExtn* extension) {
    tLNDFrustumFootprint draw, view;
    int32 edgeA = 0, edgeB = 1;
    if (!FootprintsFor(context, draw, view, edgeA, edgeB))
        return;
    ComputeDrawFrustumOptimizationInfo(draw, edgeA, edgeB);
    ComputeViewFrustumOptimizationInfo(view);
    mFrame.facingSides[0] = mFacingSides[0];
    mFrame.facingSides[1] = mFacingSides[1];
    if (mTerrain && mTerrain->TerrainType() != mCurTerrainType)
        ChangeTerrainType(mTerrain->TerrainType());
    if (context->zoom != mCurZoom) {
        mCurZoom = std::clamp(context->zoom, 0, kZoomCount - 1);
        SetUpTexturesForZoom(mCurZoom);
        SetLightingUpdateRectForCity();
        SetWaterColorUpdateRect(nullptr);
        AssignTerrainAndWaterTextureCoordinates(context->zoom, context->rotation);
    }
    if (context->rotation != mCurRotation) {
        mCurRotation = context->rotation;
        SetLightingUpdateRectForCity();
        SetWaterColorUpdateRect(nullptr);
        AssignTerrainAndWaterTextureCoordinates(context->zoom, context->rotation);
    }
    if (!mLightingValid)
        DoLighting();
    if (mDisplayTerrainSurface)
        DrawTerrainSurface(context, extension);
    DrawSideCliffs(context, draw);
    if (mDisplayGrid) {
        DrawGrid(context, extension);
        ApplyViewRenderState(context);
    }
}

void cLNDTerrainView3D::DrawWaterLayers(VX9DrawContext* context) {
    (void)context;
    if (mTerrain == nullptr || mTerrain->GetPlumbingInfoDisplayState() || !mTerrain->GetWaterSurfaceDisplayState() ||
        !mDisplayWaterSurface)
        return;
    cJNAutoRefCount<cILNDTerrainViewPart> part;
    cIKWUnknown* made = mParts[kLNDPartWaterSurface];
    if (made && made->QueryInterface(kILNDTerrainViewPartIID, part.AsPPVoidParam()) && part)
        part->Draw(mFrame);
}

// ---- Picking ----

bool cLNDTerrainView3D::Pick(const cY3DVector3& origin, const cY3DVector3& direction, VX9DrawContext*, float* point) {
    float distance = 0.0f;
    if (!PickTerrain(origin, direction, &distance, false))
        return false;
    if (point) {
        point[0] = origin.x + direction.x * distance;
        point[1] = origin.y + direction.y * distance;
        point[2] = origin.z + direction.z * distance;
    }
    return true;
}

bool cLNDTerrainView3D::PickTerrain(const cY3DVector3& origin, const cY3DVector3& direction, float* distance,
                                    bool includeWater) {
    if (mTerrain == nullptr || mCellsX == 0 || mCellsZ == 0)
        return false;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {0.0f, -32768.0f, 0.0f}, hi[3] = {mCityWidth, 32768.0f, mCityDepth};
    float entry = 0.0f;
    if (!FlowRayHitsBox(o, d, lo, hi, entry))
        return false;
    const float px = o[0] + d[0] * entry, pz = o[2] + d[2] * entry;
    // A ray that is not made of numbers (or enters at infinity) has no cell to start from.
    if (!std::isfinite(px) || !std::isfinite(pz) || !std::isfinite(d[0]) || !std::isfinite(d[2]))
        return false;
    auto corner = [&](int32 vx, int32 vz) {
        float h = mTerrain->GetAltitudeAtVertex(vx, vz);
        if (includeWater)
            h += std::max(mTerrain->GetWaterDepthAtVertex(vx, vz), 0.0f);
        return cY3DVector3(16.0f * float(vx), h, 16.0f * float(vz));
    };
    // The nearer of the cell's two triangles the ray meets: a ray over a ridge meets the far side
    // of the cell too, and the pick is the ground in front.
    auto testCell = [&](int32 cx, int32 cz, float& t) {
        if (cx < 0 || cz < 0 || cx + 1 >= mVertsX || cz + 1 >= mVertsZ)
            return false;
        const cY3DVector3 A = corner(cx, cz), C = corner(cx, cz + 1), D = corner(cx + 1, cz + 1), B = corner(cx + 1, cz);
        const bool flipped = mTerrainImpl ? (mTerrainImpl->Vertex(cx + cz * mVertsX).flags &
                                             (kVertexFlagInternalFlip | kVertexFlagExternalFlip)) != 0
                                          : mTerrain->IsTriangulationFlipped(uint32(cx), uint32(cz));
        float first = 0.0f, second = 0.0f;
        const bool a = flipped ? Y3DRayHitsTriangle(origin, direction, A, C, B, kGroundPickMinDeterminant, first)
                               : Y3DRayHitsTriangle(origin, direction, A, C, D, kGroundPickMinDeterminant, first);
        const bool b = flipped ? Y3DRayHitsTriangle(origin, direction, B, C, D, kGroundPickMinDeterminant, second)
                               : Y3DRayHitsTriangle(origin, direction, A, D, B, kGroundPickMinDeterminant, second);
        if (!a && !b)
            return false;
        t = a && b ? std::min(first, second) : a ? first : second;
        return true;
    };
    // Every cell the ray's track over the ground crosses, in the order the ray crosses them, from
    // the cell where it enters the city: the first cell that holds ground the ray meets holds the
    // nearest. (Starting from a point moved into the city, or looking only at a band beside a walk
    // along one axis, would pass over the cell under a ray straight down, or in front of a cliff.)
    int32 cx = int32(std::clamp(std::floor(px / 16.0f), 0.0f, float(mCellsX - 1)));
    int32 cz = int32(std::clamp(std::floor(pz / 16.0f), 0.0f, float(mCellsZ - 1)));
    const auto axis = [](float o, float d, int32 cell, int32& step, float& next, float& delta) {
        if (std::fabs(d) < 1e-12f) {
            step = 0;
            next = delta = FLT_MAX;
            return;
        }
        step = d > 0.0f ? 1 : -1;
        next = (16.0f * float(cell + (d > 0.0f ? 1 : 0)) - o) / d;
        delta = 16.0f / std::fabs(d);
    };
    int32 stepX = 0, stepZ = 0;
    float nextX = 0.0f, nextZ = 0.0f, deltaX = 0.0f, deltaZ = 0.0f;
    axis(o[0], d[0], cx, stepX, nextX, deltaX);
    axis(o[2], d[2], cz, stepZ, nextZ, deltaZ);
    for (int32 cells = 0; cells <= mCellsX + mCellsZ; ++cells) {
        float t = 0.0f;
        if (testCell(cx, cz, t)) {
            if (distance)
                *distance = t;
            if (mAutoCellCursor)
                MarkSelected({{cx, cz}}, 2, true);
            return true;
        }
        if (stepX == 0 && stepZ == 0)
            return false;
        if (nextX < nextZ) {
            cx += stepX;
            nextX += deltaX;
        } else {
            cz += stepZ;
            nextZ += deltaZ;
        }
        if (cx < 0 || cz < 0 || cx >= mCellsX || cz >= mCellsZ)
            return false;
    }
    return false;
}
