// The lighting manager's time of day (key colours, light map, haze, tint), its messages, the month
// of the colour maps and its answers to the render properties.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/messages/jn_message2_standard.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/images/kw_persist_buffer_resource_factory.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/camera/vx9_camera_control.h"
#include "render/lighting/lighting_world.h"

using namespace lighttest;

TEST_F(LightingWorld, AFreshManagerIsAtNoonInWhiteLight) {
    EXPECT_FLOAT_EQ(manager->GetTimeOfDay(), 12.0f);
    EXPECT_FALSE(manager->IsNight());
    cY3DVector3 light;
    manager->GetGlobalLight(&light);
    EXPECT_EQ(light, cY3DVector3(1, 1, 1));
    EXPECT_TRUE(manager->Init());
    EXPECT_FALSE(manager->Init());
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_FALSE(manager->Shutdown());
}

TEST_F(LightingWorld, DefaultTuningIsWhiteAllDayWithoutNightMessages) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    CityInitialised(terrain);
    for (float h = 0.0f; h < 24.0f; h += 0.5f)
        manager->SetTimeOfDay(h);
    Tick();
    cY3DVector3 light;
    manager->GetGlobalLight(&light);
    EXPECT_EQ(light, cY3DVector3(1, 1, 1));
    EXPECT_EQ(log.Count(kVX9MsgLightingDayBegan) + log.Count(kVX9MsgLightingNightBegan), 0);
    EXPECT_FLOAT_EQ(manager->GetDayShadowFactor(), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetNightFactor(), 0.0f);
}

TEST_F(LightingWorld, KeyColoursAtTheFourQuarters) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    Retune([](sVX9LightingTuning& t) {
        t.nighttimeLight = cY3DVector3(0.2f, 0.2f, 0.4f);
        t.daytimeLight = cY3DVector3(1.0f, 1.0f, 0.8f);
    });
    CityInitialised(terrain);
    // Eight light keys and four haze-strength keys over the day: at hour h, s = h / 24 x (n - 1).
    struct Row {
        float hour;
        cY3DVector3 light;
        float haze;
        bool night;
    };
    const Row rows[] = {
        {0.0f, {0.2f, 0.2f, 0.4f}, 0.0f, true},
        {6.0f, {0.2f * 0.25f + 1.0f * 0.75f, 0.2f * 0.25f + 1.0f * 0.75f, 0.4f * 0.25f + 0.8f * 0.75f}, 0.375f, false},
        {12.0f, {1.0f, 1.0f, 0.8f}, 0.5f, false},
        {18.0f, {1.0f * 0.75f + 0.2f * 0.25f, 1.0f * 0.75f + 0.2f * 0.25f, 0.8f * 0.75f + 0.4f * 0.25f}, 0.375f, false},
        {23.99f, {0.2f, 0.2f, 0.4f}, 0.0f, true},
    };
    for (const Row& r : rows) {
        manager->SetTimeOfDay(r.hour);
        cY3DVector3 light;
        manager->GetGlobalLight(&light);
        EXPECT_FLOAT_EQ(light.x, r.light.x) << r.hour;
        EXPECT_FLOAT_EQ(light.y, r.light.y) << r.hour;
        EXPECT_FLOAT_EQ(light.z, r.light.z) << r.hour;
        EXPECT_NEAR(manager->GetScatterStrength(), r.haze, r.hour > 23 ? 0.01f : 1e-6f) << r.hour;
        EXPECT_EQ(manager->IsNight(), r.night) << r.hour;
        EXPECT_FLOAT_EQ(manager->GetFloorColor().z, light.z * 0.1f) << r.hour;
    }
    // The manager started in daylight (noon): the night messages follow the light from there.
    Tick();
    EXPECT_EQ(log.Count(kVX9MsgLightingChanged), 5);
    EXPECT_EQ(log.Count(kVX9MsgLightingNightBegan), 2);
    EXPECT_EQ(log.Count(kVX9MsgLightingDayBegan), 1);
    // At the last change (to night) the factors went out with the light change.
    EXPECT_FLOAT_EQ(log.dayFactor, 0.0f);
    EXPECT_FLOAT_EQ(log.nightFactor, 1.0f - 0.2f / 0.8f);
}

