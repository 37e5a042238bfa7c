// The path-info view over the recording driver: the lines, arrowheads, edge marks and stop crosses
// it draws for the paths of the network pieces on the visible cells, their colours, the path filter,
// the pulse, and the cheats that show and hide it in the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "render/debug/path_info_fakes.h"
#include "render/debug/vx9_path_info_view.h"
#include "render/renderer/vx9_3d_render.h"
#include "render/views/view_world.h"
#include "util/text/jn_string.h"

namespace pathinfotest {

using Draw = viewtest::Draw<sVF_V3F_C4UB>;
using Points = std::vector<std::array<float, 3>>;

class PathInfoView : public viewtest::ViewWorld {
protected:
    PathInfoView() {
        QP::spTrafficNetworkMap = &map;
        piece.surface = 7.0f;
        map.tiles[{1, 1}] = {&piece, nullptr};
        view->Init();
        VX9PathInfoView::SetPulse(0);
        Capture(draws);
    }
    ~PathInfoView() override { QP::spTrafficNetworkMap = nullptr; }
    void Add(uint32 key, Points points, uint8 flags = 0) { piece.paths.map[key] = {std::move(points), flags}; }

    Map map;
    Piece piece; // its surface lies at 7 units
    cJNAutoRefCount<VX9PathInfoView> view{new VX9PathInfoView};
    std::vector<Draw> draws;
};

TEST_F(PathInfoView, APathIsALineOfAtMost25PointsWithAnArrowheadAtItsEnd) {
    Points points;
    for (int i = 0; i < 30; ++i)
        points.push_back({float(i), 2.0f, 10.0f});
    Add(Key(2, 0, 1, 3), points);
    view->Update(&dc);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices.size(), 25u);
    EXPECT_FLOAT_EQ(draws[0].vertices[24].x, 24.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 2.5f) << "its own height with elevation, half a unit up";
    EXPECT_EQ(viewtest::Bytes(draws[0].vertices[0].color), (std::vector<int>{0, 0, 255, 200}));
    // The arrowhead: A, the last point, B; 3 units back along the path turned by 45 degrees each way.
    ASSERT_EQ(draws[1].vertices.size(), 3u);
    EXPECT_FLOAT_EQ(draws[1].vertices[1].x, 29.0f);
    const float d = 3.0f * std::sqrt(0.5f);
    EXPECT_NEAR(draws[1].vertices[0].x, 29.0f - d, 1e-4);
    EXPECT_NEAR(draws[1].vertices[2].x, 29.0f - d, 1e-4);
    EXPECT_NEAR(std::fabs(draws[1].vertices[0].z - 10.0f), d, 1e-4);
    EXPECT_NEAR(draws[1].vertices[0].z + draws[1].vertices[2].z, 20.0f, 1e-4) << "one to each side";
    EXPECT_NE(dc.GetIssuedState(), 0u);
}

TEST_F(PathInfoView, ColoursFollowThePathType) {
    const struct {
        uint32 type;
        std::vector<int> colour;
    } cases[] = {{1, {128, 255, 128, 200}}, {2, {0, 0, 255, 200}}, {4, {255, 255, 0, 200}},
                 {6, {255, 0, 255, 200}},   {7, {255, 0, 255, 200}}, {3, {255, 128, 128, 200}}};
    for (const auto& c : cases) {
        piece.paths.map.clear();
        draws.clear();
        Add(Key(c.type, 0, 1, 2), {{0, 0, 0}, {0, 0, 0}}); // coinciding points: no arrowhead
        view->Update(&dc);
        ASSERT_EQ(draws.size(), 1u) << c.type;
        EXPECT_EQ(viewtest::Bytes(draws[0].vertices[0].color), c.colour) << c.type;
    }
}

TEST_F(PathInfoView, FlaggedPathsPulseFromRedToWhiteAndBack) {
    Add(Key(1, 0, 1, 2), {{0, 0, 0}}, 2);
    std::vector<int> greens;
    for (int i = 0; i < 53; ++i) {
        draws.clear();
        view->Update(&dc);
        greens.push_back(viewtest::Bytes(draws[0].vertices[0].color)[1]);
    }
    EXPECT_EQ(greens[0], 5);
    EXPECT_EQ(greens[50], 255);
    EXPECT_EQ(greens[51], 0) << "back to red after white";
    EXPECT_EQ(greens[52], 5);
}

