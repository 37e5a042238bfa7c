// Spatial questions the renderer answers: container coordinates of world points and boxes, the
// visible part of the grid, where a ray meets the terrain (following the city border when it
// leaves the city), which model lies under a screen point, and the visible-terrain metrics.
#include "render/renderer/vx9_3d_render.h"

#include <algorithm>
#include <cmath>

#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/math/y3d_ray_triangle.h"
#include "model3d/mesh/y3d_mesh.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/mesh/y3d_triangle_iterator.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/vx9_occupant_interface.h"
#include "render/camera/vx9_camera_control.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr float kK1 = 0.35355341f;
constexpr float kK2 = 0.14644660f;
constexpr int32 kPickQuadrants = 6;

// The smallest determinant the model pick takes for a ray that is not parallel to the triangle.
constexpr float kPickMinDeterminant = 1e-12f;

// Where the pick ray meets a triangle, or false.
bool RayHitsTriangle(const cY3DVector3& o, const cY3DVector3& d, const cY3DVector3& a, const cY3DVector3& b,
                     const cY3DVector3& c, cY3DVector3& hit) {
    float s = 0.0f;
    if (!Y3DRayHitsTriangle(o, d, a, b, c, kPickMinDeterminant, s))
        return false;
    hit = o + d * s;
    return true;
}

} // namespace

void cVX93DRender::WorldToContainerPoint2D(float* p, int32 rotation) const {
    const int32 r = rotation >= 0 && rotation <= 3 ? rotation : 0;
    float q[3] = {p[0], p[1], p[2]};
    mViewUtilities->ProjectPointToFixedViewCoordinates(q);
    p[0] = q[0] + mContainerOffsetX[r];
    p[1] = mContainerOffsetY[r] - q[1];
}

void cVX93DRender::WorldToContainerRect(const float* mn, const float* mx, VX9Rect<float>& rect,
                                        int32 rotation) const {
    const float dx = mx[0] - mn[0], dz = mx[2] - mn[2];
    float a[3], b[3];
    switch (rotation) {
    case 1:
        a[0] = mx[0] - kK2 * dx, a[1] = mx[1], a[2] = mn[2] - kK1 * dx;
        b[0] = mn[0] + kK2 * dx, b[1] = mn[1], b[2] = mx[2] + kK1 * dx;
        break;
    case 2:
        a[0] = mx[0] + kK1 * dz, a[1] = mx[1], a[2] = mx[2] - kK2 * dz;
        b[0] = mn[0] - kK1 * dz, b[1] = mn[1], b[2] = mn[2] + kK2 * dz;
        break;
    case 3:
        a[0] = mn[0] + kK2 * dx, a[1] = mx[1], a[2] = mx[2] + kK1 * dx;
        b[0] = mx[0] - kK2 * dx, b[1] = mn[1], b[2] = mn[2] - kK1 * dx;
        break;
    default:
        rotation = 0;
        a[0] = mn[0] - kK1 * dz, a[1] = mx[1], a[2] = mn[2] + kK2 * dz;
        b[0] = mx[0] + kK1 * dz, b[1] = mn[1], b[2] = mx[2] - kK2 * dz;
        break;
    }
    WorldToContainerPoint2D(a, rotation);
    WorldToContainerPoint2D(b, rotation);
    const float E = mContainerExtent;
    rect = {a[0] - 2.0f, a[1] - 2.0f, b[0] + 2.0f, b[1] + 2.0f};
    rect.left = std::max(rect.left, 0.5f);
    rect.top = std::max(rect.top, 0.5f);
    rect.right = std::min(rect.right, E - 0.5f);
    rect.bottom = std::min(rect.bottom, E - 0.5f);
    if (rect.left >= rect.right)
        rect.left = rect.right - 0.1f;
    if (rect.top >= rect.bottom)
        rect.top = rect.bottom - 0.1f;
    if (rect.right - rect.left > E / 2)
        rect.right = rect.left + 1.0f;
    if (rect.bottom - rect.top > E / 2)
        rect.bottom = rect.top + 1.0f;
}

void cVX93DRender::GetModelContainerRect(cIY3DModelInstance* model, VX9Rect<float>& rect,
                                         int32 rotation) const {
    cY3DBoundingBox box;
    model->GetWorldBounds(box);
    WorldToContainerRect(&box.min.x, &box.max.x, rect, rotation);
}

