// Hill shadows: the sweep along the light in every rotation, square or not, edits and long
// operations, the strength of model shadows in them and the reach of a box's shadow; the shadow
// decal parameters and the shadow-texture projection.
#include <gtest/gtest.h>

#include <cmath>

#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/camera/vx9_camera_control.h"
#include "render/lighting/lighting_world.h"

using namespace lighttest;

namespace {

class HillWorld : public LightingWorld {
protected:
    // A terrain of cx x cz cells, level at 0, handed to an initialised manager in rotation 0, with
    // the tuning changed first by `tune` (see Retune).
    GridTerrain& Start(uint32 cx, uint32 cz) {
        return Start(cx, cz, [](sVX9LightingTuning&) {});
    }
    template <class Tune> GridTerrain& Start(uint32 cx, uint32 cz, Tune tune) {
        GridTerrain& t = MakeTerrain(cx, cz);
        manager->Init();
        Retune(tune);
        CityInitialised(t);
        return t;
    }
    void Rotate(int32 rotation) {
        int32 pair[2] = {0, rotation};
        view.rotation = rotation;
        Send(kVX9MsgViewZoomRotationChanged, 0, 0, pair);
    }
    void Edited(int32 x0, int32 z0, int32 x1, int32 z1) {
        Send(kVX9MsgTerrainAltitudesChanged, (uint32(x0) << 16) | uint32(x1), (uint32(z0) << 16) | uint32(z1));
    }
    float Depth(int32 x, int32 z) {
        float shadow = 0, altitude = 0;
        EXPECT_TRUE(manager->GetHillShadowAt(x, z, shadow, altitude)) << x << "," << z;
        return shadow - altitude;
    }
    // The shadow falls 11.2 units per vertex along the light with the default sun.
    static constexpr float kDrop = 16.0f * 0.7f;
};

} // namespace

TEST_F(HillWorld, TheFirstSweepRaisesEverythingAndASecondChangesNothing) {
    GridTerrain& t = MakeTerrain(6, 6);
    for (float& h : t.heights)
        h = 5.0f;
    manager->Init();
    CityInitialised(t);
    EXPECT_EQ(manager->GetHillChangeRect(), VX9Rect<int32>(0, 0, 6, 6));
    manager->FindHillShadows();
    EXPECT_EQ(manager->GetHillChangeRect(), VX9Rect<int32>(-1, -1, 0, 0));
    EXPECT_NEAR(Depth(3, 3), 0.0f, 1e-4);
}

TEST_F(HillWorld, ARaisedVertexCastsAStripAlongTheLightInEveryRotation) {
    // Not square: the layouts of rotations 1 and 3 have rows of the other length.
    GridTerrain& t = Start(12, 6);
    t.At(6, 3) = 100.0f;
    struct Case {
        int32 rotation, dx, dz;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{2, -1, 0}, Case{3, 0, -1}}) {
        Rotate(c.rotation);
        for (int32 k = 1; k <= 2; ++k)
            EXPECT_NEAR(Depth(6 + c.dx * k, 3 + c.dz * k), 100.0f - kDrop * k, 1e-3) << c.rotation << " " << k;
        // Beside the strip and against the light nothing is shadowed.
        EXPECT_NEAR(Depth(6 - c.dx, 3 - c.dz), 0.0f, 1e-3) << c.rotation;
        EXPECT_NEAR(Depth(6 + c.dz, 3 + c.dx), 0.0f, 1e-3) << c.rotation;
        manager->FindHillShadows();
        EXPECT_EQ(manager->GetHillChangeRect(), VX9Rect<int32>(-1, -1, 0, 0)) << c.rotation;
    }
    // In rotation 0 the strip runs to the edge of the map.
    Rotate(0);
    EXPECT_NEAR(Depth(12, 3), 100.0f - 6 * kDrop, 1e-3);
}

