// The path view against a recording driver: the ribbon's corners (butt ends, miters, a path that
// turns back), texture coordinates along it, arrowheads, the order of paths, dropped points,
// textures and their references, and the render states.
#include <gtest/gtest.h>

#include <cmath>

#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/views/vx9_path_view.h"
#include "view_world.h"

namespace {

using PathDraws = std::vector<viewtest::Draw<sVF_V3F_C4UB_T2F>>;

class PathBinding final : public cY3DTextureBinding {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    int refs = 0;
};

class PathFactory final : public viewtest::Fixed<cIY3DTextureBindingFactory> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding**) override { return false; }
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override {
        if (instance != 0x1234)
            return false;
        binding.AddRef();
        *out = &binding;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override { return b == &binding ? 77 : 0; }
    PathBinding binding;
};

class PathView : public viewtest::ViewWorld {
protected:
    PathView() {
        Capture(draws);
        view_->AddRef();
    }
    ~PathView() override {
        view_->Release();
        QP::spTextureBindingFactory = nullptr;
    }
    cVX9PathView& Ready() {
        view_->Init();
        return *view_;
    }
    // A path of the points, in colour 0xFF000000 | n.
    void Path(std::initializer_list<cY3DVector3> points, uint32 flags = 0, float order = 0, uint32 n = 0) {
        view_->NewPath(cJNColor(0xFF000000u | n), order, flags);
        for (const cY3DVector3& p : points)
            view_->AddPathVertex(p);
    }
    std::vector<sVF_V3F_C4UB_T2F> Strip() const {
        for (const auto& d : draws)
            if (d.call.rfind("DrawArrays(1,", 0) == 0)
                return d.vertices;
        return {};
    }

    cVX9PathView* view_ = new cVX9PathView;
    PathDraws draws;
};

void ExpectPathPoint(const sVF_V3F_C4UB_T2F& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

} // namespace

TEST_F(PathView, ASegmentIsARibbonWithButtEnds) {
    Ready();
    Path({cY3DVector3(0, 3, 0), cY3DVector3(20, 7, 0)}, 0, 0, 0x123456);
    dc.SetDepthOffset(2);
    driver.Forget();
    EXPECT_TRUE(view_->Update(&dc));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].call, "DrawArrays(1,0,4)");
    const auto s = Strip();
    ASSERT_EQ(s.size(), 4u);
    // Two units to either side, at the heights of the path's points.
    ExpectPathPoint(s[0], 0, 3, -2);
    ExpectPathPoint(s[1], 0, 3, 2);
    ExpectPathPoint(s[2], 20, 7, -2);
    ExpectPathPoint(s[3], 20, 7, 2);
    // One texture repeat per ribbon width (4) of length: u runs 0 to the 3D length / 4.
    EXPECT_NEAR(s[0].u, 0.0f, 1e-5f);
    EXPECT_NEAR(s[2].u, std::sqrt(400.0f + 16.0f) / 4.0f, 1e-3f);
    EXPECT_EQ(s[0].v, 0.0f);
    EXPECT_EQ(s[1].v, 1.0f);
    // The colour 0xAARRGGBB reaches the vertices as bytes red, green, blue, alpha.
    EXPECT_EQ(viewtest::Bytes(s[0].color), (std::vector<int>{0x12, 0x34, 0x56, 0xFF}));
    // The depth offset is given back after drawing.
    EXPECT_EQ(dc.GetDepthOffset(), 2);
}

TEST_F(PathView, JointsKeepTheWidth) {
    // A right-angled corner: the miter's corners lie two units from both segments' centre lines.
    Ready();
    Path({cY3DVector3(0, 0, 0), cY3DVector3(20, 0, 0), cY3DVector3(20, 0, 20)});
    view_->Update(&dc);
    auto s = Strip();
    ASSERT_EQ(s.size(), 6u);
    ExpectPathPoint(s[2], 22, 0, -2);
    ExpectPathPoint(s[3], 18, 0, 2);
    ExpectPathPoint(s[4], 22, 0, 20);
    ExpectPathPoint(s[5], 18, 0, 20);
    // Turning back on itself: a joint of width 2, whatever the thickness.
    view_->ClearPaths();
    view_->SetThickness(5);
    Path({cY3DVector3(0, 0, 0), cY3DVector3(20, 0, 0), cY3DVector3(0, 0, 0)});
    draws.clear();
    view_->Update(&dc);
    s = Strip();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_NEAR(std::abs(s[2].z - s[3].z), 2.0f, 1e-5f);
    EXPECT_NEAR(s[2].x, 20.0f, 1e-5f);
}

