// The terrain brushes in the started game: a stroke given as the game's text command, the way the
// console and scripts give it, raises and lowers the land with the starter data's brushes (their
// falloff textures come from the game's resources), and the lake the rain brush fills and the spring
// the spring brush makes are saved with the city and come back when it is loaded.
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "terrain/lnd_terrain.h"
#include "terrain/water/lnd_surface_water.h"

using namespace citylife;

namespace {

class CityTerrainBrushes : public CityAppTest {
protected:
    // The starter data's terrain: its tuning, the brushes and their falloff textures.
    void SetUp() override {
        const std::string data = std::string(VELDRANE_DATA_FOLDER) + "/";
        for (const char* name : {"Terrain.dat", "TerrainTextures.dat"})
            folder.CopyFile(data + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
    }
    // A new city of 64 cells a side.
    bool MakeLand() {
        app->GetNewCitySpecification()->citySize = 1024.0f;
        return MakeCity() != nullptr && Terrain() != nullptr && Terrain()->VertexTotal() == 65 * 65;
    }
    cLNDTerrain* Terrain() const {
        void* impl = nullptr;
        cIVX9City* city = app->GetCity();
        if (city == nullptr || city->GetTerrain() == nullptr ||
            !city->GetTerrain()->QueryInterface(kLNDTerrainImplIID, &impl) || impl == nullptr)
            return nullptr;
        auto* terrain = static_cast<cLNDTerrain*>(impl);
        terrain->Release();
        return terrain;
    }
    cLNDSurfaceWater* Water() const {
        void* impl = nullptr;
        cIVX9City* city = app->GetCity();
        if (city == nullptr || city->GetSurfaceWater() == nullptr ||
            !city->GetSurfaceWater()->QueryInterface(kLNDSurfaceWaterImplIID, &impl) || impl == nullptr)
            return nullptr;
        auto* water = static_cast<cLNDSurfaceWater*>(impl);
        water->Release();
        return water;
    }
    // One stroke at world (x, z) through the command server; true when the command says it was done.
    bool Stroke(eLNDBrushType type, float x, float z, float strength) {
        uint32 id = 0;
        if (!Terrain()->GetBrushExemplarID(type, id))
            return false;
        cIKWCommandServer* server = QP::spCommandServer;
        cJNAutoRefCount<cIKWCommandParameterSet> out;
        if (server == nullptr || !server->CreateCommandParameterSet(out.AsPPTypeParam()))
            return false;
        const std::string at = std::to_string(x) + " " + std::to_string(z);
        const std::string text =
            "ApplyTerrainBrush " + std::to_string(id) + " " + at + " " + at + " " + std::to_string(strength);
        return server->ExecuteCommand(text.c_str(), kKWCommandTextToNul, out) == kKWCommandStatusDone;
    }
    float Altitude(float x, float z) const { return Terrain()->GetAltitude(x, z); }
};

TEST_F(CityTerrainBrushes, AStrokeThroughTheCommandRaisesAndLowersTheLand) {
    ASSERT_TRUE(MakeLand());
    const float x = float(Terrain()->CellCountX()) * 8.0f, z = float(Terrain()->CellCountZ()) * 8.0f;
    const float ground = Altitude(x, z);
    const float far = Altitude(x + 400.0f, z);

    ASSERT_TRUE(Stroke(kBrushRaiseLower, x, z, 3.0f));
    const float raised = Altitude(x, z);
    EXPECT_GT(raised, ground) << "the land under the brush rose";
    EXPECT_EQ(Altitude(x + 400.0f, z), far) << "land beyond the brush is left alone";

    ASSERT_TRUE(Stroke(kBrushRaiseLower, x, z, -3.0f));
    ASSERT_TRUE(Stroke(kBrushRaiseLower, x, z, -3.0f));
    EXPECT_LT(Altitude(x, z), raised) << "and the lowering stroke took it down again";
    EXPECT_LT(Altitude(x, z), ground);
}

TEST_F(CityTerrainBrushes, ALakeAndASpringAreSavedWithTheCity) {
    ASSERT_TRUE(MakeLand());
    ASSERT_NE(Water(), nullptr);
    const float x = float(Terrain()->CellCountX()) * 8.0f, z = float(Terrain()->CellCountZ()) * 8.0f;
    // A pit well above the sea, filled by the rain; a spring beside it.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Stroke(kBrushRaiseLower, x + 160.0f, z, 3.0f));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Stroke(kBrushRaiseLower, x, z, 3.0f));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Stroke(kBrushRaiseLower, x + 160.0f, z, -3.0f));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Stroke(kBrushRain, x + 160.0f, z, 3.0f));
    ASSERT_TRUE(Stroke(kBrushSpring, x, z, 1.0f));
    const std::vector<cLNDSurfaceWater::tWaterInfo> before = Water()->Records();
    const int32 pit = Terrain()->GetTerrainGridIndex(x + 160.0f, z);
    ASSERT_GT(before[size_t(pit)].depth, 0.0f) << "the rain filled the pit";
    float springs = 0;
    for (const cLNDSurfaceWater::tWaterInfo& w : before)
        springs += w.springFlow;
    ASSERT_GT(springs, 0.0f) << "the spring brush made a spring";

    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    ASSERT_NE(Water(), nullptr);
    const std::vector<cLNDSurfaceWater::tWaterInfo>& after = Water()->Records();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(after[i].depth, before[i].depth);
        ASSERT_EQ(after[i].springFlow, before[i].springFlow);
        ASSERT_EQ(after[i].flow[0], before[i].flow[0]);
        ASSERT_EQ(after[i].flow[1], before[i].flow[1]);
        ASSERT_EQ(after[i].velocity, before[i].velocity);
        ASSERT_EQ(after[i].sediment, before[i].sediment);
    }
}

} // namespace
