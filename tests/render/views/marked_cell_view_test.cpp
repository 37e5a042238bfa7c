// The marked-cell view against a recording driver: what reaches the driver (batches, indices, the
// hidden-part pass and its switches), the quads' corners and heights for terrain cells and cells of
// other sizes, colours, culling, and the lift onto network pieces.
#include <gtest/gtest.h>

#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "render/views/vx9_marked_cell_view.h"
#include "view_world.h"

namespace {

using viewtest::Bytes;
using MarkedDraws = std::vector<viewtest::Draw<sVF_V3F_C4UB>>;

class MarkedCells : public viewtest::ViewWorld {
protected:
    MarkedCells() { Capture(draws); }
    ~MarkedCells() override {
        view_->Shutdown();
        view_->Release();
    }
    // The view initialised with its switches as they stand.
    VX9MarkedCellView& Ready() {
        view_->Init();
        return *view_;
    }
    VX9MarkedCellView* view_ = Make();
    MarkedDraws draws;

private:
    static VX9MarkedCellView* Make() {
        auto* v = new VX9MarkedCellView;
        v->AddRef();
        return v;
    }
};

} // namespace

TEST_F(MarkedCells, NothingMarkedDrawsNothing) {
    Ready();
    dc.SetDepthOffset(7);
    driver.Forget();
    EXPECT_TRUE(view_->Update(&dc));
    EXPECT_EQ(driver.Text(), "");
    EXPECT_EQ(dc.GetDepthOffset(), 7);
}

TEST_F(MarkedCells, ACellFollowsTheGroundAndTheTerrainsSplit) {
    terrain.Height(2, 3) = 5;
    terrain.Height(2, 4) = 6;
    terrain.Height(3, 4) = 7;
    terrain.Height(3, 3) = 8;
    terrain.Water(3, 3) = 20; // under water at one corner
    terrain.flipped = [](uint32 x, uint32 z) { return x == 2 && z == 3; };
    Ready().AddMarkedCell(2, 3);
    view_->AddMarkedCell(4, 4);
    dc.SetDepthOffset(1);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 8u);
    const sVF_V3F_C4UB* v = draws[0].vertices.data();
    const float want[4][3] = {{32, 5, 48}, {32, 6, 64}, {48, 7, 64}, {48, 8, 48}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(v[c].x, want[c][0]) << c;
        EXPECT_EQ(v[c].y, want[c][1]) << c;
        EXPECT_EQ(v[c].z, want[c][2]) << c;
        EXPECT_EQ(Bytes(v[c].color), (std::vector<int>{128, 192, 0, 192}));
    }
    // The flipped cell splits along its other diagonal; the second cell as usual.
    EXPECT_EQ(draws[0].indices, (std::vector<uint16>{0, 1, 3, 3, 1, 2, 4, 5, 6, 4, 6, 7}));
    // With water altitude the corner takes the water's height.
    draws.clear();
    view_->SetShouldUseWaterAltitude(true);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[3].y, 20.0f);
    EXPECT_EQ(draws[0].vertices[0].y, 5.0f);
    // The depth offset was raised for the cells and given back.
    EXPECT_EQ(dc.GetDepthOffset(), 1);
}

TEST_F(MarkedCells, BatchesHoldAtMost1024Vertices) {
    Ready();
    for (int i = 0; i < 300; ++i)
        view_->AddMarkedCell(i % 8, (i / 8) % 8);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].call, "DrawElements(0,1536,3)");
    EXPECT_EQ(draws[1].call, "DrawElements(0,264,3)");
    EXPECT_EQ(draws[0].vertices.size(), 1024u);
    EXPECT_EQ(draws[1].vertices.size(), 176u);
    // The second batch starts afresh: its first cell (number 256) at index 0.
    EXPECT_EQ(draws[1].indices[0], 0);
    EXPECT_EQ(draws[1].vertices[0].x, float(256 % 8) * 16);
    EXPECT_EQ(draws[1].vertices[0].z, float((256 / 8) % 8) * 16);
}

