// The -StarterPieces viewing switch in the running game: a new city gets the hill with its road
// pieces (and the overpass) lying on the ground, kept by the city after the hill is announced,
// drawn by the renderer, and the view turned as the switch asks.
#include <gtest/gtest.h>

#include <cmath>

#include "app/city_life/city_app_fixture.h"
#include "framework/core/qp_pointers.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "view/vx9_view3d_win.h"

namespace cityviewstarterpieces {

class CityViewStarterPieces : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:3 -StarterPieces:1"; }

    void SetUp() override {
        // The road textures, the overpass's exemplar and model.
        for (const char* name : {"Networks.dat", "UI.dat", "Occupants.dat", "Models.dat", "TerrainTextures.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
    }
};

TEST_F(CityViewStarterPieces, ANewCityHasThePiecesOnItsHillDrawnAndTheViewTurned) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_NE(QP::spRenderer, nullptr);
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
        Run(1);
    Run(4); // the hill's announcement delivered, the pieces drawn
    cILNDTerrain* terrain = QP::spTerrain;
    ASSERT_NE(terrain, nullptr);
    const int32 cx = terrain->CellCountX() / 2, cz = terrain->CellCountZ() / 2;
    EXPECT_GT(terrain->GetAltitudeAtVertex(cx, cz) - terrain->GetAltitudeAtVertex(0, 0), 60.0f) << "the hill";

    tVX9OccupantList list;
    QP::spOccupantManager->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
    uint32 pieces = 0, prebuilt = 0, drawn = 0;
    for (cIVX9Occupant* o : list) {
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
            continue;
        auto* piece = dynamic_cast<cVX9NetworkOccupant*>(face.get());
        ASSERT_NE(piece, nullptr);
        ++pieces;
        if (auto* overpass = dynamic_cast<cVX9NetworkOccupantWithPreBuiltModel*>(piece)) {
            ++prebuilt;
            EXPECT_EQ(overpass->GetSupportModelId(), 0x20u);
            // What the renderer is given for the view: the piece, its deck and the piers.
            cIY3DModelInstance* models[4] = {};
            int32 count = 0;
            overpass->GetModelInstances(3, 1, models, 4, count);
            EXPECT_EQ(count, 3);
            EXPECT_NE(overpass->GetModel(), nullptr) << "its deck";
            EXPECT_NE(overpass->GetSupportModel(), nullptr) << "the piers it stands on";
            for (int32 i = 0; i < count; ++i)
                models[i]->Release();
            float min[3], max[3];
            overpass->GetBoundingBox(min, max);
            EXPECT_GT(max[1] - piece->GetVertexHeight(0), 5.0f) << "the box reaches over the deck";
        }
        uint32 x = 0, z = 0;
        piece->GetOccupiedCell(x, z);
        EXPECT_LE(std::abs(int32(x) - cx), 4) << "around the centre";
        EXPECT_LE(std::abs(int32(z) - cz), 4);
        for (uint32 k = 0; k < 4; ++k) {
            const int32 vx = int32(x) + (k >= 2 ? 1 : 0), vz = int32(z) + (k == 1 || k == 2 ? 1 : 0);
            EXPECT_FLOAT_EQ(piece->GetVertexHeight(k), terrain->GetAltitudeAtVertex(vx, vz))
                << "(" << x << ", " << z << ") corner " << k << " on the ground";
        }
        EXPECT_TRUE(piece->IsUsable());
        drawn += piece->IsFlagSet(kVX9OccupantFlagModelsInRenderer);
    }
    QP::spOccupantManager->ReleaseOccupantList(list);
    EXPECT_EQ(pieces, 21u) << "twenty road pieces and the overpass";
    EXPECT_EQ(prebuilt, 1u);
    EXPECT_EQ(drawn, pieces) << "every piece is in the renderer";
    EXPECT_EQ(renderer->GetDrawContext()->rotation, 1) << "the view turned as asked";
}

} // namespace cityviewstarterpieces