TEST_F(LightingWorld, TheLightMapIsSampledByHourAndMonthAndWrapsAtMidnight) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    // Four columns (red 0, 100, 200, 40), twelve months (green = month x 20).
    manager->SetColorMap(kVX9LightMapInstance, ColorMap(
        4, 12, [](uint32 x) { return uint8(x == 3 ? 40 : x * 100); }, [](uint32 y) { return uint8(y * 20); }, 0));
    weather.month = 7; // month index 6
    CityInitialised(terrain);
    manager->SetTimeOfDay(3.0f); // x = 0.5: halfway between columns 0 and 1
    EXPECT_FLOAT_EQ(manager->GetDaylight().x, 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(manager->GetDaylight().y, 120.0f / 255.0f);
    manager->SetTimeOfDay(21.0f); // x = 3.5: between the last column and the first
    EXPECT_FLOAT_EQ(manager->GetDaylight().x, (40.0f * 0.5f + 0.0f * 0.5f) / 255.0f);
    EXPECT_EQ(manager->GetMonth(), 6);
}

TEST_F(LightingWorld, TheMonthIsReadAtStartAndWhenTheDayWraps) {
    weather.month = 8;
    manager->Init();
    EXPECT_EQ(manager->GetMonth(), 7); // a city loaded in August is not lit as in January
    manager->SetTimeOfDay(23.9f);
    weather.month = 9;
    const int asked = weather.asked;
    manager->SetTimeOfDay(0.1f);
    EXPECT_EQ(weather.asked, asked + 1);
    EXPECT_EQ(manager->GetMonth(), 8);
    manager->SetTimeOfDay(23.9f);
    EXPECT_EQ(weather.asked, asked + 1);
}

TEST_F(LightingWorld, ATintBlendsTheLightAndTheHaze) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    CityInitialised(terrain);
    manager->SetTimeOfDay(10.0f);
    const cY3DVector3 haze = manager->GetScatterColor();
    manager->SetLightingTint(cY3DVector3(1.0f, 1.0f, 0.0f), 1.0f);
    cY3DVector3 light;
    manager->GetGlobalLight(&light);
    EXPECT_EQ(light, cY3DVector3(1, 1, 0));
    EXPECT_EQ(manager->GetScatterColor(), cY3DVector3(1, 1, 0));
    EXPECT_EQ(renderer.redraws, 1);
    manager->ResetLightingTint();
    manager->GetGlobalLight(&light);
    EXPECT_EQ(light, cY3DVector3(1, 1, 1));
    EXPECT_EQ(manager->GetScatterColor(), haze);
    EXPECT_EQ(renderer.redraws, 2);
}

TEST_F(LightingWorld, ASnapshotHasNoHazeAndNoNightMessages) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    Retune([](sVX9LightingTuning& t) { t.nighttimeLight = cY3DVector3(0.2f, 0.2f, 0.2f); });
    CityInitialised(terrain);
    properties->SetBoolValue(kRPRenderSnapshot, true);
    manager->SetTimeOfDay(0.0f);
    Tick();
    EXPECT_EQ(manager->GetScatterStrength(), 0.0f);
    EXPECT_EQ(manager->GetScatterColor(), cY3DVector3());
    EXPECT_EQ(log.Count(kVX9MsgLightingNightBegan), 0);
    EXPECT_EQ(log.Count(kVX9MsgLightingChanged), 1);
    EXPECT_TRUE(manager->IsNight());
}

TEST_F(LightingWorld, WithoutATerrainTheViewRedrawsOnlyWhenTheLightMoves) {
    manager->Init();
    Retune([](sVX9LightingTuning& t) { t.nighttimeLight = cY3DVector3(0.2f, 0.2f, 0.2f); });
    EXPECT_TRUE(manager->SetTimeOfDay(0.0f));
    EXPECT_FALSE(manager->SetTimeOfDay(0.5f)); // the same night key: nothing to redraw
    EXPECT_TRUE(manager->SetTimeOfDay(5.0f));
    EXPECT_FALSE(manager->SetTimeOfDay(std::nanf("")));
    Tick();
    EXPECT_EQ(log.Count(kVX9MsgLightingChanged), 0); // nobody is told before a terrain exists
}