TEST_F(HillWorld, AnEditIsSweptAndRelitOnlyWhereItChangedAnything) {
    GridTerrain& t = Start(16, 16);
    t.At(4, 8) = 50.0f;
    Edited(4, 8, 4, 8);
    ASSERT_EQ(t.relit.size(), 1u);
    // The strip: from the raised vertex to where its shadow meets the ground, one vertex wide. It
    // reaches past the edit, so it is redrawn as well as relit.
    EXPECT_EQ(t.relit[0], VX9Rect<int32>(4, 8, 8, 8));
    ASSERT_EQ(t.redisplayed.size(), 1u);
    EXPECT_EQ(t.redisplayed[0], t.relit[0]);
    EXPECT_NEAR(Depth(6, 8), 50.0f - 2 * kDrop, 1e-3);
    // The heights are those a sweep of the whole map gives.
    manager->FindHillShadows();
    EXPECT_EQ(manager->GetHillChangeRect(), VX9Rect<int32>(-1, -1, 0, 0));

    // A lowered vertex lowers the shadow surface over it; an edit that changes no shadow height
    // relights nothing here (the terrain relights what it edited itself).
    t.relit.clear();
    t.At(10, 10) = -3.0f;
    Edited(10, 10, 10, 10);
    ASSERT_EQ(t.relit.size(), 1u);
    EXPECT_EQ(t.relit[0], VX9Rect<int32>(10, 10, 10, 10));
    Edited(12, 3, 13, 3);
    EXPECT_EQ(t.relit.size(), 1u);
    EXPECT_EQ(t.redisplayed.size(), 2u);
    // Edits reaching off the map read only the map.
    Edited(15, 15, 40, 40);
}

TEST_F(HillWorld, EditsOfALongOperationAreTakenTogetherAtItsEnd) {
    GridTerrain& t = Start(16, 16);
    Send(kVX9MsgTerrainLongOperationBegin);
    t.At(2, 2) = 30.0f;
    Edited(2, 2, 2, 2);
    t.At(9, 5) = 30.0f;
    Edited(9, 5, 9, 5);
    EXPECT_TRUE(t.relit.empty());
    Send(kVX9MsgTerrainLongOperationEnd);
    ASSERT_EQ(t.relit.size(), 1u);
    EXPECT_EQ(t.relit[0], VX9Rect<int32>(2, 2, 11, 5));
    ASSERT_EQ(t.redisplayed.size(), 1u);
    EXPECT_EQ(t.redisplayed[0], t.relit[0]);
}

TEST_F(HillWorld, ModelShadowsFadeInHillShadowsAndAtNight) {
    GridTerrain& t =
        Start(16, 16, [](sVX9LightingTuning& tuning) { tuning.nighttimeLight = cY3DVector3(0, 0, 0); });
    t.At(4, 8) = 100.0f;
    t.At(5, 8) = 100.0f - kDrop - 25.0f; // 25 below the shadow surface
    Edited(4, 8, 5, 8);
    const cY3DVector2 point(5 * 16.0f + 3.0f, 8 * 16.0f + 3.0f);
    manager->SetTimeOfDay(12.0f);
    EXPECT_NEAR(manager->GetShadowStrengthFromLocation(point), 0.5f, 1e-4);
    manager->SetTimeOfDay(0.0f);
    ASSERT_FLOAT_EQ(manager->GetNightFactor(), 1.0f);
    EXPECT_NEAR(manager->GetShadowStrengthFromLocation(point), 0.5f * 0.4f, 1e-4);
    // Deeper than the fade depth: no model shadow; off the map: not in a hill shadow.
    EXPECT_EQ(manager->GetShadowStrengthFromLocation(cY3DVector2(6 * 16.0f, 8 * 16.0f)), 0.0f);
    EXPECT_NEAR(manager->GetShadowStrengthFromLocation(cY3DVector2(-100.0f, 1e9f)), 0.4f, 1e-6);
    // Places beyond any cell number, or not numbers at all, are off the map too.
    for (const cY3DVector2& far :
         {cY3DVector2(1e20f, 0.0f), cY3DVector2(0.0f, -1e20f), cY3DVector2(std::nanf(""), 0.0f)})
        EXPECT_NEAR(manager->GetShadowStrengthFromLocation(far), 0.4f, 1e-6) << far.x << " " << far.y;
}

