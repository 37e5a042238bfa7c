// What the view objects meet when they draw, made small: a draw context over a recording driver
// with an orthographic camera, the render properties, a terrain grid of a few cells whose heights,
// water levels and triangle splits the test sets, and view utilities whose frustum the test
// narrows. Every vertex and index array that reaches the driver is copied while it still exists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/context/vx9_draw_context.h"
#include "render/fixed_lifetime.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace viewtest {

using rendertest::Fixed;

// The vertex grid of a terrain of (cells + 1) x (cells + 1) vertices, cell width 16.
class Grid final : public cIVX9TerrainGrid {
public:
    Grid(uint32 cellsX, uint32 cellsZ)
        : cx(cellsX), cz(cellsZ), heights(size_t(cellsX + 1) * (cellsZ + 1), 0.0f),
          water(heights.size(), 0.0f) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9TerrainGridIID)
            return false;
        *out = static_cast<cIVX9TerrainGrid*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }

    bool IsInitialized() const override { return true; }
    float CellWidth() const override { return 16.0f; }
    uint32 CellCountX() const override { return cx; }
    uint32 CellCountZ() const override { return cz; }
    // Out-of-range indices fail the test rather than read past the vectors.
    float GetAltitude(int32 i) const override {
        EXPECT_TRUE(i >= 0 && size_t(i) < heights.size()) << i;
        return i >= 0 && size_t(i) < heights.size() ? heights[size_t(i)] : -1e9f;
    }
    float GetWaterLevel(int32 i) const override {
        EXPECT_TRUE(i >= 0 && size_t(i) < water.size()) << i;
        return i >= 0 && size_t(i) < water.size() ? water[size_t(i)] : -1e9f;
    }
    bool IsTriangulationFlipped(uint32 x, uint32 z) const override { return flipped && flipped(x, z); }
    void GetAltitudes(const VX9Rect<int32>&, float*, int32, int32) const override {}
    void GetLerpedNormal(float, float, cY3DVector3& out) const override { out = cY3DVector3(0, 1, 0); }
    void DoLighting(const VX9Rect<int32>&) override {}
    void RedisplayTerrain(bool, bool, const VX9Rect<int32>&, uint32) override {}
    bool RayPick(const cY3DVector3&, const cY3DVector3&, cY3DVector3&) const override { return false; }

    uint32 cx, cz;
    std::vector<float> heights, water;
    std::function<bool(uint32, uint32)> flipped;
};

// The terrain object the renderer is handed: flat as a height map, its vertex grid the test's.
class Terrain final : public Fixed<cILNDTerrain> {
public:
    Terrain(uint32 cellsX, uint32 cellsZ) : grid(cellsX, cellsZ), flipped(grid.flipped) {}
    bool QueryInterface(uint32 iid, void** out) override { return grid.QueryInterface(iid, out); }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }

    float& Height(int32 x, int32 z) { return grid.heights[size_t(x) + size_t(z) * (grid.cx + 1)]; }
    float& Water(int32 x, int32 z) { return grid.water[size_t(x) + size_t(z) * (grid.cx + 1)]; }

    Grid grid;
    std::function<bool(uint32, uint32)>& flipped;
};

// Every point is in view unless the test gives a frustum of its own.
class View final : public Fixed<cIVX9ViewUtilities> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    void GetZoomAndRotation(int32& z, int32& r) const override { z = r = 0; }
    void UpdateCameraPosition(cVX9CameraControl*) override {}
    void GetCityCornerPosition(int32, cY3DVector3& out) const override { out = cY3DVector3(); }
    bool IsPointInViewFrustum(const float* p) const override { return !inView || inView(p[0], p[1], p[2]); }
    std::function<bool(float, float, float)> inView;
};

// One draw that reached the driver: its call, the vertices given before it and, for indexed
// draws, its indices.
template <class Vertex> struct Draw {
    std::string call;
    std::vector<Vertex> vertices;
    std::vector<uint16> indices;
};

class ViewWorld : public ::testing::Test {
protected:
    ViewWorld() : terrain(8, 8) {
        camera->SetViewport(128, 128);
        camera->SetOrtho(-64, 64, -64, 64, 1, 1000);
        camera->SetPosition(cY3DVector3(64, 500, 64));
        camera->LookAt(cY3DVector3(64, 0, 64), cY3DVector3(0, 0, 1));
        dc.driver = &driver;
        dc.renderProperties = properties;
        dc.viewUtilities = &view;
        dc.terrain = &terrain;
        dc.Init();
        dc.SetDefaultRenderStateUnilaterally();
        dc.SetCamera(camera);
        QP::spRenderProperties = properties;
        driver.Forget();
    }
    ~ViewWorld() override { QP::spRenderProperties = nullptr; }

    // Copies every draw's vertices (as many as its indices or its range reach) and indices.
    template <class Vertex> void Capture(std::vector<Draw<Vertex>>& draws) {
        driver.onDraw = [this, &draws] {
            Draw<Vertex> d;
            d.call = driver.calls.back();
            int type = 0, a = 0, b = 0;
            size_t n = 0;
            if (std::sscanf(d.call.c_str(), "DrawElements(%d,%d", &type, &a) == 2) {
                const auto* i = static_cast<const uint16*>(driver.lastIndices);
                d.indices.assign(i, i + a);
                for (uint16 k : d.indices)
                    n = std::max<size_t>(n, size_t(k) + 1);
            } else if (std::sscanf(d.call.c_str(), "DrawArrays(%d,%d,%d", &type, &a, &b) == 3) {
                n = size_t(a + b);
            }
            const auto* v = static_cast<const Vertex*>(driver.lastVertices);
            d.vertices.assign(v, v + n);
            draws.push_back(std::move(d));
        };
    }

    rendertest::RecordingGDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    Terrain terrain;
    View view;
    VX9DrawContext dc;
};

// The four bytes of a colour word in memory order.
inline std::vector<int> Bytes(uint32 colour) {
    uint8 b[4];
    std::memcpy(b, &colour, 4);
    return {b[0], b[1], b[2], b[3]};
}

} // namespace viewtest