void cVX93DRender::GetViewFrustumContainerRect(VX9Rect<float>& rect) const {
    float a[3] = {0.0f, 0.0f, 0.0f};
    float b[3] = {float(mViewUtilities->ViewportWidth()), float(mViewUtilities->ViewportHeight()), 0.0f};
    const int32 r = mDrawContext->rotation;
    for (float* p : {a, b}) {
        mViewUtilities->ProjectPointFromViewportCoordinatesToFixedViewCoordinates(p);
        p[0] += mContainerOffsetX[r >= 0 && r <= 3 ? r : 0];
        p[1] = mContainerOffsetY[r >= 0 && r <= 3 ? r : 0] - p[1];
    }
    rect = {a[0], a[1], b[0], b[1]};
}

void cVX93DRender::GetDrawFrustumContainerRect(VX9Rect<float>& rect) const {
    int32 d[4];
    mViewUtilities->GetDrawRect(d);
    float a[3] = {float(d[0]), float(d[1]), 0.0f};
    float b[3] = {float(d[2]), float(d[3]), 0.0f};
    const int32 r = mDrawContext->rotation >= 0 && mDrawContext->rotation <= 3 ? mDrawContext->rotation : 0;
    for (float* p : {a, b}) {
        mViewUtilities->ProjectPointFromViewportCoordinatesToFixedViewCoordinates(p);
        p[0] += mContainerOffsetX[r];
        p[1] = mContainerOffsetY[r] - p[1];
    }
    rect = {a[0], a[1], b[0], b[1]};
}

void cVX93DRender::GetVisibleContainerRect(VX9Rect<float>& rect, int32 type) {
    if (type == 0)
        type = kFrustumDraw;
    VX9Rect<float>& cached = type == kFrustumDraw ? mDrawRect : mViewRect;
    bool& valid = type == kFrustumDraw ? mDrawRectValid : mViewRectValid;
    if (!valid) {
        if (type == kFrustumDraw)
            GetDrawFrustumContainerRect(cached);
        else
            GetViewFrustumContainerRect(cached);
        // Each edge is held inside the container, not only the far ones: at the near zooms the
        // city's nearest corner projects past the container's end, and the models there are filed
        // in its last row and column, which a view lying wholly past the end must still visit.
        const float last = mContainerExtent - 1.0f;
        cached.left = std::clamp(cached.left, 0.0f, last);
        cached.top = std::clamp(cached.top, 0.0f, last);
        cached.right = std::clamp(cached.right, 0.0f, last);
        cached.bottom = std::clamp(cached.bottom, 0.0f, last);
        valid = true;
    }
    rect = cached;
}

void cVX93DRender::GetViewportRayContainerRect(int32 x, int32 y, VX9Rect<float>& rect) const {
    float p[3] = {float(x), float(y), 0.0f};
    mViewUtilities->UnProjectPointFromViewportCoordinatesToWorldCoordinates(p);
    WorldToContainerPoint2D(p, mDrawContext->rotation);
    const float E = mContainerExtent;
    rect.left = std::clamp(p[0], 0.0f, E - 2.0f);
    rect.right = std::max(p[0] + 2.0f, rect.left + 1.0f);
    rect.top = std::clamp(p[1], 0.0f, E - 2.0f);
    rect.bottom = std::max(p[1] + 2.0f, rect.top + 1.0f);
}

bool cVX93DRender::PickTerrain(const float* origin, const float* direction, float* point, bool groundFallback,
                               bool) {
    // Without the terrain's view there is nothing to pick: not even the ground plane.
    if (mTerrainView == nullptr)
        return false;
    const cY3DVector3 o(origin[0], origin[1], origin[2]), d(direction[0], direction[1], direction[2]);
    // A ray that grazes a cliff may slip past it: try again from a little higher.
    bool hit = mTerrainView->Pick(o, d, mDrawContext, point) ||
               mTerrainView->Pick(o + cY3DVector3(0.0f, 4.0f, 0.0f), d, mDrawContext, point);
    if (!hit && groundFallback)
        hit = VX9ViewUtilities::RayIntersectsGroundPlane(origin, direction, point);
    return hit;
}

bool cVX93DRender::PickTerrain(int32 x, int32 y, float* point, bool groundFallback, bool terrainFlag) {
    if (mCamera == nullptr)
        return false;
    float o[3], d[3];
    if (!mViewUtilities->ViewportPositionToRay(x, y, o, d))
        return false;
    return PickTerrain(o, d, point, groundFallback, terrainFlag);
}