TEST(HillToTerrain, RectanglesPerRotation) {
    VX9Rect<int32> out;
    HillToTerrainRect(2, 65, 65, VX9Rect<int32>(0, 0, 0, 0), out);
    EXPECT_EQ(out, VX9Rect<int32>(64, 64, 64, 64));
    HillToTerrainRect(0, 65, 33, VX9Rect<int32>(1, 2, 3, 4), out);
    EXPECT_EQ(out, VX9Rect<int32>(2, 1, 4, 3));
    HillToTerrainRect(1, 65, 33, VX9Rect<int32>(1, 2, 3, 4), out);
    EXPECT_EQ(out, VX9Rect<int32>(61, 2, 63, 4));
    HillToTerrainRect(3, 65, 33, VX9Rect<int32>(1, 2, 3, 4), out);
    EXPECT_EQ(out, VX9Rect<int32>(1, 28, 3, 30));
}

TEST_F(HillWorld, TheReachOfABoxShadow) {
    Start(16, 16);
    cJNRect out;
    // Not above the ground around it: its own cells.
    manager->CalcShadowTerrainRect(0, nullptr, cY3DBoundingBox(20, -5, 20, 40, 0, 40), &out);
    EXPECT_EQ(out, cJNRect(1, 1, 3, 3));
    // 100 high on level ground: away from the sun by about 100 / 16 cells.
    manager->CalcShadowTerrainRect(0, nullptr, cY3DBoundingBox(20, 0, 20, 40, 100, 40), &out);
    EXPECT_EQ(out, cJNRect(1, 1, 9, 3));
    // Never past the edge, and boxes off the map reach nothing.
    manager->CalcShadowTerrainRect(0, nullptr, cY3DBoundingBox(220, 0, 20, 240, 500, 40), &out);
    EXPECT_EQ(out.right, 16);
    manager->CalcShadowTerrainRect(0, nullptr, cY3DBoundingBox(-900, 0, -900, -800, 500, -800), &out);
    EXPECT_EQ(out, cJNRect(0, 0, 0, 0));
}

TEST_F(HillWorld, ShadowDecalParameters) {
    Start(4, 4);
    cVXPropertyHolder holder;
    cVXPropertyHelp::SetPropertyValue(&holder, kVX9PropShadowSize, 12.5f);
    uint32 texture = 0;
    float strength = 0, threshold = -1, size = 0;
    cY3DVector2 offset(9, 9);
    cY3DVector3 colour(9, 9, 9);
    manager->GetDecalShadowParams(&holder, &texture, &strength, &threshold, &size, &offset, &colour);
    EXPECT_EQ(texture, 0x0917660Eu);
    EXPECT_FLOAT_EQ(strength, 0.5f);
    EXPECT_FLOAT_EQ(threshold, 0.0f);
    EXPECT_FLOAT_EQ(size, 12.5f);
    EXPECT_EQ(offset, cY3DVector2(0, 0));
    EXPECT_EQ(colour, cY3DVector3(0, 0, 0));
}

TEST_F(HillWorld, TheShadowProjectionFitsThePointsAlongTheLight) {
    Start(4, 4);
    cY3DTransform model;
    model.SetTranslation(cY3DVector3(100, 0, 50));
    model.SetScale(2.0f);
    const cY3DVector3 points[3] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
    const cY3DVector2 uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    cY3DMatrix4 m;
    ASSERT_TRUE(manager->CalcShadowProjection(3, points, uvs, model, &m));
    // The matrix takes a world point (as a row vector) to its texture coordinates.
    for (int i = 0; i < 3; ++i) {
        const cY3DVector3 w = model.Transformed(points[i]);
        const float u = w.x * m[0].x + w.y * m[1].x + w.z * m[2].x + m[3].x;
        const float v = w.x * m[0].y + w.y * m[1].y + w.z * m[2].y + m[3].y;
        EXPECT_NEAR(u, uvs[i].x, 1e-4) << i;
        EXPECT_NEAR(v, uvs[i].y, 1e-4) << i;
    }
    // A point moved along the light keeps its coordinates.
    const cY3DVector3 along = model.Transformed(points[1]) + manager->GetShadowDirection() * 30.0f;
    EXPECT_NEAR(along.x * m[0].x + along.y * m[1].x + along.z * m[2].x + m[3].x, 1.0f, 1e-3);
    // Two points, or points on one line across the light, define nothing.
    cY3DMatrix4 untouched = cY3DMatrix4::Identity();
    EXPECT_FALSE(manager->CalcShadowProjection(2, points, uvs, model, &untouched));
    const cY3DVector3 line[3] = {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}};
    EXPECT_FALSE(manager->CalcShadowProjection(3, line, uvs, model, &untouched));
    EXPECT_EQ(untouched, cY3DMatrix4::Identity());
}