TEST_F(LightingWorld, TheShadowQualitySwitchesHillShadows) {
    properties->SetIntValue(kRPShadowQuality, 3);
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    CityInitialised(terrain);
    EXPECT_TRUE(manager->HillShadowsOn());
    properties->SetIntValue(kRPShadowQuality, 2);
    Send(kVX9MsgRenderPropertiesChanged);
    EXPECT_EQ(log.Count(kVX9MsgLightingChanged), 0);
    EXPECT_EQ(renderer.redraws, 0);
    properties->SetIntValue(kRPShadowQuality, 1);
    properties->SetFloatValue(kRPLightingUpdateDelta, 0.5f);
    Send(kVX9MsgRenderPropertiesChanged);
    EXPECT_FALSE(manager->HillShadowsOn());
    EXPECT_EQ(log.Count(kVX9MsgLightingChanged), 1);
    EXPECT_EQ(renderer.redraws, 1);
    EXPECT_FLOAT_EQ(VX9LightingTuning().lightingUpdateDelta, 0.5f);
}

TEST_F(LightingWorld, TheViewTurnsTheLight) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    CityInitialised(terrain);
    const cY3DVector3 before = manager->GetShadowDirection();
    int32 pair[2] = {2, 1};
    Send(kVX9MsgViewZoomRotationChanged, 0, 0, pair);
    const cY3DVector3 after = manager->GetShadowDirection();
    EXPECT_FLOAT_EQ(after.x, -before.z);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.x);
}

TEST(LightingColourMaps, TestPatternQuadrants) {
    const auto map = MakeTestPattern();
    EXPECT_EQ(map->Color(32, 32), cY3DVector3(0, 0, 0));
    EXPECT_EQ(map->Color(33, 33), cY3DVector3(1, 1, 0));
    EXPECT_EQ(map->Color(33, 0), cY3DVector3(1, 0, 0));
    EXPECT_EQ(map->Color(0, 63), cY3DVector3(0, 1, 0));
}

TEST(LightingTuning, ValuesThatDivideAreKeptInRange) {
    VX9ResetLightingTuning();
    cVXPropertyHolder holder;
    cVXPropertyHelp::SetPropertyValue(&holder, kVX9PropNightThreshold, 1.0f);
    cVXPropertyHelp::SetPropertyValue(&holder, kVX9PropHillShadowFadeDepth, 0.0f);
    cVXPropertyHelp::SetPropertyValue(&holder, kVX9PropSunPitch, 30.0f);
    cVXPropertyHelp::SetPropertyValue(&holder, kVX9PropDaytimeLight, std::vector<float>{0.9f, 0.8f, 0.7f});
    cVXPropertyHelp::SetPropertyValue(&holder, kVX9PropNighttimeLight, std::vector<float>{0.1f, 0.2f});
    VX9ReadLightingTuning(&holder);
    const sVX9LightingTuning& t = VX9LightingTuning();
    EXPECT_FLOAT_EQ(t.nightThreshold, 0.8f);
    EXPECT_FLOAT_EQ(t.hillShadowFadeDepth, 50.0f);
    EXPECT_FLOAT_EQ(t.sunPitch, 30.0f);
    EXPECT_EQ(t.daytimeLight, cY3DVector3(0.9f, 0.8f, 0.7f));
    EXPECT_EQ(t.nighttimeLight, cY3DVector3(1, 1, 1)); // two values are not a colour
    VX9ResetLightingTuning();
}

TEST_F(LightingWorld, EachManagerStartsFromTheBuiltInTuning) {
    // What an earlier manager read from its lighting exemplar (or set from the render properties)
    // is not where a new manager without an exemplar starts.
    sVX9LightingTuning& earlier = VX9LightingTuning();
    earlier.daytimeLight = cY3DVector3(0.2f, 0.3f, 0.4f);
    earlier.textureFloor = 0.5f;
    earlier.testEnvironmentMap = true;
    earlier.lightingUpdateDelta = 0.5f;
    ASSERT_TRUE(manager->Init());
    cY3DVector3 light;
    manager->GetGlobalLight(&light);
    EXPECT_EQ(light, cY3DVector3(1, 1, 1));
    EXPECT_EQ(manager->GetFloorColor(), cY3DVector3(0.1f, 0.1f, 0.1f));
    EXPECT_FALSE(VX9LightingTuning().testEnvironmentMap);
    EXPECT_FLOAT_EQ(VX9LightingTuning().lightingUpdateDelta, sVX9LightingTuning().lightingUpdateDelta);
}