bool cVX93DRender::PickTerrainAlways(const float* origin, const float* direction, float* point,
                                     bool terrainFlag) {
    if (mTerrain == nullptr)
        return false;
    if (PickTerrain(origin, direction, point, false, terrainFlag))
        return true;
    if (direction[1] > -0.00001f)
        return false;
    // From below the ground plane a descending ray meets it only behind its origin: the path to it
    // would run backwards, and the point found there be moved back onto the ray behind the eye.
    if (origin[1] < 0.0f)
        return false;
    // The ray from its origin down to the ground, clipped against the city's four sides: inside the
    // city it follows the ray, outside it slides along the border.
    const float t0 = origin[1] / direction[1];
    std::vector<cY3DVector3> path = {
        cY3DVector3(origin[0], origin[1], origin[2]),
        cY3DVector3(origin[0] - direction[0] * t0, 0.0f, origin[2] - direction[2] * t0)};
    const float maxX = 16.0f * float(mTerrain->CellCountX()) - 0.01f;
    const float maxZ = 16.0f * float(mTerrain->CellCountZ()) - 0.01f;
    struct cHalfSpace {
        int axis;
        float bound;
        bool keepAbove;
    };
    const cHalfSpace sides[4] = {{0, 0.01f, true}, {2, 0.01f, true}, {0, maxX, false}, {2, maxZ, false}};
    for (const cHalfSpace& side : sides) {
        auto coord = [&](const cY3DVector3& p) { return side.axis == 0 ? p.x : p.z; };
        auto inside = [&](const cY3DVector3& p) {
            return side.keepAbove ? coord(p) >= side.bound : coord(p) <= side.bound;
        };
        auto onto = [&](cY3DVector3 p) {
            (side.axis == 0 ? p.x : p.z) = side.bound;
            return p;
        };
        std::vector<cY3DVector3> out;
        for (size_t i = 0; i < path.size(); ++i) {
            const cY3DVector3& p = path[i];
            out.push_back(inside(p) ? p : onto(p));
            if (i + 1 < path.size()) {
                const cY3DVector3& q = path[i + 1];
                if (inside(p) != inside(q)) {
                    const float t = (side.bound - coord(p)) / (coord(q) - coord(p));
                    out.push_back(p + (q - p) * t);
                }
            }
        }
        path.swap(out);
    }
    bool hit = false;
    for (size_t i = 0; i + 1 < path.size() && !hit; ++i) {
        const cY3DVector3 start = path[i], end = path[i + 1];
        const cY3DVector3 d = end - start;
        const float s[3] = {start.x, start.y, start.z}, dd[3] = {d.x, d.y, d.z};
        float p[3];
        const bool last = i + 2 == path.size();
        if (!last && PickTerrain(s, dd, p, false, terrainFlag)) {
            if (dot(cY3DVector3(p[0], p[1], p[2]) - end, d) <= 0.0f) {
                std::copy(p, p + 3, point);
                hit = true;
            }
        } else if (last && PickTerrain(s, dd, p, true, terrainFlag)) {
            std::copy(p, p + 3, point);
            hit = true;
        }
    }
    if (hit && direction[1] != 0.0f) {
        const float t = (point[1] - origin[1]) / direction[1];
        point[0] = origin[0] + t * direction[0];
        point[2] = origin[2] + t * direction[2];
    }
    return hit;
}

bool cVX93DRender::PickTerrainAlways(int32 x, int32 y, float* point, bool terrainFlag) {
    float o[3], d[3];
    if (mCamera == nullptr || !mViewUtilities->ViewportPositionToRay(x, y, o, d))
        return false;
    return PickTerrainAlways(o, d, point, terrainFlag);
}

bool cVX93DRender::Pick(int32 x, int32 y, cIVX9OccupantFilter* filter, cIY3DModelInstance*& model) {
    model = nullptr;
    if (mCamera == nullptr)
        return false;
    cY3DVector3 o, d;
    mCamera->GetEyeRay(cY3DVector2(float(x), float(y)), o, d);
    const float origin[3] = {o.x, o.y, o.z}, direction[3] = {d.x, d.y, d.z};
    return Pick(x, y, origin, direction, filter, model);
}

