// The foundation model over a small terrain grid: how deep the box reaches for the ground and water
// along the lot's border, the vertices of the walls and the slab, the walls drawn for a rotation,
// textures per zoom with their fallbacks, recolouring on a turn, and the sort value.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "render/foundations/vx9_foundation_model.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/view/vx9_view_utilities.h"
#include "render/views/view_world.h"

namespace foundtest {

// A binding per known texture id; its driver texture is the id itself.
class Binding final : public cY3DTextureBinding {
public:
    explicit Binding(uint32 id) : texture(id) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 texture;
    uint32 refs = 1;
};

class Factory final : public cIY3DTextureBindingFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding** out) override { return *out = nullptr, false; }
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override {
        asked.push_back(instance);
        auto it = bindings.find(instance);
        *out = it == bindings.end() ? nullptr : it->second;
        if (*out)
            (*out)->AddRef();
        return *out != nullptr;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->texture;
    }
    void Add(uint32 id) { bindings.emplace(id, new Binding(id)); }
    ~Factory() {
        for (auto& [id, b] : bindings) {
            EXPECT_EQ(b->refs, 1u) << "binding " << id << " still held";
            delete b;
        }
    }
    std::map<uint32, Binding*> bindings;
    std::vector<uint32> asked;
};

class Foundation : public viewtest::ViewWorld {
protected:
    Foundation() {
        QP::spTerrain = &terrain;
        QP::spTextureBindingFactory = &factory;
        for (float& h : terrain.grid.heights)
            h = 100.0f;
        dc.lightingManager = lighting;
    }
    ~Foundation() override {
        model = nullptr;
        QP::spTerrain = nullptr;
        QP::spTextureBindingFactory = nullptr;
    }
    // A lot over cells (1, 1) to (2, 2) at level 100, starting with height 0.
    void MakeLot(float y0 = 100.0f) {
        model = new cVX9FoundationModel;
        model->SetWorldBounds(cY3DBoundingBox(16, y0, 16, 48, 100, 48));
    }
    float Height() const {
        cY3DBoundingBox box;
        model->GetWorldBounds(box);
        return box.max.y - box.min.y;
    }
    // Every vertex on the border of the lot's vertex range (1..3 x 1..3) gets `level`.
    void Border(std::vector<float>& field, float level) {
        for (int z = 1; z <= 3; ++z)
            for (int x = 1; x <= 3; ++x)
                if (x == 1 || x == 3 || z == 1 || z == 3)
                    field[size_t(x + z * 9)] = level;
    }

    Factory factory;
    cJNAutoRefCount<cVX9LightingManager> lighting{new cVX9LightingManager};
    cJNAutoRefCount<cVX9FoundationModel> model;
};

TEST_F(Foundation, DeepensInWholeStepsToTheLowestGroundOrWaterAlongTheBorder) {
    const struct {
        float ground, water;
        bool force, rebuilt;
        float height;
    } cases[] = {
        {90, 0, false, false, 0}, // less than a step below: nothing without force
        {90, 0, true, true, 0},   // with force the vertices are built at height 0
        {84, 0, false, true, 32}, // exactly 16 below: two steps
        {80, 0, false, true, 32}, // 20 below
        {60, 95, false, false, 0}, // water above the ground counts in its place
        {60, 0, false, true, 48},
    };
    for (const auto& c : cases) {
        for (float& h : terrain.grid.heights)
            h = 100.0f;
        std::fill(terrain.grid.water.begin(), terrain.grid.water.end(), 0.0f);
        Border(terrain.grid.heights, c.ground);
        Border(terrain.grid.water, c.water);
        MakeLot();
        EXPECT_EQ(model->AdjustHeightToTerrain(c.force), c.rebuilt) << c.ground;
        EXPECT_FLOAT_EQ(Height(), c.height) << c.ground;
    }
}

TEST_F(Foundation, NeverBecomesShallowerAndMeasuresOnlyOnTheTerrain) {
    Border(terrain.grid.heights, 80);
    MakeLot();
    model->AdjustHeightToTerrain(false);
    Border(terrain.grid.heights, 99);
    EXPECT_FALSE(model->AdjustHeightToTerrain(false));
    EXPECT_FLOAT_EQ(Height(), 32);

    // A lot reaching past the city's east and south edges (the grid fails the test on any index
    // outside it).
    model = new cVX9FoundationModel;
    model->SetWorldBounds(cY3DBoundingBox(112, 100, 112, 200, 100, 200));
    terrain.Height(8, 8) = 50;
    EXPECT_TRUE(model->AdjustHeightToTerrain(false));
    EXPECT_FLOAT_EQ(Height(), 64);
}

