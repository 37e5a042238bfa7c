// What the lighting manager meets in a city, made small: a message server with a log of what it
// delivers, a terrain of a few vertices whose heights the test sets (answering the grid face), a
// weather simulator whose month the test sets, a renderer that counts full redraws, and the render
// properties. The manager is made, initialised and shut down with the world; the tuning returns to
// its defaults afterwards.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "render/fixed_lifetime.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/lighting/vx9_lighting_tuning.h"
#include "render/properties/vx9_render_properties.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace lighttest {

using rendertest::Fixed;

class MessageLog final : public Fixed<cIKWMessageTarget2> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    bool DoMessage(cIKWMessage2* message) override {
        types.push_back(message->GetType());
        if (message->GetType() == kVX9MsgLightingChanged) {
            auto* s = static_cast<cIKWMessage2Standard*>(message);
            dayFactor = std::bit_cast<float>(s->GetData1());
            nightFactor = std::bit_cast<float>(s->GetData2());
        }
        return true;
    }
    int Count(uint32 type) const {
        int n = 0;
        for (uint32 t : types)
            n += t == type;
        return n;
    }
    std::vector<uint32> types;
    float dayFactor = -1, nightFactor = -1;
};

// The grid face of the test terrain: (cells + 1) x (cells + 1) vertices, cell width 16, heights by
// vertex. Apart from the terrain itself so that its overrides do not meet the terrain interface's
// own operations of the same names.
class GridFace : public cIVX9TerrainGrid {
public:
    GridFace(uint32 cellsX, uint32 cellsZ)
        : cx(cellsX), cz(cellsZ), heights(size_t(cellsX + 1) * (cellsZ + 1), 0.0f) {}
    bool IsInitialized() const override { return true; }
    float CellWidth() const override { return 16.0f; }
    uint32 CellCountX() const override { return cx; }
    uint32 CellCountZ() const override { return cz; }
    float GetAltitude(int32 i) const override { return heights[size_t(i)]; }
    float GetWaterLevel(int32) const override { return 0.0f; }
    bool IsTriangulationFlipped(uint32, uint32) const override { return false; }
    void GetAltitudes(const VX9Rect<int32>& r, float* out, int32 rowStride, int32 columnStride) const override {
        for (int32 z = r.top; z <= r.bottom; ++z)
            for (int32 x = r.left; x <= r.right; ++x)
                out[(z - r.top) * rowStride + (x - r.left) * columnStride] = At(x, z);
    }
    void GetLerpedNormal(float x, float z, cY3DVector3& out) const override {
        normalAsked = {x, 0, z};
        out = normal;
    }
    void DoLighting(const VX9Rect<int32>& r) override { relit.push_back(r); }
    void RedisplayTerrain(bool, bool, const VX9Rect<int32>& r, uint32) override { redisplayed.push_back(r); }
    bool RayPick(const cY3DVector3&, const cY3DVector3&, cY3DVector3&) const override { return false; }

    float& At(int32 x, int32 z) { return heights[size_t(x) + size_t(z) * (cx + 1)]; }
    float At(int32 x, int32 z) const { return heights[size_t(x) + size_t(z) * (cx + 1)]; }

    uint32 cx, cz;
    std::vector<float> heights;
    cY3DVector3 normal{0, 1, 0};
    mutable cY3DVector3 normalAsked;
    std::vector<VX9Rect<int32>> relit, redisplayed;
};

// Flat ground at every position (the lighting asks the grid face for heights).
class FlatGround : public cILNDTerrain {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
};

// A terrain that answers the grid face with the heights the test sets.
class GridTerrain final : public FlatGround, public GridFace {
public:
    GridTerrain(uint32 cellsX, uint32 cellsZ) : GridFace(cellsX, cellsZ) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9TerrainGridIID)
            return false;
        *out = static_cast<cIVX9TerrainGrid*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
};

class Weather final : public Fixed<cIVX9WeatherSimulator> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    int32 GetCurrentSeasonMonth() const override {
        ++asked;
        return month;
    }
    int32 month = 1;
    mutable int asked = 0;
};