TEST_F(PathInfoView, EndsOffTheTileEdgesGetARedMarkStopPointsACross) {
    Add(Key(1, 0, 0xFF, 0xFF), {{10, 1, 10}, {14, 1, 10}}); // both ends free: only the first marked
    Add(Key(1, 1, 2, 0xFF), {{20, 1, 20}, {20, 1, 24}});    // the exit free
    Add(Key(0x11, 2, 0, 0), {{30, 1, 30}});                 // a stop point
    piece.paths.elevation = false;
    view->Update(&dc);
    // Path 1: line, arrowhead, mark; path 2: line, arrowhead, mark; the stop point: two arms.
    ASSERT_EQ(draws.size(), 8u);
    const Draw& mark1 = draws[2];
    EXPECT_EQ(viewtest::Bytes(mark1.vertices[0].color), (std::vector<int>{255, 0, 0, 200}));
    EXPECT_FLOAT_EQ(mark1.vertices[0].x, 10.0f);
    EXPECT_FLOAT_EQ(mark1.vertices[0].z, 7.0f) << "across the path (along x), 3 units to each side";
    EXPECT_FLOAT_EQ(mark1.vertices[1].z, 13.0f);
    EXPECT_FLOAT_EQ(mark1.vertices[0].y, 1.0f) << "at the point's own height";
    const Draw& mark2 = draws[5];
    EXPECT_FLOAT_EQ(mark2.vertices[0].z, 24.0f) << "the last point";
    EXPECT_FLOAT_EQ(mark2.vertices[0].x, 23.0f);
    EXPECT_FLOAT_EQ(mark2.vertices[1].x, 17.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 7.5f) << "without elevation: the piece's surface";
    const Draw& arm = draws[6];
    EXPECT_EQ(viewtest::Bytes(arm.vertices[0].color), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(arm.vertices[0].x, 28.0f);
    EXPECT_FLOAT_EQ(arm.vertices[1].x, 32.0f);
    EXPECT_FLOAT_EQ(draws[7].vertices[0].z, 28.0f);
}

TEST_F(PathInfoView, TheFilterKeepsOnlyPathsOfItsNumberAndOnlyVisibleCellsAreRead) {
    Add(Key(1, 2, 1, 2), {{0, 0, 0}});
    Add(Key(1, 3, 1, 2), {{0, 0, 0}});
    map.tiles[{9, 9}] = {&piece, nullptr}; // outside the visible cells
    view->SetPathFilter(2);
    view->Update(&dc);
    EXPECT_EQ(draws.size(), 1u);
    draws.clear();
    view->SetPathFilter(-1);
    view->Update(&dc);
    EXPECT_EQ(draws.size(), 2u);
    draws.clear();
    QP::spTrafficNetworkMap = nullptr;
    view->Update(&dc);
    EXPECT_TRUE(draws.empty());
}

TEST(PathInfoCheats, TheCheatsShowTheViewOverEverythingAndHideIt) {
    cJNAutoRefCount<cVX93DRender> renderer(new cVX93DRender);
    {
        VX9PathInfoViewCheats cheats;
        EXPECT_FALSE(cheats.DoCheatCode(0x1234, cJNString("x"), renderer));
        EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatDrawAutomataPaths, cJNString("paths 4"), renderer));
        ASSERT_NE(cheats.GetView(), nullptr);
        EXPECT_EQ(cheats.GetView()->GetPathFilter(), 4);
        cVX9PackedRenderState depthTested;
        depthTested.PackRenderState(true, false, true, false, true, 0, false, 3, 4, 5, 4, 0.0f, 1, -1);
        EXPECT_NE(cheats.GetView()->GetPackedRenderState(), depthTested) << "the depth buffer is ignored";
        EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatDrawAutomataPaths, cJNString("paths"), renderer));
        EXPECT_EQ(cheats.GetView()->GetPathFilter(), -1);
        EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatHideAutomataPaths, cJNString("hide"), renderer));
        EXPECT_EQ(cheats.GetView(), nullptr);
        EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatDrawAutomataPaths, cJNString("paths"), renderer));
    } // leaving the holder takes the view out of the renderer
    EXPECT_EQ(renderer->AddRef(), 2u);
    renderer->Release();
}

// The filter is read as the C library reads an integer: blanks, a sign, the leading digits, 0 when
// there are none. A number past the int range names no path: it is not taken, the filter stays as it
// was, where it had been cut to its low bits (4294967298 filtered number 2).
TEST(PathInfoCheats, TheFilterIsTheLeadingNumberAndOnePastTheIntRangeIsNotTaken) {
    cJNAutoRefCount<cVX93DRender> renderer(new cVX93DRender);
    VX9PathInfoViewCheats cheats;
    const struct {
        const char* text;
        int32 filter;
    } cases[] = {
        {"paths 2147483647", INT32_MAX}, {"paths -2147483648", INT32_MIN}, {"paths 7", 7},
        {"paths 4294967298", 7},         {"paths 2147483648", 7},          {"paths -2147483649", 7},
        {"paths 99999999999999999999", 7}, {"paths 12abc", 12},           {"paths +3", 3},
        {"paths abc", 0},                {"paths -0", 0},                  {"paths", -1},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatDrawAutomataPaths, cJNString(c.text), renderer)) << c.text;
        ASSERT_NE(cheats.GetView(), nullptr);
        EXPECT_EQ(cheats.GetView()->GetPathFilter(), c.filter) << c.text;
    }
    // A view made by a cheat with such a number shows every path.
    EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatHideAutomataPaths, cJNString("hide"), renderer));
    EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatDrawAutomataPaths, cJNString("paths 4294967298"), renderer));
    ASSERT_NE(cheats.GetView(), nullptr);
    EXPECT_EQ(cheats.GetView()->GetPathFilter(), -1);
    EXPECT_TRUE(cheats.DoCheatCode(kVX9CheatHideAutomataPaths, cJNString("hide"), renderer));
}

} // namespace pathinfotest