TEST_F(MarkedCells, CellsOffTheTerrainOrOutOfViewAreSkipped) {
    Ready();
    for (auto [x, z] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 8}, {1, 1}})
        view_->AddMarkedCell(x, z);
    // In view only where x <= 16: the first corner of cell (1, 1) is, and so is cell (0, 2)'s.
    view.inView = [](float x, float, float) { return x <= 16; };
    view_->AddMarkedCell(0, 2);
    view_->AddMarkedCell(3, 3); // neither diagonal corner in view
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 8u);
    EXPECT_EQ(draws[0].vertices[0].x, 16.0f);
    EXPECT_EQ(draws[0].vertices[4].z, 32.0f);
    // Without the view utilities no point is in view.
    draws.clear();
    dc.viewUtilities = nullptr;
    view_->Update(&dc);
    EXPECT_TRUE(draws.empty());
}

TEST_F(MarkedCells, CellsOfOtherSizesAreClampedToTheGrid) {
    // 64-unit cells on an 8 x 8 terrain: a grid of 8 x 8 of them reaches 512 units, four times the
    // terrain; corners past the terrain take the height of its last vertex.
    terrain.Height(0, 0) = 1;
    terrain.Height(4, 0) = 2;
    terrain.Height(8, 4) = 3;
    terrain.Height(8, 8) = 4;
    Ready().SetCellSize(64, 64);
    view_->AddMarkedCell(-1, 0); // collapses to zero width at x = 0
    view_->AddMarkedCell(1, 1);  // corners at 64 and 128
    view_->AddMarkedCell(5, 5);  // wholly past the terrain
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 12u);
    const sVF_V3F_C4UB* v = draws[0].vertices.data();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(v[c].x, 0.0f) << c;
    EXPECT_EQ(v[0].y, 1.0f);
    EXPECT_EQ(v[4].x, 64.0f);
    EXPECT_EQ(v[4].z, 64.0f);
    EXPECT_EQ(v[6].x, 128.0f);
    EXPECT_EQ(v[6].y, 4.0f); // terrain vertex (8, 8)
    EXPECT_EQ(v[7].y, 3.0f); // (128, 64): vertex (8, 4)
    EXPECT_EQ(v[8].x, 320.0f);
    EXPECT_EQ(v[8].y, 4.0f);
    EXPECT_EQ(draws[0].indices, (std::vector<uint16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
}

TEST_F(MarkedCells, Colours) {
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    view_->SetCellColors({0x11111111u, 0x22222222u});
    view_->SetCellColor(orange);
    EXPECT_EQ(Bytes(view_->GetCellColor()), (std::vector<int>{255, 128, 0, 255}));
    EXPECT_TRUE(view_->GetCellColors().empty());
    // Bytes of reals: n = x 256 rounded, n - n / 256; reals outside 0..1 are held to it.
    for (auto [real, byte] : {std::pair{0.0f, 0}, {1.0f / 256, 1}, {0.998f, 255}, {0.25f, 64}, {2.0f, 255},
                              {-1.0f, 0}})
        EXPECT_EQ(VX9MarkedCellView::ColorByte(real), byte) << real;
    // Per-cell colours in the order of the cells; a cell past the list takes the cell colour.
    Ready().SetCellColors({0x01020304u, 0x05060708u});
    for (int x = 0; x < 3; ++x)
        view_->AddMarkedCell(x, 0);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].color, 0x01020304u);
    EXPECT_EQ(draws[0].vertices[7].color, 0x05060708u);
    EXPECT_EQ(Bytes(draws[0].vertices[8].color), (std::vector<int>{255, 128, 0, 255}));
}