bool cVX93DRender::Pick(int32 x, int32 y, const float* origin, const float* direction,
                        cIVX9OccupantFilter* filter, cIY3DModelInstance*& model) {
    model = nullptr;
    if (mQuadGrid == nullptr)
        return false;
    cVX9PickContext context;
    context.origin = {origin[0], origin[1], origin[2]};
    context.direction = {direction[0], direction[1], direction[2]};
    context.x = x;
    context.y = y;
    context.viewUtilities = mViewUtilities;
    context.filter = filter;
    VX9Rect<float> rect;
    GetViewportRayContainerRect(x, y, rect);
    VX9QuadGridQuadrant* quadrants[kPickQuadrants];
    int32 count = kPickQuadrants;
    mQuadGrid->GetQuadrantsOfScreenRect(rect, quadrants, count);
    // The filter and the models' own picks are outside code: they may remove models (letting go of
    // their elements) or pick again. The candidates are listed apart, each held until its turn has
    // passed, in the highlight array's storage unless a pass is drawing the highlights it lists (a
    // model's draw may pick).
    std::vector<VX93DGridElement*> candidates;
    const bool borrowStorage = !mDrawingModels;
    if (borrowStorage) {
        candidates.swap(mHighlighted);
        candidates.clear();
    }
    for (int32 i = 0; i < count; ++i)
        for (VX9GridElement* e : quadrants[i]->elements)
            if ((e->flags & kVX9ElementPickMark) == 0) {
                e->flags |= kVX9ElementPickMark;
                e->AddRef();
                candidates.push_back(static_cast<VX93DGridElement*>(e));
            }
    // The marks only keep an element from being listed twice; cleared now, a pick from inside the
    // filter sees every element too.
    for (VX93DGridElement* element : candidates)
        element->flags = static_cast<uint16>(element->flags & ~kVX9ElementPickMark);
    if (mTerrainView != nullptr) {
        float hit[3];
        if (mTerrainView->Pick(context.origin, context.direction, mDrawContext, hit)) {
            const cY3DVector3 h(hit[0], hit[1], hit[2]);
            context.nearest = std::sqrt(dot(h - context.origin, h - context.origin));
        } else {
            const cY3DVector3 raised = context.origin + cY3DVector3(0.0f, 4.0f, 0.0f);
            if (mTerrainView->Pick(raised, context.direction, mDrawContext, hit)) {
                const cY3DVector3 h(hit[0], hit[1], hit[2]);
                context.nearest = std::sqrt(dot(h - raised, h - raised));
            }
        }
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        VX93DGridElement* element = candidates[i];
        cJNAutoRefCount<cIY3DModelInstance> candidate(element->model);
        bool passes = candidate != nullptr && filter == nullptr;
        if (candidate != nullptr && filter != nullptr && candidate->GetOwner() != nullptr) {
            cIVX9Occupant* occupant = nullptr;
            if (candidate->GetOwner()->QueryInterface(kIVX9OccupantIID,
                                                      reinterpret_cast<void**>(&occupant))) {
                passes = filter->IsOccupantIncluded(occupant);
                occupant->Release();
            }
        }
        // A model the filter removed is no candidate any more.
        if (passes && element->model == candidate.get() && candidate->Pick(&context)) {
            if (model != nullptr)
                model->Release();
            model = candidate.get();
            model->AddRef();
        }
        element->Release();
    }
    candidates.clear();
    if (borrowStorage && mHighlighted.empty())
        mHighlighted.swap(candidates); // keep the storage
    return model != nullptr;
}

bool cVX93DRender::ModelPick(cVX9PickContext* context, const cIY3DModelInstance* instance,
                             const cIY3DMeshAndMaterial* meshes) {
    if (context == nullptr || instance == nullptr || meshes == nullptr || meshes->MeshCount() == 0)
        return false;
    cY3DTransform transform;
    instance->GetTransform(transform);
    bool lowered = false;
    for (uint32 i = 0; i < meshes->MeshCount(); ++i)
        lowered = MeshPick(context, &meshes->Mesh(i), &transform) || lowered;
    return lowered;
}

bool cVX93DRender::MeshPick(cVX9PickContext* context, const cY3DMesh* mesh, const cY3DTransform* transform) {
    if (context == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0)
        return false;
    // Every face is tried, not only up to the first one nearer than what the ray met so far: the
    // faces come in no order of depth, and a back face met first would leave the model's front
    // nearer than the distance taken, so that a model behind it, drawn hidden, would be picked.
    bool lowered = false;
    for (uint32 p = 0; p < mesh->GetPrimitiveCount(); ++p) {
        cY3DTriangleIterator it;
        if (it.Init(*mesh, p) == 0)
            continue;
        cY3DVector3 t[3];
        while (it.GetNextTrianglePoints(t)) {
            if (transform != nullptr)
                for (cY3DVector3& v : t)
                    transform->TransformPoint(v);
            lowered = TrianglePick(context, t[0], t[1], t[2]) || lowered;
        }
    }
    return lowered;
}