// The player's render properties still hold the light update threshold they set (in the settings
// file, on the command line, or while an earlier city was open): a new manager starts with it, as
// one that was running took it when it changed.
TEST_F(LightingWorld, ANewManagerTakesTheUpdateThresholdOfTheRenderProperties) {
    properties->SetFloatValue(kRPLightingUpdateDelta, 0.05f);
    ASSERT_TRUE(manager->Init());
    EXPECT_FLOAT_EQ(VX9LightingTuning().lightingUpdateDelta, 0.05f);
    // At its built-in value the render property leaves the threshold to the lighting exemplar.
    manager->Shutdown();
    properties->SetFloatValue(kRPLightingUpdateDelta, sVX9LightingTuning().lightingUpdateDelta);
    VX9LightingTuning().lightingUpdateDelta = 0.5f;
    ASSERT_TRUE(manager->Init());
    EXPECT_FLOAT_EQ(VX9LightingTuning().lightingUpdateDelta, sVX9LightingTuning().lightingUpdateDelta);
}

TEST_F(LightingWorld, ATerrainWithoutCellsIsNotTaken) {
    // A city made without a size has a terrain with no vertices to read.
    GridTerrain& empty = MakeTerrain(0, 0);
    ASSERT_TRUE(manager->Init());
    CityInitialised(empty);
    cY3DVector3 n;
    manager->GetTerrainNormalClamped(8.0f, 8.0f, n);
    EXPECT_EQ(empty.normalAsked, cY3DVector3(0, 0, 0)); // the terrain is never asked
    GridTerrain& real = MakeTerrain(4, 4);
    CityInitialised(real);
    manager->GetTerrainNormalClamped(8.0f, 8.0f, n);
    EXPECT_EQ(real.normalAsked, cY3DVector3(8, 0, 8));
}

TEST_F(LightingWorld, ANewManagerLightsAnUpwardFaceByTheSunBeforeAnyViewChange) {
    // No terrain and no zoom or rotation change yet: the sun and sky still light the ground, so
    // the first frame at the farthest zoom is not drawn in the ambient light alone.
    manager->Init();
    const cY3DVector3 up = manager->GetColor(cY3DVector3(0, 1, 0));
    EXPECT_GT(up.x, 0.3f);
    EXPECT_GT(up.z, 0.3f);
}

// The colour maps come from image resources of the colour-map group: a 2 x 2 bitmap of 24 bits a
// pixel (top row red, green; bottom row blue, magenta) stands in at the light map's instance.
TEST(LightingColourMaps, AMapIsReadFromItsImageResourceAndAMissingOneStaysAbsent) {
    std::vector<uint8> f;
    const auto u16 = [&](uint32 v) { f.insert(f.end(), {uint8(v), uint8(v >> 8)}); };
    const auto u32 = [&](uint32 v) {
        f.insert(f.end(), {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)});
    };
    f.insert(f.end(), {'B', 'M'});
    for (uint32 v : {54u + 16u, 0u, 54u, 40u, 2u, 2u})
        u32(v);
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    f.insert(f.end(), {255, 0, 0, 255, 0, 255, 0, 0}); // bottom row, bytes blue, green, red
    f.insert(f.end(), {0, 0, 255, 0, 255, 0, 0, 0});   // top row

    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    segment->mRecords[cKWPersistResourceKey(kQPImageResourceType, 0xA9179251, kVX9LightMapInstance)] = f;
    rm->RegisterDBSegment(*segment);
    rm->RegisterObjectFactory(0x656ddc30, kQPImageResourceType, new cKWPersistBufferResourceFactory);
    QP::spRM = rm;

    const auto map = CreateColorMap(kVX9LightMapInstance);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, 2u);
    EXPECT_EQ(map->height, 2u);
    EXPECT_EQ(map->image.rowLength, 2u);
    EXPECT_EQ(map->Color(0, 0), cY3DVector3(1, 0, 0));
    EXPECT_EQ(map->Color(1, 0), cY3DVector3(0, 1, 0));
    EXPECT_EQ(map->Color(0, 1), cY3DVector3(0, 0, 1));
    EXPECT_EQ(map->Color(1, 1), cY3DVector3(1, 0, 1));
    // The fourth byte is the buffer's alpha, read the same way.
    cQPBuffer buffer(kQPImageResourceType, 0xA9179251, kVX9LightMapInstance, cKWBufferColorType::kColorTypeARGB8888);
    ASSERT_NE(buffer.Buffer(), nullptr);
    EXPECT_EQ(map->image.Pixel(1, 1)[3], uint8(buffer.Buffer()->GetPixel(1, 1) >> 24));
    // The extraction alone gives the same image, and leaves it untouched without a buffer.
    cImageARGB8 image;
    EXPECT_TRUE(ExtractImageFromBuffer(buffer.Buffer(), &image));
    EXPECT_EQ(image.rowLength, 2u);
    EXPECT_EQ(image.pixels, map->image.pixels);
    EXPECT_FALSE(ExtractImageFromBuffer(nullptr, &image));
    EXPECT_FALSE(ExtractImageFromBuffer(buffer.Buffer(), nullptr));
    EXPECT_EQ(image.pixels, map->image.pixels);

    EXPECT_EQ(CreateColorMap(kVX9ScatterMapInstance), nullptr) << "no resource at that instance";
    QP::spRM = nullptr;
    EXPECT_EQ(CreateColorMap(kVX9LightMapInstance), nullptr) << "no resource manager";
}

