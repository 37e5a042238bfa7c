#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/city_fakes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/recording_renderer.h"
#include "occupants/walls/vx9_lot_retaining_wall_model.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"
#include "props/vx_property_help.h"

namespace {

using Wall = cVX9LotRetainingWallOccupant;

class RetainingWalls : public occtest::CityWorld {
protected:
    // The wall occupant filed at the lot's location cell, or null.
    cJNAutoRefCount<Wall> WallAt(const occtest::FakeLot& lot) {
        cIVX9Occupant* found = nullptr;
        cJNAutoRefCount<Wall> wall;
        if (manager->GetFirstOccupantByStandardCityCell(found, lot.rect.left, lot.rect.top,
                                                        kVX9OccupantTypeLotRetainingWall)) {
            wall = static_cast<Wall*>(found);
            found->Release();
        }
        return wall;
    }
    // A levelled lot (10, 20)-(11, 22) at 100 on flat ground at 0 with its wall filed; the wall.
    cJNAutoRefCount<Wall> WalledLot(occtest::FakeLot*& lot) {
        terrain.flat = 0.0f;
        lot = &AddLot(10, 20, 11, 22, 100.0f, true);
        EXPECT_TRUE(Wall::AddRetainingWallOccupant(lot, true));
        return WallAt(*lot);
    }
    static std::vector<int32> Fingerprints(cIVX9LotRetainingWallOccupant& wall) {
        int32 f[4];
        wall.GetEdgeHashArray(f);
        return {f[0], f[1], f[2], f[3]};
    }
    std::vector<int32> Fingerprints(occtest::FakeLot& lot) {
        int32 f[4];
        float top = 0.0f;
        Wall::GetLotWallEdgeFlags(&lot, lot.altitude, lot.rect, f, top);
        return {f[0], f[1], f[2], f[3]};
    }
    // The edges of the wall's models, in the placeable object's order.
    static std::vector<int32> ModelEdges(Wall& wall) {
        std::vector<int32> edges;
        if (auto* placeable = static_cast<occtest::TestPlaceable*>(wall.GetPlaceableObject()))
            for (cIKWUnknown* m : placeable->models)
                edges.push_back(
                    dynamic_cast<cVX9LotRetainingWallModel*>(m)
                        ->GetWallModel()
                        .edge);
        return edges;
    }
};

TEST_F(RetainingWalls, ALevelledLotOnSlopingGroundGetsItsWallFiled) {
    terrain.flat = 100.0f;
    terrain.vertices[{10, 20}] = 104.0f;
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    EXPECT_TRUE(Wall::AddRetainingWallOccupant(&lot, true)) << "success is reported as success";
    EXPECT_TRUE(lot.flags & kVX9LotFlagRetainingWall);
    auto wall = WallAt(lot);
    ASSERT_TRUE(wall);
    float p[3], min[3], max[3];
    wall->GetPosition(p);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{176, 100, 344}));
    wall->GetBoundingBox(min, max);
    EXPECT_EQ(std::vector<float>(min, min + 3), (std::vector<float>{160, 96, 320}));
    EXPECT_EQ(std::vector<float>(max, max + 3), (std::vector<float>{192, 100, 368}));
    EXPECT_EQ(wall->GetEdgeFlags(), 0xF) << "no lot around: every edge needs a wall";
    EXPECT_EQ(wall->GetLot(), &lot);
    EXPECT_EQ(wall->GetRetainingWallType(), 0u) << "no lot configuration: no type";
    EXPECT_TRUE(development.loads.empty()) << "and no properties loaded";

    EXPECT_TRUE(Wall::AddRetainingWallOccupant(&lot, false));
    EXPECT_FALSE(lot.flags & kVX9LotFlagRetainingWall);
    EXPECT_FALSE(WallAt(lot));
    EXPECT_FALSE(Wall::AddRetainingWallOccupant(&lot, false)) << "nothing left to remove";
}

