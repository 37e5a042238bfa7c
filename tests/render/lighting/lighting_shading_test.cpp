// The shading queries: analytic and environment-map colours, model and terrain vertex colours, the
// light of model instances and of points on the terrain.
#include <gtest/gtest.h>

#include <algorithm>

#include "model3d/instance/y3d_model_instance.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "occupants/vx9_occupant.h"
#include "render/camera/vx9_camera_control.h"
#include "render/lighting/lighting_world.h"

using namespace lighttest;

namespace {

class ShadingWorld : public LightingWorld {
protected:
    ShadingWorld() {
        properties->SetIntValue(kRPShadowQuality, 1); // hill shadows off unless a test wants them
        manager->Init();
        CityInitialised(MakeTerrain(8, 8));
    }
};

std::unique_ptr<cVX9ColorMap> Gradient(uint32 w, uint32 h) {
    return ColorMap(w, h, [](uint32 x) { return uint8(x * 10); }, [](uint32 y) { return uint8(y * 10); }, 7);
}

// A model instance standing in a box, owned by nobody.
class BoxInstance final : public cY3DModelInstanceBasic {
public:
    explicit BoxInstance(const cY3DBoundingBox& b) : box(b) {}
    void GetWorldBounds(cY3DBoundingBox& out) const override { out = box; }
    void GetSortValue(uint32& value) const override { value = 0; }
    cY3DBoundingBox box;
};

// An occupant of a chosen type owning model instances.
class Owner final : public cVX9Occupant {
public:
    explicit Owner(uint32 type) { mType = type; }
};

cY3DVector3 Clamped(cY3DVector3 c) {
    return {std::min(c.x, 1.0f), std::min(c.y, 1.0f), std::min(c.z, 1.0f)};
}

} // namespace

TEST_F(ShadingWorld, AnalyticLightForNormals) {
    const cY3DVector3 sun = manager->GetSunlightDirection(), sky = manager->GetSkylightDirection();
    const cY3DVector3 up = manager->GetColor(cY3DVector3(0, 1, 0));
    const cY3DVector3 expected =
        Clamped(cY3DVector3(0.05f, 0.05f, 0.05f) + cY3DVector3(1, 1, 0.8f) * sun.y + cY3DVector3(0, 0.1f, 0.5f) * sky.y);
    EXPECT_FLOAT_EQ(up.x, expected.x);
    EXPECT_FLOAT_EQ(up.y, expected.y);
    EXPECT_FLOAT_EQ(up.z, expected.z);
    EXPECT_EQ(manager->GetColor(cY3DVector3(0, -1, 0)), cY3DVector3(0.05f, 0.05f, 0.05f));
    uint8 r, g, b;
    manager->GetColor(cY3DVector3(0, -1, 0), r, g, b);
    EXPECT_EQ(r, 13); // 0.05 x 256 = 12.8
}

TEST_F(ShadingWorld, EnvironmentMapLookups) {
    manager->SetColorMap(kVX9EnvironmentMapInstance, Gradient(8, 6));
    // Vertical normals take the middle pixel whatever the rotation.
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        int32 pair[2] = {0, rotation};
        Send(kVX9MsgViewZoomRotationChanged, 0, 0, pair);
        EXPECT_EQ(manager->GetColor(cY3DVector3(0, 1, 0)), cY3DVector3(40 / 255.0f, 30 / 255.0f, 7 / 255.0f));
        EXPECT_EQ(manager->GetColor(cY3DVector3(0, -1, 0)), cY3DVector3(40 / 255.0f, 30 / 255.0f, 7 / 255.0f));
    }
    int32 pair[2] = {0, 0};
    Send(kVX9MsgViewZoomRotationChanged, 0, 0, pair);
    // A turned x of exactly 1 samples the last column, not one past it; longer normals stay inside.
    EXPECT_EQ(manager->GetColor(cY3DVector3(1, 0, 0)).x, 70 / 255.0f);
    EXPECT_EQ(manager->GetColor(cY3DVector3(5, 0, -9)), cY3DVector3(70 / 255.0f, 0, 7 / 255.0f));
    // Without the model environment map, models fall back to the environment map.
    EXPECT_EQ(manager->GetModelColor(cY3DVector3(1, 0, 0)).x, 70 / 255.0f);
}

