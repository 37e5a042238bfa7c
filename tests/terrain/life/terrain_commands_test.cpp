// The terrain's script commands, as the command server delivers them: every parameter is checked, a
// failure is status 2 and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/commands/kw_command_server.h"
#include "os/alerts.h"
#include "terrain/terrain_classes.h"
#include "terrain/terrain_world.h"
#include "util/data/jn_variant.h"

using namespace terraintest;

namespace {

constexpr uint32 kGetAltitude = 0x0C4A6AF0, kSetAltitude = 0x0C4A6AF1, kGetCellAltitude = 0x0C4A6AF2,
                 kSetCellAltitude = 0x0C4A6AF3, kGetSeaLevel = 0x0C4A6AF4, kSetSeaLevel = 0x0C4A6AF5,
                 kApplyTerrainBrush = 0x0C4A6AF6;

struct Result {
    std::optional<int32> status;
    std::optional<float> value;
};

class TerrainCommands : public TerrainWorld {
protected:
    void SetUp() override { Start(16, 16); }

    // Runs the command with the unsigned parameters first, then the float ones.
    Result Run(uint32 id, std::vector<float> floats, std::vector<uint32> unsigneds = {}) {
        cJNAutoRefCount<cKWCommandParameterSet> in(new cKWCommandParameterSet);
        uint32 i = 0;
        for (uint32 u : unsigneds) {
            cJNVariant v;
            v.SetValUint32(u);
            in->SetParameter(i++, v);
        }
        for (float f : floats) {
            cJNVariant v;
            v.SetValFloat32(f);
            in->SetParameter(i++, v);
        }
        return RunWith(id, in);
    }
    // Runs the command as a script calls it: every parameter a Lua number (a double).
    Result RunScript(uint32 id, std::vector<double> numbers) {
        cJNAutoRefCount<cKWCommandParameterSet> in(new cKWCommandParameterSet);
        for (uint32 i = 0; i < numbers.size(); ++i) {
            cJNVariant v;
            v.SetValFloat64(numbers[i]);
            in->SetParameter(i, v);
        }
        return RunWith(id, in);
    }
    // Delivers the command with its parameters; its status and first result.
    Result RunWith(uint32 id, cKWCommandParameterSet* in) {
        cJNAutoRefCount<cKWCommandParameterSet> out(new cKWCommandParameterSet);
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(id);
        message->SetVoid1(static_cast<cIKWCommandParameterSet*>(in));
        message->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
        terrain->DoMessage(message);
        Result r;
        int32 status = 0;
        if (cIKWVariant* s = out->GetParameter(kKWCommandStatusParameterID); s && s->GetValSint32(status))
            r.status = status;
        float value = 0;
        if (cIKWVariant* v = out->GetParameter(0); v && v->GetValFloat32(value))
            r.value = value;
        return r;
    }
};

} // namespace

TEST(TerrainClasses, TheClassIdsOfTheTerrainAndTheSurfaceWater) {
    EXPECT_EQ(KWCOM_cLNDTerrainCLSID(), 0xE98F9525u);
    EXPECT_EQ(KWCOM_cLNDSurfaceWaterCLSID(), 0x0B8DA7DBu);
}

TEST_F(TerrainCommands, TheHeightMapFaceIsTheTerrainAndItsCityRectangleSpansItsCells) {
    void* face = nullptr;
    ASSERT_TRUE(terrain->QueryInterface(kILNDTerrainMapIID, &face));
    cILNDTerrainMap* map = static_cast<cILNDTerrainMap*>(face);
    EXPECT_EQ(map, static_cast<cILNDTerrain*>(terrain));
    EXPECT_EQ(map->CellCountX(), 16);
    map->Release();
    LNDRect rect{1, 2, 3, 4};
    terrain->GetCityRectInTerrainGridUnits(rect);
    EXPECT_EQ(rect, (LNDRect{0, 0, 16, 16}));
}