class View final : public Fixed<cIVX9ViewUtilities> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    void GetZoomAndRotation(int32& z, int32& r) const override {
        z = zoom;
        r = rotation;
    }
    void UpdateCameraPosition(cVX9CameraControl*) override {}
    void GetCityCornerPosition(int32, cY3DVector3& out) const override { out = cY3DVector3(); }
    bool IsPointInViewFrustum(const float*) const override { return true; }
    int32 zoom = 0, rotation = 0;
};

class Renderer final : public Fixed<cIVX93DRender> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    bool IsModelInserted(cIKWUnknown*) const override { return false; }
    bool InsertModel(cIKWUnknown*) override { return false; }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    int32 GetZoom() const override { return 0; }
    void ForceFullRedraw() override { ++redraws; }
    bool PackRenderState(const int32[14], uint64&) override { return false; }
    int32 GetZoomLevel(const VX9DrawContext*) override { return 0; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
    int redraws = 0;
};

// An opaque colour map of w x h pixels, pixel (x, y) = (red(x), green(y), blue).
inline std::unique_ptr<cVX9ColorMap> ColorMap(uint32 w, uint32 h, uint8 (*red)(uint32),
                                              uint8 (*green)(uint32), uint8 blue) {
    auto map = std::make_unique<cVX9ColorMap>();
    map->width = w;
    map->height = h;
    map->image.rowLength = w;
    map->image.pixels.resize(size_t(w) * h * 4);
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            uint8* p = map->image.Pixel(x, y);
            p[0] = red(x);
            p[1] = green(y);
            p[2] = blue;
            p[3] = 255;
        }
    return map;
}

class LightingWorld : public ::testing::Test {
protected:
    LightingWorld() {
        VX9ResetLightingTuning();
        server->Init();
        server->AddNotification(&log, 0);
        QP::spMS2 = server;
        QP::spRenderProperties = properties;
        QP::spWeatherSim = &weather;
        QP::spViewUtilities = &view;
        QP::spRenderer = &renderer;
    }
    ~LightingWorld() override {
        if (manager->IsInitialized())
            manager->Shutdown();
        server->RemoveNotification(&log, 0);
        server->Shutdown();
        QP::spMS2 = nullptr;
        QP::spRenderProperties = nullptr;
        QP::spWeatherSim = nullptr;
        QP::spViewUtilities = nullptr;
        QP::spRenderer = nullptr;
        QP::spTerrain = nullptr;
        VX9ResetLightingTuning();
    }

    // A terrain of that many cells, held by the world until the manager is shut down.
    GridTerrain& MakeTerrain(uint32 cellsX, uint32 cellsZ) {
        terrain = std::make_unique<GridTerrain>(cellsX, cellsZ);
        return *terrain;
    }
    // Gives the manager the terrain (the city-initialised message).
    void CityInitialised(GridTerrain& t) {
        QP::spTerrain = &t;
        Send(kVX9MsgCityInitialized);
    }
    void Send(uint32 type, uint32 data1 = 0, uint32 data2 = 0, void* void2 = nullptr) {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        m->SetData1(data1);
        m->SetData2(data2);
        if (void2 != nullptr)
            m->SetVoid2(void2);
        server->MessageSend(m);
    }
    void Tick() { server->OnTick(0); }
    // Changes the tuning as a reloaded lighting exemplar would, after Init (which starts from the
    // built-in values): the manager reads the values in force again.
    template <class Change> void Retune(Change change) {
        change(VX9LightingTuning());
        Send(kVX9MsgTuningReloaded);
    }

    cJNAutoRefCount<cKWMessageServer2> server{new cKWMessageServer2};
    MessageLog log;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    Weather weather;
    View view;
    Renderer renderer;
    std::unique_ptr<GridTerrain> terrain;
    cJNAutoRefCount<cVX9LightingManager> manager{new cVX9LightingManager};
};

} // namespace lighttest