TEST_F(ShadingWorld, ModelVertexColoursThroughTheAxisColours) {
    const cY3DVector3 normals[2] = {{0, 0, -1}, {0.6f, 0.8f, 0}};
    cY3DColorARGB8 out[2];
    manager->GetVertexColors(2, normals, sizeof(cY3DVector3), out, sizeof(cY3DColorARGB8), cY3DMatrix3(nY3D::kIdentity));
    const cY3DVector3 minusZ = manager->GetModelColor(cY3DVector3(0, 0, -1));
    EXPECT_EQ(out[0], (cY3DColorARGB8{nY3D::ColorComponentToByte(minusZ.x), nY3D::ColorComponentToByte(minusZ.y),
                                      nY3D::ColorComponentToByte(minusZ.z), 255}));
    // Weighted by the components themselves, not their squares.
    const cY3DVector3 mix = Clamped(manager->GetModelColor(cY3DVector3(1, 0, 0)) * 0.6f +
                                    manager->GetModelColor(cY3DVector3(0, 1, 0)) * 0.8f);
    EXPECT_EQ(out[1].r, nY3D::ColorComponentToByte(mix.x));
    EXPECT_EQ(out[1].b, nY3D::ColorComponentToByte(mix.z));
}

TEST_F(ShadingWorld, TerrainVertexColoursWithoutHillShadowsHaveNoHaze) {
    manager->SetTimeOfDay(12.0f);
    ASSERT_GT(manager->GetScatterStrength(), 0.0f);
    const cY3DVector3 normals[3] = {{0, 1, 0}, {0.6f, 0.8f, 0}, {0, 0.8f, -0.6f}};
    uint8 out[3 * 36] = {};
    manager->GetTerrainVertexColors(7, 0, 3, normals, sizeof(cY3DVector3), out, 36);
    for (int i = 0; i < 3; ++i) {
        uint8 r, g, b;
        manager->GetColor(normals[i], r, g, b);
        EXPECT_EQ(out[36 * i + 0], r);
        EXPECT_EQ(out[36 * i + 2], b);
        const cY3DVector3 floor = manager->GetFloorColor() * manager->GetColor(normals[i]);
        EXPECT_EQ(out[36 * i + 5], nY3D::ColorComponentToByte(floor.z));
    }
}

TEST_F(ShadingWorld, ModelLightByOwner) {
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance);
    cJNAutoRefCount<Owner> tree(new Owner(0x74758926));
    instance->SetOwner(static_cast<cIVX9Occupant*>(tree.get()));
    manager->SetTimeOfDay(12.0f);
    cY3DVector3 global, light;
    manager->GetGlobalLight(&global);
    // A shadow amount of 0 keeps none of the terrain shading: the global light itself.
    VX9LightingTuning().floraTerrainShadowAmount = 0.0f;
    EXPECT_TRUE(manager->GetModelLight(instance, &light));
    EXPECT_EQ(light, global);
    // Other models keep their share of it.
    cJNAutoRefCount<Owner> house(new Owner(0x12345678));
    instance->SetOwner(static_cast<cIVX9Occupant*>(house.get()));
    manager->GetModelLight(instance, &light);
    const cY3DVector3 c = manager->GetModelColor(cY3DVector3(0, 1, 0));
    const cY3DVector3 expected = (c + (cY3DVector3(1, 1, 1) - c) * 0.4f) * global;
    EXPECT_FLOAT_EQ(light.y, expected.y);
    // The test colouring paints a model by where it stands.
    VX9LightingTuning().testTerrainShadowing = true;
    cJNAutoRefCount<BoxInstance> box(new BoxInstance(cY3DBoundingBox(290, 0, 30, 310, 5, 50)));
    manager->GetModelLight(box, &light);
    EXPECT_EQ(light, cY3DVector3(44 / 256.0f, 40 / 256.0f, 1));
}