TEST_F(TerrainCommands, AltitudesAtPositionsAndVertices) {
    Alt(3, 4) = 70;
    EXPECT_EQ(Run(kGetAltitude, {48, 64}).value, 70.0f);
    EXPECT_EQ(Run(kGetAltitude, {-1, 64}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Run(kGetAltitude, {48}).status, kKWCommandStatusFailed) << "a missing parameter fails";
    EXPECT_EQ(Run(kGetCellAltitude, {}, {3, 4}).value, 70.0f);
    EXPECT_EQ(Run(kGetCellAltitude, {}, {17, 4}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Run(kGetCellAltitude, {}, {3}).status, kKWCommandStatusFailed);

    EXPECT_FALSE(Run(kSetAltitude, {100, 200, 90}).status);
    EXPECT_EQ(Alt(6, 12), 90.0f) << "(100, 200) is vertex (6, 12)";
    EXPECT_EQ(Run(kSetAltitude, {100, 300, 90}).status, kKWCommandStatusFailed) << "outside a 256 x 256 terrain";
    EXPECT_EQ(Run(kSetAltitude, {100, 200}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Run(kSetAltitude, {100, 200, NAN}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Alt(6, 12), 90.0f);
}

TEST_F(TerrainCommands, SetCellAltitudeTakesAVertexOrARectangle) {
    WithView();
    // Three or four parameters: the vertex (x0, z0) with h from parameter 2.
    std::vector<uint32> xz = {2, 3};
    EXPECT_FALSE(Run(kSetCellAltitude, {65}, xz).status);
    EXPECT_EQ(Alt(2, 3), 65.0f);
    EXPECT_EQ(Alt(3, 3), 50.0f);
    EXPECT_FALSE(Run(kSetCellAltitude, {66, 1}, xz).status) << "a fourth parameter is ignored";
    EXPECT_EQ(Alt(2, 3), 66.0f);
    // Five: the rectangle, h from parameter 4.
    EXPECT_FALSE(Run(kSetCellAltitude, {40}, {1, 1, 3, 2}).status);
    EXPECT_EQ(Alt(3, 2), 40.0f);
    EXPECT_EQ(Alt(4, 2), 50.0f);
    Deliver();
    posts.seen.clear();
    EXPECT_FALSE(Run(kSetCellAltitude, {30}, {5, 5, 4, 5}).status) << "an inverted rectangle changes nothing";
    EXPECT_EQ(Alt(5, 5), 50.0f);
    Deliver();
    EXPECT_EQ(posts.OfType(kLNDMessageTerrainRedisplay).size(), 1u) << "but still redisplays";
    EXPECT_EQ(Run(kSetCellAltitude, {40}, {1, 1, 17, 2}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Run(kSetCellAltitude, {INFINITY}, {1, 1}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Run(kSetCellAltitude, {}, {1, 1}).status, kKWCommandStatusFailed);
}

// A script's numbers for vertex coordinates that are no vertex of the grid (not a number, an
// infinity, a whole turn of the 32 bits past a real vertex) fail the command; they are never taken as
// the vertex they would wrap to.
TEST_F(TerrainCommands, VertexCoordinatesFromAScriptThatAreNoVertexFail) {
    const double turn = 4294967296.0;
    EXPECT_EQ(RunScript(kGetCellAltitude, {3, 4}).value, 50.0f) << "a real vertex";
    EXPECT_FALSE(RunScript(kSetCellAltitude, {3.0, 4.0, 60}).status);
    EXPECT_EQ(Alt(3, 4), 60.0f);
    for (const double bad : {double(NAN), -double(INFINITY), double(INFINITY), -turn, turn + 3, -turn + 3, -1.0, 1e300}) {
        EXPECT_EQ(RunScript(kGetCellAltitude, {bad, 4}).status, kKWCommandStatusFailed) << bad;
        EXPECT_EQ(RunScript(kGetCellAltitude, {3, bad}).status, kKWCommandStatusFailed) << bad;
        EXPECT_EQ(RunScript(kSetCellAltitude, {bad, 4, 90}).status, kKWCommandStatusFailed) << bad;
        EXPECT_EQ(RunScript(kSetCellAltitude, {3, 4, bad, 4, 90}).status, kKWCommandStatusFailed) << bad;
        EXPECT_EQ(RunScript(kSetCellAltitude, {0, 0, 3, bad, 90}).status, kKWCommandStatusFailed) << bad;
    }
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            ASSERT_EQ(Alt(x, z), x == 3 && z == 4 ? 60.0f : 50.0f) << x << "," << z;
}

// "SetCellAltitude" keeps a height past the brushes' limits as it is, up to 65535 either way; past
// that the ground is drawn in torn pieces and, at the top of the floats, the height between two
// vertices is minus infinity. Such a height fails the command and changes nothing.
TEST_F(TerrainCommands, SetCellAltitudeTakesHeightsUpToWhatTheGroundCanBe) {
    WithView();
    for (const double kept : {1000.0, 65535.0, -65535.0, 0.5})
        EXPECT_FALSE(RunScript(kSetCellAltitude, {8, 8, kept}).status) << kept;
    EXPECT_EQ(Alt(8, 8), 0.5f);
    EXPECT_FALSE(RunScript(kSetCellAltitude, {2, 2, 3, 3, 65535.0}).status);
    EXPECT_EQ(Alt(3, 3), 65535.0f) << "kept as it is, past the brushes' limits";
    Alt(3, 3) = Alt(2, 2) = Alt(2, 3) = Alt(3, 2) = 50.0f;
    for (const double bad : {65536.0, -65536.0, 1.0e9, 3.0e38, -3.0e38}) {
        EXPECT_EQ(RunScript(kSetCellAltitude, {8, 8, bad}).status, kKWCommandStatusFailed) << bad;
        EXPECT_EQ(RunScript(kSetCellAltitude, {4, 4, 9, 9, bad}).status, kKWCommandStatusFailed) << bad;
    }
    for (int32 z = 0; z <= 16; ++z)
        for (int32 x = 0; x <= 16; ++x)
            ASSERT_EQ(Alt(x, z), x == 8 && z == 8 ? 0.5f : 50.0f) << x << "," << z;
    EXPECT_TRUE(std::isfinite(terrain->GetAltitude(130.0f, 130.0f)));
}

TEST_F(TerrainCommands, SeaLevel) {
    terrain->SetSeaLevel(12.0f);
    EXPECT_EQ(Run(kGetSeaLevel, {}).value, 12.0f);
    EXPECT_EQ(Run(kSetSeaLevel, {250}).status, kKWCommandStatusFailed);
    EXPECT_EQ(Run(kSetSeaLevel, {}).status, kKWCommandStatusFailed);
    Deliver();
    posts.seen.clear();
    EXPECT_FALSE(Run(kSetSeaLevel, {30}).status);
    Deliver();
    EXPECT_EQ(posts.OfType(kLNDMessageSeaLevelChanged).size(), 1u);
    EXPECT_EQ(terrain->GetSeaLevel(), 30.0f);
}

TEST_F(TerrainCommands, ApplyTerrainBrushNeedsABrushAndTwoPoints) {
    EXPECT_EQ(Run(kApplyTerrainBrush, {10, 10, 20}, {0x1234}).status, kKWCommandStatusFailed) << "four parameters";
    EXPECT_EQ(Run(kApplyTerrainBrush, {10, 10, 20, 20}, {0x1234}).status, kKWCommandStatusFailed) << "no such brush";
    EXPECT_EQ(Run(kApplyTerrainBrush, {10, 10, 20, 999}, {0x1234}).status, kKWCommandStatusFailed) << "outside";
}

// A brush that cannot be applied fails the command, and the command log says why: no such brush,
// or a falloff texture that cannot be loaded (the ground stays as it was). With its texture the
// same brush is done.
TEST_F(TerrainCommands, ApplyTerrainBrushSaysWhyABrushCannotBeApplied) {
    FakeFalloffTextures textures;
    LNDSetFalloffTextures(&textures);
    for (const auto& [id, texture] : {std::pair<uint32, uint32>{0x100, 0x77}, {0x101, 0x78}}) {
        std::string props = "0x8A020200:{\"Texture\"}=Uint32:0:{0x" + Hex(texture) + "}\n";
        props += "0x8A020202:{\"Sizes\"}=Float32:5:{64,64,64,64,64}\n";
        props += "0x8A020203:{\"Strengths\"}=Float32:5:{0.5,0.5,0.5,0.5,0.5}\n";
        props += "0x8A020204:{\"Reference\"}=Uint8:0:{100}\n0x8A020205:{\"Function\"}=Uint32:0:{0}\n";
        StoreExemplar({0x6534284A, kLNDBrushGroup, id}, props, 5);
    }
    textures.Flat(0x78, 4, 4, 200);
    cLNDTerrain::StaticShutdown();
    Start(16, 16);
    const std::vector<float> before = Altitudes();

    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string log = std::string(tmp ? tmp : "/tmp") + "/terrain_brush_reasons_" +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".log";
    std::remove(log.c_str());
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    const Result missing = Run(kApplyTerrainBrush, {128, 128, 128, 128}, {0x100});
    const Result unknown = Run(kApplyTerrainBrush, {128, 128, 128, 128}, {0x1234});
    platform::SetConsoleLogFile("");
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(log.c_str());

    EXPECT_EQ(missing.status, kKWCommandStatusFailed);
    EXPECT_EQ(unknown.status, kKWCommandStatusFailed);
    EXPECT_NE(said.find("ApplyTerrainBrush: the falloff texture 0x00000077 of brush 0x00000100 cannot be loaded"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("ApplyTerrainBrush: no brush 0x00001234"), std::string::npos) << said;
    EXPECT_EQ(Altitudes(), before);

    EXPECT_EQ(Run(kApplyTerrainBrush, {128, 128, 128, 128}, {0x101}).status, kKWCommandStatusDone);
    EXPECT_NE(Altitudes(), before);
}

// Once the city is up the terrain starts its view and takes the camera's zoom, which picks the
// spread of the textures and the brushes' sizes; a zoom message changes it later. Zooms past the
// ends of the range are held to it.
TEST_F(TerrainCommands, AfterTheCityIsUpTheZoomIsTheCamerasAndFollowsItsMessages) {
    WithView();
    FakeViewUtilities camera;
    QP::spViewUtilities = &camera;
    for (const auto& [zoom, expected] : {std::pair{3, 3u}, {9, 4u}, {-1, 0u}}) {
        camera.zoom = zoom;
        terrain->SetZoomIndex(2);
        terrain->DoPostCityInit();
        EXPECT_EQ(terrain->ZoomIndex(), expected) << "camera at zoom " << zoom;
    }
    QP::spViewUtilities = nullptr;
    EXPECT_EQ(view.inits, 3);
    terrain->SetZoomIndex(2);
    terrain->DoPostCityInit();
    EXPECT_EQ(terrain->ZoomIndex(), 2u) << "without view utilities the zoom stays";

    const uint32 settings[2] = {1, 0};
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(0xA6B79602);
    message->SetVoid2(const_cast<uint32*>(settings));
    terrain->DoMessage(message);
    EXPECT_EQ(terrain->ZoomIndex(), 1u);
}