TEST_F(LightingWorld, TheFactorsFollowTheLightMapDownToItsDarkestRed) {
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    // Eight columns over the day; the darkest red (51, 0.2) is where the night factor reaches 1.
    static const uint8 reds[8] = {51, 51, 255, 255, 255, 255, 102, 51};
    manager->SetColorMap(kVX9LightMapInstance, ColorMap(8, 1, [](uint32 x) { return reds[x]; },
                                                        [](uint32) { return uint8(255); }, 255));
    CityInitialised(terrain);
    struct Row {
        float hour;
        float day, night;
        bool isNight;
    };
    const Row rows[] = {
        {12.0f, 1.0f, 0.0f, false},          // full day
        {18.0f, 0.0f, 1.0f - 0.2f / 0.6f, true}, // red 0.4
        {21.0f, 0.0f, 1.0f, true},           // the darkest red
        {4.5f, 0.0f, 1.0f - 0.4f / 0.6f, true},  // halfway between 0.2 and 1.0: 0.6 (the day wrapped)
        {5.25f, 0.0f, 0.0f, false},          // 0.8, the threshold itself, is day
        {9.0f, 1.0f, 0.0f, false},
    };
    for (const Row& r : rows) {
        log.dayFactor = log.nightFactor = -1;
        EXPECT_TRUE(manager->SetTimeOfDay(r.hour)) << r.hour;
        EXPECT_NEAR(log.dayFactor, r.day, 1e-4) << r.hour;
        EXPECT_NEAR(log.nightFactor, r.night, 1e-4) << r.hour;
        EXPECT_EQ(manager->IsNight(), r.isNight) << r.hour;
    }
    Tick();
    EXPECT_EQ(log.Count(kVX9MsgLightingNightBegan), 1);
    EXPECT_EQ(log.Count(kVX9MsgLightingDayBegan), 1);
}

TEST_F(LightingWorld, SmallStepsAddUpUntilTheyCount) {
    // The light rises from 0.2 to 1 between 3.43 h and 6.86 h; with a threshold of 0.05 the steps of
    // a clock ticking every minute report a change every few minutes, measured from the last
    // report and not from the last minute.
    GridTerrain& terrain = MakeTerrain(4, 4);
    manager->Init();
    Retune([](sVX9LightingTuning& t) {
        t.nighttimeLight = cY3DVector3(0.2f, 0.2f, 0.2f);
        t.lightingUpdateDelta = 0.05f;
    });
    CityInitialised(terrain);
    manager->SetTimeOfDay(3.0f);
    int reports = 0;
    cY3DVector3 reported;
    manager->GetGlobalLight(&reported);
    for (int minute = 1; minute <= 4 * 60; ++minute) {
        const bool changed = manager->SetTimeOfDay(3.0f + minute / 60.0f);
        cY3DVector3 light;
        manager->GetGlobalLight(&light);
        const float moved = std::sqrt(3.0f) * std::fabs(light.x - reported.x);
        EXPECT_EQ(changed, moved > 0.05f) << minute;
        if (changed) {
            ++reports;
            reported = light;
        }
    }
    // 0.8 of red, green and blue together is 0.8 x sqrt 3 = 1.39 of distance: 27 reports of at
    // least 0.05 and a little more.
    EXPECT_GE(reports, 20);
    EXPECT_LE(reports, 28);
    // The last rise, too small to count, is not reported.
    cY3DVector3 light;
    manager->GetGlobalLight(&light);
    EXPECT_EQ(light, cY3DVector3(1, 1, 1));
    EXPECT_LT(reported.x, 1.0f);
    EXPECT_LE(std::sqrt(3.0f) * (1.0f - reported.x), 0.05f);
}