TEST_F(ShadingWorld, TerrainNormalsAreSampledOnTheMap) {
    cY3DVector3 n;
    manager->GetTerrainNormalClamped(-5.0f, 8 * 16.0f + 10.0f, n);
    EXPECT_EQ(terrain->normalAsked, cY3DVector3(0, 0, 8 * 16.0f - 0.001f));
    // A point on the terrain keeps 40 % of the terrain shading with the default amount.
    terrain->normal = cY3DVector3(0, -1, 0);
    uint8 r, g, b;
    manager->GetTerrainLighting(cY3DVector3(20, 0, 20), r, g, b);
    EXPECT_EQ(r, nY3D::ColorComponentToByte(0.05f + 0.95f * 0.4f));
}

TEST_F(ShadingWorld, PositionsAtAndPastTheMapEdgeInAHillShadow) {
    // A ridge along z = 4 at x = 6 shadows x = 7 and 8 (the last vertex); past the map nothing is
    // in a hill shadow, and the queries read nothing there.
    properties->SetIntValue(kRPShadowQuality, 2);
    Send(kVX9MsgRenderPropertiesChanged);
    ASSERT_TRUE(manager->HillShadowsOn());
    terrain->At(6, 4) = 60.0f;
    Send(kVX9MsgTerrainAltitudesChanged, (6u << 16) | 6u, (4u << 16) | 4u);
    float shadow = 0, altitude = 0;
    ASSERT_TRUE(manager->GetHillShadowAt(8, 4, shadow, altitude));
    ASSERT_GT(shadow - altitude, 30.0f);
    manager->SetTimeOfDay(12.0f);

    const cY3DVector3 up(0, 1, 0);
    const cY3DVector3 plain = manager->GetColor(up);
    const cY3DVector3 edge(8 * 16.0f, 0, 4 * 16.0f);
    EXPECT_NE(manager->GetColor(up, edge), plain) << "the last vertex lies in the shadow";
    const float nan = std::nanf("");
    const cY3DVector3 off[] = {{8 * 16.0f + 16, 0, 64}, {-1, 0, 64},   {64, 0, -0.5f}, {64, 0, 1e9f},
                               {1e20f, 0, 64},          {nan, 0, 64}, {64, 0, nan}};
    uint8 pr, pg, pb;
    manager->GetColor(up, pr, pg, pb);
    for (const cY3DVector3& p : off) {
        EXPECT_EQ(manager->GetColor(up, p), plain) << p.x << "," << p.z;
        uint8 r = 0, g = 0, b = 0;
        manager->GetColor(p, up, r, g, b);
        EXPECT_EQ(r, pr) << p.x << "," << p.z;
        manager->GetTerrainColor(p, up, r, g, b); // no read past the grids; haze may apply
        manager->GetTerrainLighting(p, r, g, b);
        cJNAutoRefCount<BoxInstance> box(new BoxInstance(cY3DBoundingBox(p.x - 1, -1, p.z - 1, p.x + 1, 1, p.z + 1)));
        cY3DVector3 light;
        EXPECT_TRUE(manager->GetModelLight(box, &light));
    }
    // A run of vertices along the last row, reaching past its end, colours what lies on the map
    // and nothing past it is read.
    const cY3DVector3 normals[5] = {up, up, up, up, up};
    uint8 out[5 * 6] = {};
    manager->GetTerrainVertexColors(4, 6, 5, normals, sizeof(cY3DVector3), out, 6);
    uint8 shadowed[3];
    manager->GetTerrainColor(edge, up, shadowed[0], shadowed[1], shadowed[2]);
    EXPECT_EQ(out[2 * 6 + 0], shadowed[0]) << "vertex (8, 4)";
}