TEST_F(Foundation, WallAndSlabVerticesFollowTheBox) {
    MakeLot(68);
    model->AdjustHeightToTerrain(true);
    const sVF_V3F_C4UB_T2F* wall0 = model->GetWallQuad(0);
    const float expected0[4][5] = {{48, 100, 16, 0, 0}, {48, 68, 16, 0, 2}, {16, 68, 16, 2, 2}, {16, 100, 16, 2, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(wall0[i].x, expected0[i][0]);
        EXPECT_FLOAT_EQ(wall0[i].y, expected0[i][1]);
        EXPECT_FLOAT_EQ(wall0[i].z, expected0[i][2]);
        EXPECT_FLOAT_EQ(wall0[i].u, expected0[i][3]);
        EXPECT_FLOAT_EQ(wall0[i].v, expected0[i][4]);
    }
    const sVF_V3F_C4UB_T2F* wall1 = model->GetWallQuad(1); // the face at max x
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(wall1[i].x, 48);
    const sVF_V3F_C4UB_T2F* top = model->GetTopQuad();
    EXPECT_FLOAT_EQ(top[2].x, 48);
    EXPECT_FLOAT_EQ(top[2].y, 100);
    EXPECT_FLOAT_EQ(top[2].u, 2);
    EXPECT_FLOAT_EQ(top[2].v, 2);
}

TEST_F(Foundation, DrawsTheTwoWallsFacingTheViewerThenTheSlab) {
    const uint32 walls[5] = {0, 0, 0, 0, 0x500};
    const uint32 slabs[5] = {0, 0, 0, 0, 0x600};
    factory.Add(0x500);
    factory.Add(0x600);
    MakeLot(68);
    model->SetTextureIDs(walls, slabs);
    model->AdjustHeightToTerrain(true);
    dc.zoom = 4;
    dc.rotation = 0;
    std::vector<viewtest::Draw<sVF_V3F_C4UB_T2F>> draws;
    Capture(draws);
    model->Draw(&dc, true);
    EXPECT_TRUE(draws.empty()) << "nothing in the highlight pass";
    model->Draw(&dc, false);
    int32 a = 0, b = 0;
    model->GetVisibleWalls(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_FLOAT_EQ(draws[0].vertices.at(0).x, 48) << "wall 1 first";
    EXPECT_FLOAT_EQ(draws[1].vertices.at(0).z, 48) << "then wall 2";
    EXPECT_FLOAT_EQ(draws[2].vertices.at(0).y, 100) << "then the slab";
    EXPECT_NE(driver.Text().find("SetTexture(1280,0)"), std::string::npos) << driver.Text();
    EXPECT_NE(driver.Text().find("SetTexture(1536,0)"), std::string::npos);
    uint32 sort = 0;
    model->GetSortValue(sort);
    EXPECT_EQ(sort, 0x500u | 0x2AB6u);
}

TEST_F(Foundation, MissingTexturesFallBackAndAZoomWithoutTexturesDrawsNothing) {
    const uint32 walls[5] = {0x11, 0, 0, 0, 0};
    const uint32 slabs[5] = {0x22, 0, 0, 0, 0};
    factory.Add(cVX9FoundationModel::kWallFallbackTexture + 0);
    MakeLot(68);
    model->SetTextureIDs(walls, slabs);
    model->AdjustHeightToTerrain(true);
    dc.zoom = 0;
    std::vector<viewtest::Draw<sVF_V3F_C4UB_T2F>> draws;
    Capture(draws);
    model->Draw(&dc, false);
    EXPECT_EQ(model->GetWallTextureId(0), cVX9FoundationModel::kWallFallbackTexture);
    EXPECT_EQ(model->GetSlabTextureId(0), cVX9FoundationModel::kSlabFallbackTexture);
    EXPECT_EQ(draws.size(), 2u) << "two walls; the slab's fallback does not exist either";

    draws.clear();
    dc.zoom = 3;
    model->Draw(&dc, false);
    EXPECT_TRUE(draws.empty());
    uint32 sort = 0;
    model->GetSortValue(sort);
    EXPECT_EQ(sort, cVX9FoundationModel::kUntexturedSortValue | 0x2AB6u);
}

TEST_F(Foundation, ATurnRecoloursTheWallsWithoutMovingThem) {
    MakeLot(68);
    model->AdjustHeightToTerrain(true);
    dc.rotation = 1;
    model->Draw(&dc, false);
    std::vector<sVF_V3F_C4UB_T2F> before(model->GetWallQuad(0), model->GetWallQuad(0) + 4);
    for (int wall = 0; wall < 4; ++wall) {
        float edge[3];
        VX9ViewUtilities::GetVectorForEdge(edge, wall);
        uint8 r, g, b;
        lighting->GetColor(cY3DVector3(edge[0], edge[1], edge[2]), r, g, b);
        EXPECT_EQ(viewtest::Bytes(model->GetWallQuad(wall)[2].color), (std::vector<int>{r, g, b, 255})) << wall;
    }
    lighting->SetTimeOfDay(6.0f);
    dc.rotation = 2;
    model->Draw(&dc, false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(model->GetWallQuad(0)[i].x, before[size_t(i)].x);
        EXPECT_FLOAT_EQ(model->GetWallQuad(0)[i].y, before[size_t(i)].y);
    }
}

} // namespace foundtest