TEST_F(MarkedCells, TheRenderStateAndTheHiddenPartPass) {
    using S = cVX9PackedRenderState;
    // Ignoring the depth buffer (the default): no depth test, its function left out of the mask.
    VX9MarkedCellView& v = Ready();
    const S s = v.GetRenderState();
    EXPECT_EQ(s.value & (S::kColorWrite | S::kDepthWrite | S::kDepthTest | S::kBlend | S::kTexture0 | S::kCullFace),
              S::kColorWrite | S::kBlend | S::kCullFace);
    EXPECT_EQ(S::Field(s.value, S::kBlendSourceMask, S::kBlendSourceShift), 4u);
    EXPECT_EQ(S::Field(s.value, S::kBlendDestMask, S::kBlendDestShift), 5u);
    EXPECT_EQ(s.mask & S::kDepthFuncMask, 0u);
    EXPECT_EQ(s.mask & S::kAlphaFuncMask, 0u);
    // Honouring it: depth test on, less or equal.
    auto* honour = new VX9MarkedCellView;
    honour->AddRef();
    honour->SetShouldIgnoreDepthBuffer(false);
    honour->Init();
    EXPECT_NE(honour->GetRenderState().value & S::kDepthTest, 0u);
    EXPECT_EQ(S::Field(honour->GetRenderState().value, S::kDepthFuncMask, S::kDepthFuncShift), 3u);
    honour->Release();

    // A hidden-part colour draws the cells a second time where they lie behind: depth greater,
    // blending one and one, in that colour.
    const float blue[4] = {0, 0, 1, 0.5f};
    v.SetCellColorDepthInvert(blue);
    v.AddMarkedCell(1, 1);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Bytes(draws[1].vertices[0].color), (std::vector<int>{0, 0, 255, 128}));
    const std::string text = driver.Text();
    const size_t second = text.find("DrawElements", text.find("DrawElements") + 1);
    const std::string between = text.substr(text.find("DrawElements"), second - text.find("DrawElements"));
    EXPECT_NE(between.find("DepthFunc(4)"), std::string::npos) << between;
    EXPECT_NE(between.find("BlendFunc(1,1)"), std::string::npos) << between;
    // With "kPreferOpaque" on there is no second pass.
    draws.clear();
    properties->SetBoolValue(kRPPreferOpaque, true);
    view_->Update(&dc);
    EXPECT_EQ(draws.size(), 1u);
}

namespace {

class MarkedPiece final : public viewtest::Fixed<cIVX9NetworkOccupant> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 GetNetworkFlag() const override { return 1; }
    uint32 GetNetworkPieceFlags() const override { return flags; }
    uint32 GetActiveEdges() const override { return edges; }
    bool GetAltitude(float x, float z, float& out) const override {
        if (!knows)
            return false;
        out = 100 + x / 16 + z / 16;
        return true;
    }
    uint32 flags = 0, edges = 0;
    bool knows = true;
};

} // namespace

TEST(MarkedCellLift, QuadsFollowTheNetworkPiece) {
    struct Case {
        uint32 flags, edges;
        bool knows, shown;
        float y0; // the first corner's height, over ground at 5
    } cases[] = {
        {0, 0, true, true, 100.0f},           // the road's surface
        {0x4, 0, true, true, 115.5f},         // raised pieces float above it
        {0x300, 0, true, true, 115.5f},       //
        {0x100000, 0, true, false, 0},        // needs active edges and has none
        {0x100000, 1, true, true, 100.0f},    //
        {0x4, 0, false, true, 20.5f},         // no surface known: the ground, lifted
    };
    for (const Case& c : cases) {
        MarkedPiece piece;
        piece.flags = c.flags;
        piece.edges = c.edges;
        piece.knows = c.knows;
        sVF_V3F_C4UB quad[4] = {{0, 5, 0, 0}, {0, 5, 16, 0}, {16, 5, 16, 0}, {16, 5, 0, 0}};
        EXPECT_EQ(VX9MarkedCellView::LiftOntoPiece(piece, quad), c.shown) << c.flags;
        if (c.shown) {
            EXPECT_EQ(quad[0].y, c.y0) << c.flags;
            EXPECT_EQ(quad[2].y, c.y0 + (c.knows ? 2.0f : 0.0f)) << c.flags;
        }
    }
}