TEST_F(RetainingWalls, NothingIsFiledWhenNoWallIsNeededOrItsTypeCannotLoad) {
    terrain.flat = 0.0f;
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    occtest::FakeLot& around = AddLot(8, 18, 13, 24, 100.0f, true); // levelled ground all round
    EXPECT_FALSE(Wall::AddRetainingWallOccupant(&lot, true));
    EXPECT_FALSE(lot.flags & kVX9LotFlagRetainingWall);
    EXPECT_FALSE(WallAt(lot));

    around.flags = 0; // no longer levelled: walls are needed, of a type that cannot load
    occtest::FakeConfiguration configuration;
    configuration.wallTypes = {6};
    lot.configuration = &configuration;
    EXPECT_FALSE(Wall::AddRetainingWallOccupant(&lot, true));
    EXPECT_EQ(development.loads, (std::vector<uint32>{6}));
    EXPECT_FALSE(lot.flags & kVX9LotFlagRetainingWall);
    EXPECT_FALSE(WallAt(lot));

    // A type that loads: its exemplar stands behind the wall's properties.
    auto exemplar = NewExemplar(propstest::ExemplarKey(0x5));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyRetainingWallTextures,
                                      std::vector<uint32>{11, 12});
    development.exemplars[5] = exemplar.get();
    configuration.wallTypes = {5};
    EXPECT_TRUE(Wall::AddRetainingWallOccupant(&lot, true));
    auto wall = WallAt(lot);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->GetRetainingWallType(), 5u);
    Wall::AddRetainingWallModels(wall.get(), true, true);
    cVX9LotRetainingWallModel* model = nullptr;
    ASSERT_TRUE(Wall::FindRetainingWallModel(wall->GetPlaceableObject(), 2, model));
    EXPECT_EQ(std::vector<uint32>(model->GetTextureIds(), model->GetTextureIds() + 5),
              (std::vector<uint32>{11, 12, 0, 0, 0}));
    EXPECT_EQ(model->GetRepeatLength(), kVX9DefaultRetainingWallRepeat);
    EXPECT_EQ(model->GetWallOccupant(), static_cast<cIVX9Occupant*>(wall.get()));
    model->Release();

    // No occupant manager: nothing is made.
    Wall::AddRetainingWallOccupant(&lot, false);
    QP::spOccupantManager = nullptr;
    EXPECT_FALSE(Wall::AddRetainingWallOccupant(&lot, true));
    EXPECT_FALSE(lot.flags & kVX9LotFlagRetainingWall);
    QP::spOccupantManager = manager;
    lot.configuration = nullptr;
}

TEST_F(RetainingWalls, WallsWhoseTypeGivesNoTexturesTakeTheDefaultWallExemplars) {
    occtest::FakeLot* lot = nullptr;
    auto wall = WalledLot(lot);
    ASSERT_TRUE(wall);
    const auto modelOfEdge0 = [&](std::vector<uint32>& ids, float& repeat) {
        Wall::AddRetainingWallModels(wall.get(), false, false);
        Wall::AddRetainingWallModels(wall.get(), true, false);
        cVX9LotRetainingWallModel* model = nullptr;
        ASSERT_TRUE(Wall::FindRetainingWallModel(wall->GetPlaceableObject(), 0, model));
        ids.assign(model->GetTextureIds(), model->GetTextureIds() + 5);
        repeat = model->GetRepeatLength();
        model->Release();
    };
    std::vector<uint32> ids;
    float repeat = 0.0f;
    modelOfEdge0(ids, repeat);
    EXPECT_EQ(ids, (std::vector<uint32>{0, 0, 0, 0, 0})) << "no default wall exemplar either";
    EXPECT_EQ(repeat, kVX9DefaultRetainingWallRepeat);

    // The default wall exemplar (type 0x6534284A, group 0x88CD66E9, instance 1): its first five ids.
    auto fallback = NewExemplar(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1));
    cVXPropertyHelp::SetPropertyValue(fallback->AsIVXPropertyHolder(), kVX9PropertyRetainingWallTextures,
                                      std::vector<uint32>{21, 22, 23, 24, 25, 26});
    cVXPropertyHelp::SetPropertyValue(fallback->AsIVXPropertyHolder(), kVX9PropertyRetainingWallRepeat, 8.0f);
    Store(cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1), Bytes(*fallback));
    modelOfEdge0(ids, repeat);
    EXPECT_EQ(ids, (std::vector<uint32>{21, 22, 23, 24, 25}));
    EXPECT_EQ(repeat, 8.0f);

    // Texture ids of the wall's own: both values come from the wall, the repeat length defaulted.
    cVXPropertyHelp::SetPropertyValue(wall->AsPropertyHolder(), kVX9PropertyRetainingWallTextures,
                                      std::vector<uint32>{7});
    modelOfEdge0(ids, repeat);
    EXPECT_EQ(ids, (std::vector<uint32>{7, 0, 0, 0, 0}));
    EXPECT_EQ(repeat, kVX9DefaultRetainingWallRepeat);
}

