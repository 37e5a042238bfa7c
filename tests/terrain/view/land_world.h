// What the drawers on the land meet, made small: a draw context over a recording driver with an
// orthographic camera looking straight down, the render properties, a texture binding factory
// whose bindings the test names (their driver texture is the instance, their size the test's), and
// a terrain whose heights, water and redisplay requests the test sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace landtest {

class Binding final : public cY3DTextureBinding, public cJNRefCount {
public:
    Binding(uint32 instance, uint32 w, uint32 h, uint32 frames)
        : id(instance), width(w), height(h), frameCount(frames) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    uint32 id, width, height, frameCount;
};

// Hands out the textures the test added, by instance or by key instance; counts the lookups.
class Factory final : public cIY3DTextureBindingFactory {
public:
    ~Factory() {
        for (auto& [id, b] : textures)
            b->Release();
    }
    // A texture offered by instance; the driver texture it binds is `driverId` (the instance when 0).
    void Add(uint32 instance, uint32 width = 64, uint32 height = 64, uint32 frames = 1, uint32 driverId = 0) {
        auto* b = new Binding(driverId != 0 ? driverId : instance, width, height, frames);
        b->AddRef();
        textures[instance] = b;
    }
    // The references the test does not hold itself.
    int32 Outstanding(uint32 instance) const { return int32(textures.at(instance)->RefCount()) - 1; }

    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        ++lookups;
        return Get(key.mInstance, out);
    }
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override {
        ++lookups;
        return Get(instance, out);
    }
    bool GetBindingInfo(const cY3DTextureBinding* binding, cY3DTextureBindingInfo* out) const override {
        for (auto& [id, b] : textures)
            if (b == binding) {
                out->width = b->width;
                out->height = b->height;
                out->frameCount = b->frameCount;
                return true;
            }
        return false;
    }
    uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const override {
        return binding != nullptr ? static_cast<const Binding*>(binding)->id : 0;
    }
    // Frame f of a texture of several frames binds driver texture id + f.
    uint32 GetBindingFrameTexture(const cY3DTextureBinding* binding, uint32 frame) const override {
        const auto* b = static_cast<const Binding*>(binding);
        return b != nullptr && frame < b->frameCount ? b->id + frame : 0;
    }

    std::map<uint32, Binding*> textures;
    int32 lookups = 0;

private:
    bool Get(uint32 instance, cY3DTextureBinding** out) {
        auto it = textures.find(instance);
        *out = nullptr;
        if (it == textures.end())
            return false;
        it->second->AddRef();
        *out = it->second;
        return true;
    }
};

// A grid of cells 16 units wide; heights and water levels per vertex; every redisplay request kept.
class Terrain final : public cILNDTerrain {
public:
    Terrain(int32 cellsX, int32 cellsZ)
        : cx(cellsX), cz(cellsZ), heights(size_t(cellsX + 1) * (cellsZ + 1), 0.0f),
          depth(heights.size(), 0.0f) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }

    bool IsInitialized() const override { return true; }
    int32 CellCountX() const override { return cx; }
    int32 CellCountZ() const override { return cz; }
    int32 GetVertIndex(int32 x, int32 z) const override { return x + z * (cx + 1); }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetAltitude(int32 i) const override { return Inside(i) ? heights[size_t(i)] : 0.0f; }
    float GetAltitudeAtVertex(int32 x, int32 z) const override { return GetAltitude(GetVertIndex(x, z)); }
    float GetWaterLevel(float, float) const override { return sea; }
    float GetWaterLevel(int32 i) const override {
        return Inside(i) ? heights[size_t(i)] + depth[size_t(i)] : 0.0f;
    }
    float GetWaterDepthAtVertex(int32 x, int32 z) const override { return depth[size_t(GetVertIndex(x, z))]; }
    bool IsWaterVertex(uint32 x, uint32 z) const override {
        return depth[size_t(GetVertIndex(int32(x), int32(z)))] > 0;
    }
    float GetSeaLevel() const override { return sea; }
    bool IsTriangulationFlipped(uint32 x, uint32 z) const override {
        return flipped.count({int32(x), int32(z)}) != 0;
    }
    uint32 NumberOfWaterVertices(const LNDRect& r) const override {
        uint32 n = 0;
        for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, cz); ++z)
            for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, cx); ++x)
                n += depth[size_t(GetVertIndex(x, z))] > 0 ? 1 : 0;
        return n;
    }
    void RedisplayTerrain(bool height, bool water, const LNDRect& r, uint32 data) override {
        char text[96];
        std::snprintf(text, sizeof text, "%d%d(%d,%d,%d,%d)#%u", int(height), int(water), r.x0, r.z0, r.x1,
                      r.z1, data);
        redisplays.push_back(text);
    }
    void SetAltitude(int32 i, float a) override { heights[size_t(i)] = a; }
    void SetAltitudeAtVertex(int32 x, int32 z, float a) override { heights[size_t(GetVertIndex(x, z))] = a; }
    void StartAccumulatingTextureUpdates() override { ++accumulating; }
    void StopAccumulatingTextureUpdates() override { --accumulating; }

    float& Height(int32 x, int32 z) { return heights[size_t(GetVertIndex(x, z))]; }
    float& Depth(int32 x, int32 z) { return depth[size_t(GetVertIndex(x, z))]; }
    bool Inside(int32 i) const { return i >= 0 && size_t(i) < heights.size(); }

    int32 cx, cz;
    float sea = 0.0f;
    std::vector<float> heights, depth;
    std::set<std::pair<int32, int32>> flipped;
    std::vector<std::string> redisplays;
    int32 accumulating = 0;
};

class LandWorld : public ::testing::Test {
protected:
    explicit LandWorld(int32 cells = 16) : terrain(cells, cells) {
        const float half = float(cells) * 8.0f;
        camera->SetViewport(128, 128);
        camera->SetOrtho(-half, half, -half, half, 1, 1000);
        camera->SetPosition(cY3DVector3(half, 500, half));
        camera->LookAt(cY3DVector3(half, 0, half), cY3DVector3(0, 0, 1));
        dc.driver = &driver;
        dc.renderProperties = properties;
        dc.terrain = &terrain;
        dc.Init();
        dc.SetDefaultRenderStateUnilaterally();
        dc.SetCamera(camera);
        QP::spRenderProperties = properties;
        QP::spTextureBindingFactory = &factory;
        driver.Forget();
    }
    ~LandWorld() override {
        QP::spRenderProperties = nullptr;
        QP::spTextureBindingFactory = nullptr;
    }
    // The recorded calls whose text starts with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : driver.calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    Factory factory;
    rendertest::RecordingGDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    Terrain terrain;
    VX9DrawContext dc;
};

// The four bytes of a colour word in memory order.
inline std::vector<int> Bytes(uint32 colour) {
    uint8 b[4];
    std::memcpy(b, &colour, 4);
    return {b[0], b[1], b[2], b[3]};
}

} // namespace landtest
