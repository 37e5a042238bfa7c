// The overlay managers and the selection highlight as parts the terrain view starts: a decal laid
// through the view's dynamic manager is drawn over the view's own ground mesh, and marks reach the
// highlight through the view.
#include <gtest/gtest.h>

#include "terrain/view/overlays/lnd_overlay_manager.h"
#include "terrain/view/selection/lnd_selected_terrain_area.h"
#include "terrain/view/terrain_view_world.h"

namespace {

class ViewParts : public viewtest3::ViewWorld {};

TEST_F(ViewParts, ADecalOnTheDynamicManagerIsDrawnOverTheViewsGround) {
    StartView(8, 8, 50.0f);
    cILNDOverlayManager* dynamic = view->GetOverlayManager(cILNDTerrainView::kDynamicOverlay);
    ASSERT_NE(dynamic, nullptr);
    const float centre[2] = {40, 40};
    const uint32 id = dynamic->AddDecal(cKWPersistResourceKey(0x7AB50E44, 0x891B0E1A, 0x777), centre, 32, 0);
    ASSERT_NE(id, kLNDNoOverlay);
    cDecalInfo info;
    ASSERT_TRUE(dynamic->DecalInfo(id, &info));
    EXPECT_EQ(info.size, 32.0f);

    // The manager draws in the post-dynamic pass as a view object of its own.
    void* object = nullptr;
    ASSERT_TRUE(dynamic->QueryInterface(kIVX9ViewObject3DIID, &object));
    auto* drawer = static_cast<cIVX9ViewObject3D*>(object);
    Frame(0); // the view culls its rows in its own pass
    driver.Forget();
    dc.pass = 5;
    EXPECT_TRUE(drawer->Update(&dc));
    drawer->Release();
    const std::string calls = driver.Text();
    EXPECT_NE(calls.find("SetTexture(1911,0)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("DrawElements"), std::string::npos) << calls;
    EXPECT_TRUE(dynamic->RemoveOverlay(id));
}

// Every form of mark a tool can give the view's public interface lands in the highlight; a view that
// has no highlight answers false.
TEST_F(ViewParts, EveryFormOfMarkReachesTheHighlightThroughTheViewInterface) {
    {
        cJNAutoRefCount<cLNDTerrainView3D> idle(new cLNDTerrainView3D);
        cILNDTerrainView& none = *idle;
        EXPECT_FALSE(none.MarkSelected(VX9Point<int32>(1, 1), kLNDHilightRed, false)) << "not started";
        EXPECT_FALSE(none.MarkSelected({{1, 1}}, 0, false));
    }
    StartView(8, 8, 50.0f);
    cLNDSelectedTerrainArea* area = nullptr;
    for (const auto& e : host.added) {
        void* object = nullptr;
        if (e.object != nullptr && e.object->QueryInterface(kILNDSelectionAreaIID, &object) && object) {
            area = static_cast<cLNDSelectedTerrainArea*>(static_cast<cILNDSelectionArea*>(object));
            area->Release();
        }
    }
    ASSERT_NE(area, nullptr);
    cILNDTerrainView& face = *view;
    const cKWPersistResourceKey key(0x7AB50E44, 0x891B0E1A, 0x777);
    EXPECT_TRUE(face.MarkSelected(std::vector<VX9Point<int32>>{{1, 1}, {2, 1}}, kLNDHilightGreen, true));
    EXPECT_TRUE(face.MarkSelected(VX9Rect<int32>(3, 3, 4, 4), kLNDHilightBlue, false));
    // The colour as a caller holding the terrain names its type.
    const cILNDTerrain::eHilightColorType red = kLNDHilightRed;
    EXPECT_TRUE(face.MarkSelected(VX9Point<int32>(5, 5), red, false));
    EXPECT_EQ(area->Untextured().size(), 7u) << "two cells, a 2 x 2 rectangle and one cell";
    EXPECT_EQ(area->Untextured().begin()->second.color, kLNDHilightGreen);
    EXPECT_TRUE(face.MarkSelected(VX9Point<int32>(6, 6), key, 1, true, kLNDHilightYellow, 200, false));
    EXPECT_TRUE(
        face.MarkSelected(VX9Point<int32>(6, 7), key, 2, false, 0xFF000080u, cGDCombiner::kModulate, false));
    ASSERT_EQ(area->Textured().size(), 2u);
    const cLNDSelectedTerrainArea::tTexturedSelectionInfo& first = area->Textured().begin()->second;
    EXPECT_EQ(first.rotation, 1);
    EXPECT_TRUE(first.mirror);
    EXPECT_EQ(first.opacity, 200);
    EXPECT_TRUE(face.MarkSelected({{0, 0}}, 4, true)) << "the cell-pair form clears first";
    EXPECT_EQ(area->Untextured().size(), 1u);
    EXPECT_TRUE(area->Textured().empty());
    face.ClearCurrentSelections();
    EXPECT_TRUE(area->Untextured().empty());
}

TEST_F(ViewParts, MarksReachTheHighlightThroughTheView) {
    StartView(8, 8, 50.0f);
    view->MarkSelected({{1, 1}, {2, 1}}, 1, true);
    void* object = nullptr;
    // The selection part is registered with the host at stage 5, priority 1000.
    cIVX9ViewObject3D* selection = nullptr;
    for (const auto& e : host.added)
        if (e.stage == 5 && e.priority == 1000 && e.object != nullptr) {
            if (e.object->QueryInterface(kILNDSelectionAreaIID, &object) && object) {
                static_cast<cILNDSelectionArea*>(object)->Release();
                selection = e.object;
            }
        }
    ASSERT_NE(selection, nullptr);
    driver.Forget();
    selection->Update(&dc);
    size_t draws = 0;
    for (const std::string& c : driver.calls)
        draws += c.rfind("DrawElements(0,6,", 0) == 0;
    EXPECT_EQ(draws, 2u);
    view->ClearCurrentSelections();
    driver.Forget();
    selection->Update(&dc);
    EXPECT_TRUE(driver.calls.empty());
}

} // namespace