TEST_F(PathView, Arrowheads) {
    // A 20-unit segment, thickness 2: each arrowhead 9 long and 8 wide at its base; the ribbon
    // runs between their bases.
    Ready();
    Path({cY3DVector3(0, 0, 0), cY3DVector3(20, 0, 0)}, cVX9PathView::kArrowAtStart | cVX9PathView::kArrowAtEnd);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].call, "DrawArrays(0,0,3)");
    EXPECT_EQ(draws[1].call, "DrawArrays(0,0,3)");
    const auto& start = draws[0].vertices;
    ExpectPathPoint(start[0], 0, 0, 0);
    ExpectPathPoint(start[1], 9, 0, 4);
    ExpectPathPoint(start[2], 9, 0, -4);
    ExpectPathPoint(draws[1].vertices[0], 20, 0, 0);
    ExpectPathPoint(draws[1].vertices[1], 11, 0, -4);
    auto s = Strip();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[0].x, 9.0f, 1e-5f);
    EXPECT_NEAR(s[2].x, 11.0f, 1e-5f);
    // The stored path keeps its ends: the next frame draws the same.
    EXPECT_EQ(view_->Paths().front().vertices.front().x, 0.0f);
    draws.clear();
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 3u);
    ExpectPathPoint(draws[0].vertices[1], 9, 0, 4);
    // A first segment shorter than twice the thickness gets none.
    view_->ClearPaths();
    Path({cY3DVector3(0, 0, 0), cY3DVector3(3.9f, 0, 0), cY3DVector3(3.9f, 0, 20)}, cVX9PathView::kArrowAtStart);
    draws.clear();
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].call, "DrawArrays(1,0,6)");
}

TEST_F(PathView, PathsAndPoints) {
    Ready();
    view_->AddPathVertex(cY3DVector3(1, 1, 1)); // no path yet: ignored
    EXPECT_FALSE(view_->SetPathTexture(0x1234, 1));
    Path({cY3DVector3(0, 0, 0)}, 0, 1.0f, 1); // one point: not drawn
    Path({cY3DVector3(0, 0, 0), cY3DVector3(0, 0, 0), cY3DVector3(0, 9, 0.001f), cY3DVector3(10, 0, 0)}, 0, 1.0f, 2);
    Path({cY3DVector3(0, 0, 0), cY3DVector3(0, 0, 10)}, 0, 0.5f, 3);
    Path({cY3DVector3(0, 0, 0), cY3DVector3(0, 0, 10)}, 0, 2.0f, 4);
    // In order: 0.5, then the later of the two 1.0 paths first, then 2.0.
    std::vector<uint32> order;
    for (const auto& p : view_->Paths())
        order.push_back(p.colour.value & 0xFF);
    EXPECT_EQ(order, (std::vector<uint32>{3, 2, 1, 4}));
    // A repeated point and one that differs only in height (or by a thousandth) are dropped.
    EXPECT_EQ(std::next(view_->Paths().begin())->vertices.size(), 2u);
    view_->Update(&dc);
    ASSERT_EQ(draws.size(), 3u);
    std::vector<int> drawn;
    for (const auto& d : draws)
        drawn.push_back(viewtest::Bytes(d.vertices[0].color)[2]);
    EXPECT_EQ(drawn, (std::vector<int>{3, 2, 4}));
}

TEST_F(PathView, TexturesAndStates) {
    PathFactory factory;
    QP::spTextureBindingFactory = &factory;
    using S = cVX9PackedRenderState;
    cVX9PathView& v = Ready();
    // Drawn on top of everything: no depth test, no depth writes.
    EXPECT_NE(v.GetPlainState().mask & S::kDepthTest, 0u);
    EXPECT_EQ(v.GetPlainState().value & (S::kDepthTest | S::kDepthWrite | S::kBlend | S::kTexture0 | S::kCullFace),
              S::kBlend | S::kCullFace);
    EXPECT_EQ(v.GetTexturedState().value & S::kTexture0, S::kTexture0);
    Path({cY3DVector3(0, 0, 0), cY3DVector3(10, 0, 0)});
    EXPECT_FALSE(v.SetPathTexture(0x999, 2)); // no such texture
    EXPECT_TRUE(v.SetPathTexture(0x1234, 2));
    EXPECT_TRUE(v.SetPathTexture(0x1234, 2)); // the first is let go
    EXPECT_EQ(factory.binding.refs, 1);
    {
        cVX9PathView::PathInfo copy = v.Paths().front();
        EXPECT_EQ(factory.binding.refs, 2);
    }
    EXPECT_EQ(factory.binding.refs, 1);
    v.Update(&dc);
    const std::string text = driver.Text();
    EXPECT_NE(text.find("SetTexture(77,0)"), std::string::npos) << text;
    // Two repeats per width: 10 units of length on a width of 4 make five.
    EXPECT_NEAR(Strip()[2].u, 5.0f, 1e-4f);
    v.ClearPaths();
    EXPECT_EQ(factory.binding.refs, 0);

    // Opaque drawing preferred: no blending in either state.
    properties->SetBoolValue(kRPPreferOpaque, true);
    auto* opaque = new cVX9PathView;
    opaque->AddRef();
    opaque->Init();
    EXPECT_EQ(opaque->GetPlainState().value & S::kBlend, 0u);
    EXPECT_EQ(opaque->GetTexturedState().value & S::kBlend, 0u);
    EXPECT_NE(opaque->GetPlainState().mask & S::kBlend, 0u);
    opaque->Release();
}