TEST_F(RetainingWalls, TheFingerprintSeesEveryVertexAndTheNeighbours) {
    terrain.flat = 20.0f;
    occtest::FakeLot& west = AddLot(0, 5, 1, 6, 30.0f, true);  // edge 0 runs from vertex (0, 5)
    occtest::FakeLot& north = AddLot(5, 0, 6, 1, 30.0f, true); // edge 3 runs from vertex (5, 0)
    const struct {
        const char* what;
        occtest::FakeLot* lot;
        std::pair<int32, int32> vertex;
        float altitude;
        int edge;
        bool seen;
    } cases[] = {
        {"x = 0", &west, {0, 5}, 27.0f, 0, true},
        {"z = 0", &north, {5, 0}, 27.0f, 3, true},
        {"inside an edge", &west, {1, 5}, 23.0f, 0, true},
        {"less than half a unit", &west, {2, 5}, 20.3f, 0, false},
        {"off every edge", &west, {1, 6}, 80.0f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        terrain.vertices.clear();
        const std::vector<int32> before = Fingerprints(*c.lot);
        ASSERT_NE(before[c.edge], 0);
        terrain.vertices[c.vertex] = c.altitude;
        const std::vector<int32> after = Fingerprints(*c.lot);
        EXPECT_EQ(after[c.edge] != before[c.edge], c.seen);
        for (int e = 0; e < 4; ++e)
            if (e != c.edge && !(c.vertex.first == 0 && c.vertex.second == 5 && e == 3))
                EXPECT_EQ(after[e], before[e]) << e;
    }
    terrain.vertices.clear();
    EXPECT_EQ(Fingerprints(west)[3], 0) << "the column before x = 0 lies outside the city";
    const std::vector<int32> before = Fingerprints(west);
    AddLot(0, 4, 0, 4, 10.0f, false); // a lot that is not levelled beside edge 0
    EXPECT_NE(Fingerprints(west)[0], before[0]);
    EXPECT_EQ(Fingerprints(west)[1], before[1]);
}

TEST_F(RetainingWalls, UpdatesRebuildOnlyTheEdgesThatChanged) {
    occtest::FakeLot* walled = nullptr;
    auto wall = WalledLot(walled);
    ASSERT_TRUE(wall);
    occtest::FakeLot& lot = *walled;
    Wall::AddRetainingWallModels(wall.get(), true, true);
    auto* placeable = static_cast<occtest::TestPlaceable*>(wall->GetPlaceableObject());
    ASSERT_NE(placeable, nullptr);
    EXPECT_EQ(ModelEdges(*wall), (std::vector<int32>{0, 1, 2, 3}));
    EXPECT_EQ(renderer.inserted.size(), 4u);
    Wall::AddRetainingWallModels(wall.get(), true, true);
    EXPECT_EQ(placeable->added, 4u) << "one model per edge";

    Wall::UpdateRetainingWalls(&lot);
    EXPECT_EQ(placeable->added, 4u) << "nothing changed: no model touched";

    terrain.vertices[{11, 20}] = 3.0f; // on edge 0 only
    const std::vector<int32> before = Fingerprints(*wall);
    Wall::UpdateRetainingWalls(&lot);
    EXPECT_EQ(placeable->added, 5u);
    EXPECT_EQ(ModelEdges(*wall), (std::vector<int32>{1, 2, 3, 0}));
    const std::vector<int32> after = Fingerprints(*wall);
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(std::vector<int32>(after.begin() + 1, after.end()),
              std::vector<int32>(before.begin() + 1, before.end()));
    EXPECT_EQ(renderer.inserted.size(), 4u);

    // A levelled lot built beside edge 2: that edge loses its wall, for good.
    occtest::FakeLot& beside = AddLot(10, 23, 11, 25, 100.0f, true);
    Wall::UpdateSurroundingRetainingWalls(&beside);
    EXPECT_EQ(Fingerprints(*wall)[2], 0);
    EXPECT_EQ(wall->GetEdgeFlags(), 0xB);
    EXPECT_EQ(ModelEdges(*wall), (std::vector<int32>{1, 3, 0}));
    EXPECT_EQ(renderer.inserted.size(), 3u);
    Wall::AddRetainingWallModels(wall.get(), true, true);
    EXPECT_EQ(ModelEdges(*wall), (std::vector<int32>{1, 3, 0}));
    EXPECT_FALSE(beside.flags & kVX9LotFlagRetainingWall) << "the lots around it, not the lot itself";

    Wall::AddRetainingWallModels(wall.get(), false, false);
    EXPECT_TRUE(placeable->models.empty());
}

TEST_F(RetainingWalls, OnlyEdgesWithGroundOffTheLevelGetAModel) {
    terrain.flat = 100.0f;
    terrain.vertices[{10, 20}] = 104.0f;  // the corner of edges 0 and 3
    terrain.vertices[{11, 23}] = 99.995f; // too little to hold back on edge 2
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    ASSERT_TRUE(Wall::AddRetainingWallOccupant(&lot, true));
    auto wall = WallAt(lot);
    EXPECT_EQ(wall->GetEdgeFlags(), 0xF);
    Wall::AddRetainingWallModels(wall.get(), true, false);
    EXPECT_EQ(ModelEdges(*wall), (std::vector<int32>{0, 3}));
    EXPECT_EQ(wall->GetEdgeFlags(), 0x9);
    EXPECT_TRUE(renderer.inserted.empty()) << "not inserted when not asked";
    cVX9LotRetainingWallModel* model = nullptr;
    ASSERT_TRUE(Wall::FindRetainingWallModel(wall->GetPlaceableObject(), 3, model));
    const auto& posts = model->GetWallModel().posts;
    ASSERT_EQ(posts.size(), 4u) << "vertices (10, 20) to (10, 23)";
    EXPECT_EQ(posts[0].x, 10);
    EXPECT_EQ(posts[0].z, 20);
    EXPECT_EQ(posts[0].bottom, 100.0f);
    EXPECT_EQ(posts[0].top, 104.0f);
    float min[3], max[3];
    model->GetWorldBounds(min, max);
    EXPECT_EQ(std::vector<float>(min, min + 3), (std::vector<float>{160, 100, 320}));
    EXPECT_EQ(std::vector<float>(max, max + 3), (std::vector<float>{160, 104, 368}));
    void* face = nullptr;
    ASSERT_TRUE(model->QueryInterface(kIVX9LotRetainingWallModelIID, &face));
    EXPECT_EQ(static_cast<cIVX9LotRetainingWallModel*>(face)->GetWallModel().edge, 3);
    static_cast<cIVX9LotRetainingWallModel*>(face)->Release();
    model->Release();
}

TEST_F(RetainingWalls, WithoutAnythingToShowThemTheFlagsStillFollowTheEdges) {
    VX9SetPlaceableObjectMaker(nullptr);
    terrain.flat = 0.0f;
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    ASSERT_TRUE(Wall::AddRetainingWallOccupant(&lot, true));
    auto wall = WallAt(lot);
    AddLot(10, 23, 11, 25, 100.0f, true);
    Wall::UpdateRetainingWalls(&lot);
    EXPECT_EQ(wall->GetEdgeFlags(), 0xB);
    EXPECT_EQ(wall->GetPlaceableObject(), nullptr);
}

} // namespace