bool cVX93DRender::TrianglePick(cVX9PickContext* context, const cY3DVector3& a, const cY3DVector3& b,
                                const cY3DVector3& c) {
    cY3DVector3 hit;
    if (context == nullptr || !RayHitsTriangle(context->origin, context->direction, a, b, c, hit))
        return false;
    const float distance = std::sqrt(dot(hit - context->origin, hit - context->origin));
    if (!(distance < context->nearest))
        return false;
    context->nearest = distance;
    return true;
}

bool cVX93DRender::IsModelVisible(cIY3DModelInstance* model, int32 type) const {
    if (model == nullptr)
        return false;
    cY3DBoundingBox box;
    model->GetWorldBounds(box);
    return type == kFrustumView ? mViewUtilities->IsBoundingBoxInViewFrustum(&box.min.x, &box.max.x)
                                : mViewUtilities->IsBoundingBoxInDrawFrustum(&box.min.x, &box.max.x);
}

void cVX93DRender::UpdateVisibleTerrainMetrics() {
    const int32 w = mViewportWidth, h = mViewportHeight;
    const int32 cx = w / 2, cy = h / 2;
    const int32 samples[5][2] = {{cx, cy}, {cx + 100, cy}, {cx, cy + 100}, {cx - 100, cy}, {cx, cy - 100}};
    cY3DVector3 sum;
    int counted = 0;
    for (const auto& s : samples) {
        float p[3];
        if (PickTerrain(s[0], s[1], p, true, false) && p[1] > 1.0f) {
            sum += cY3DVector3(p[0], p[1], p[2]);
            ++counted;
        }
    }
    cY3DVector3 centre;
    float radius = 1.0f;
    if (counted > 0) {
        centre = sum * (1.0f / float(counted));
        float corner[3] = {0.0f, 0.0f, 0.0f};
        PickTerrain(w, h, corner, true, false);
        radius = std::max(std::fabs(corner[0] - centre.x), std::fabs(corner[2] - centre.z));
    } else if (mTerrain != nullptr) {
        // The border of the city on a coarse grid: the point nearest the viewport's centre.
        const int32 n = std::max(0, mTerrain->CellCountX() / 4), m = std::max(0, mTerrain->CellCountZ() / 4);
        float best = 3.4028235e38f;
        bool found = false;
        for (int32 row = 0; row <= m; ++row)
            for (int32 col = 0; col <= n; ++col) {
                if (row != 0 && row != m && col != 0 && col != n)
                    continue;
                float altitude = 0.0f;
                mTerrain->GetAltitudeAtVertex(4 * col, 4 * row, altitude);
                float p[3] = {64.0f * float(col), altitude, 64.0f * float(row)};
                const cY3DVector3 world(p[0], p[1], p[2]);
                mViewUtilities->ProjectPointToViewportCoordinates(p);
                if (p[0] <= 0.0f || p[0] >= float(w) || p[1] <= 0.0f || p[1] >= float(h))
                    continue;
                const float d2 =
                    (p[0] - float(cx)) * (p[0] - float(cx)) + (p[1] - float(cy)) * (p[1] - float(cy));
                if (d2 < best) {
                    best = d2;
                    centre = world;
                    found = true;
                }
            }
        radius = found ? float(16 << std::clamp(mDrawContext->zoom, 0, 4)) / 2.0f : 1.0f;
        if (!found)
            centre = cY3DVector3(0.0f, 0.0f, 0.0f);
    }
    float rect[4] = {centre.x - radius, centre.z - radius, centre.x + radius, centre.z + radius};
    if (rect[2] <= rect[0])
        rect[2] = rect[0] + 1.0f;
    if (rect[3] <= rect[1])
        rect[3] = rect[1] + 1.0f;
    float c[3] = {centre.x, centre.y, centre.z};
    mViewUtilities->ClipWorldPositionToCityPosition(c);
    rect[0] = std::max(rect[0], 0.0f);
    rect[1] = std::max(rect[1], 0.0f);
    rect[2] = std::min(rect[2], mCityExtentX);
    rect[3] = std::min(rect[3], mCityExtentZ);
    mViewUtilities->visibleCentre = {c[0], c[1], c[2]};
    mViewUtilities->visibleRadius = radius;
    std::copy(rect, rect + 4, mViewUtilities->visibleRect);
}