TEST_F(HillWorld, TheReachOfABoxShadowTurnsWithTheViewAndStopsAtEveryEdge) {
    // Not square, level ground: 16 cells along x, 12 along z (256 x 192 units). A box of cells
    // 1 to 3 on the side the sun comes from, 100 high, reaches about 100 / 16 cells away from the
    // sun; the same box at the far side stops at the map's edge.
    Start(16, 12);
    struct Case {
        int32 rotation;
        cY3DBoundingBox box;
        cJNRect expected;
    };
    const Case cases[] = {
        // Rotation 0: the shadow falls towards +x.
        {0, cY3DBoundingBox(20, 0, 20, 40, 100, 40), cJNRect(1, 1, 9, 3)},
        {0, cY3DBoundingBox(216, 0, 20, 236, 100, 40), cJNRect(13, 1, 16, 3)},
        // Rotation 1: towards +z.
        {1, cY3DBoundingBox(20, 0, 20, 40, 100, 40), cJNRect(1, 1, 3, 9)},
        {1, cY3DBoundingBox(20, 0, 152, 40, 100, 172), cJNRect(1, 9, 3, 12)},
        // Rotation 2: towards -x, the mirror of rotation 0.
        {2, cY3DBoundingBox(216, 0, 20, 236, 100, 40), cJNRect(7, 1, 15, 3)},
        {2, cY3DBoundingBox(20, 0, 20, 40, 100, 40), cJNRect(0, 1, 3, 3)},
        // Rotation 3: towards -z, the mirror of rotation 1.
        {3, cY3DBoundingBox(20, 0, 152, 40, 100, 172), cJNRect(1, 3, 3, 11)},
        {3, cY3DBoundingBox(20, 0, 20, 40, 100, 40), cJNRect(1, 0, 3, 3)},
    };
    for (const Case& c : cases) {
        Rotate(c.rotation);
        cJNRect out(-9, -9, -9, -9);
        EXPECT_TRUE(manager->CalcShadowTerrainRect(0, nullptr, c.box, &out));
        EXPECT_EQ(out, c.expected) << "rotation " << c.rotation << " box x " << c.box.min.x << " z " << c.box.min.z
                                   << ": " << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    }
}

TEST_F(HillWorld, ASunAtOrUnderTheHorizonOrNotANumberCastsNoRunawayShadow) {
    // Tuning can hold any pitch: a sun at or under the horizon, or no number at all, must leave the
    // hill shadows, a box's shadow reach and the projection on the map and finite.
    const float pitches[] = {0.0f, -30.0f, -90.0f, 90.0f, std::nanf(""), INFINITY, 1.0e30f};
    for (float pitch : pitches) {
        SCOPED_TRACE(pitch);
        if (manager->IsInitialized())
            manager->Shutdown();
        manager = new cVX9LightingManager;
        GridTerrain& t = Start(8, 8, [pitch](sVX9LightingTuning& tuning) { tuning.sunPitch = pitch; });
        t.At(4, 4) = 200.0f;
        Edited(3, 3, 5, 5);
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            Rotate(rotation);
            cJNRect out(-9, -9, -9, -9);
            EXPECT_TRUE(manager->CalcShadowTerrainRect(0, nullptr, cY3DBoundingBox(40, 0, 40, 60, 100, 60), &out));
            EXPECT_GE(out.left, 0);
            EXPECT_GE(out.top, 0);
            EXPECT_LE(out.right, 8);
            EXPECT_LE(out.bottom, 8);
            EXPECT_LE(out.left, out.right);
            EXPECT_LE(out.top, out.bottom);
            for (int32 x = 0; x <= 8; ++x)
                for (int32 z = 0; z <= 8; ++z) {
                    float shadow = 0, altitude = 0;
                    if (manager->GetHillShadowAt(x, z, shadow, altitude))
                        EXPECT_TRUE(std::isfinite(shadow)) << x << "," << z;
                }
            const float strength = manager->GetShadowStrengthFromLocation(cY3DVector2(64, 64));
            EXPECT_FALSE(std::isnan(strength));
            uint8 r = 0, g = 0, b = 0;
            manager->GetTerrainLighting(cY3DVector3(64, 0, 64), r, g, b);
        }
    }
}