// A lot whose wall is added a second time keeps one wall, so that taking its walls away leaves none.
TEST_F(RetainingWalls, AddingTheWallOfALotThatHasOneFilesNoSecond) {
    occtest::FakeLot* lot = nullptr;
    auto wall = WalledLot(lot);
    ASSERT_TRUE(wall);
    Wall::AddRetainingWallOccupant(lot, true);
    const float lo[3] = {0, -1e6f, 0}, hi[3] = {1024, 1e6f, 1024};
    tVX9OccupantList walls;
    manager->GetOccupantsByBBox(walls, lo, hi, kVX9OccupantTypeLotRetainingWall, 100);
    EXPECT_EQ(walls.size(), 1u);
    manager->ReleaseOccupantList(walls);
    EXPECT_TRUE(lot->flags & kVX9LotFlagRetainingWall);

    EXPECT_TRUE(Wall::AddRetainingWallOccupant(lot, false));
    manager->GetOccupantsByBBox(walls, lo, hi, kVX9OccupantTypeLotRetainingWall, 100);
    EXPECT_EQ(walls.size(), 0u) << "no wall left behind";
    manager->ReleaseOccupantList(walls);
}

namespace {

TEST_F(RetainingWalls, WallsFacingTheCameraDrawTheirTrianglesWithTheirZoomsTexture) {
    occtest::RecordingRenderer drawn;
    QP::spRenderer = &drawn;
    QP::spTextureBindingFactory = &drawn;
    // A lot dug 10 below flat ground: the ground stands above it on every edge.
    terrain.flat = 110.0f;
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    ASSERT_TRUE(Wall::AddRetainingWallOccupant(&lot, true));
    auto wall = WallAt(lot);
    ASSERT_TRUE(wall);
    Wall::AddRetainingWallModels(wall.get(), true, false);
    ASSERT_EQ(ModelEdges(*wall), (std::vector<int32>{0, 1, 2, 3}));
    cVX9LotRetainingWallModel* models[4] = {};
    const uint32 ids[5] = {0x7001, 0x7002, 0x7003, 0x7004, 0x7005};
    for (int32 e = 0; e < 4; ++e) {
        ASSERT_TRUE(Wall::FindRetainingWallModel(wall->GetPlaceableObject(), e, models[e]));
        models[e]->SetTextureData(ids, 16.0f);
        // Two cells along x, three along z; each segment two triangles.
        EXPECT_EQ(models[e]->GetTriangles().segments, e % 2 == 0 ? 2u : 3u) << e;
        EXPECT_EQ(models[e]->GetTriangles().vertices.size(), 6u * models[e]->GetTriangles().segments) << e;
    }
    drawn.Know(0x7003);
    drawn.zoom = 2;
    // Only the walls whose faces look towards the camera.
    const std::vector<int32> wantEdges[4] = {{0, 3}, {0, 1}, {1, 2}, {2, 3}};
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        drawn.rotation = rotation;
        std::vector<int32> edges;
        for (int32 e = 0; e < 4; ++e) {
            const size_t before = drawn.calls.size();
            EXPECT_TRUE(models[e]->Draw(nullptr, false));
            if (drawn.calls.size() > before)
                edges.push_back(e);
        }
        EXPECT_EQ(edges, wantEdges[rotation]);
    }
    ASSERT_EQ(drawn.calls.size(), 8u);
    // Edge 0's triangles at the lot's low-z side, from 0.2 below the level to 0.2 above the ground,
    // lit by the light on its normal.
    const occtest::RecordingRenderer::Call& call = drawn.calls.front();
    EXPECT_EQ(call.key, 0x7003u);
    EXPECT_EQ(call.indices, 12u);
    for (const VX9ColouredVertex& v : call.vertices) {
        EXPECT_NEAR(v.z, 320.0f, 0.01f);
        EXPECT_TRUE(v.y == 99.8f || v.y == 110.2f) << v.y;
        EXPECT_EQ(v.a, 0xFF);
    }
    uint32 sort = 0;
    models[0]->GetSortValue(sort);
    EXPECT_EQ(sort, 0x7003u | 0x2A86u);
    drawn.calls.clear();
    models[0]->Draw(nullptr, true);
    EXPECT_TRUE(drawn.calls.empty()) << "nothing in the highlight pass";

    // A zoom whose texture cannot be had takes the stone every wall can show, in the id's place.
    drawn.Know(kVX9WallFallbackTexture + 4);
    drawn.zoom = 4;
    drawn.rotation = 0;
    models[0]->Draw(nullptr, false);
    ASSERT_EQ(drawn.calls.size(), 1u);
    EXPECT_EQ(drawn.calls[0].key, kVX9WallFallbackTexture + 4);
    EXPECT_EQ(models[0]->GetTextureIds()[4], kVX9WallFallbackTexture + 4);
    EXPECT_EQ(models[0]->GetTextureIds()[2], 0x7003u);
    // A zoom with neither draws nothing.
    drawn.zoom = 3;
    drawn.calls.clear();
    models[0]->Draw(nullptr, false);
    EXPECT_TRUE(drawn.calls.empty());
    models[0]->GetSortValue(sort);
    EXPECT_EQ(sort, 0xC9862A86u);

    for (cVX9LotRetainingWallModel* m : models)
        m->Release();
    Wall::AddRetainingWallModels(wall.get(), false, false);
    EXPECT_EQ(drawn.Held(), 0u);
    QP::spRenderer = &renderer;
    QP::spTextureBindingFactory = &textures;
}

} // namespace
