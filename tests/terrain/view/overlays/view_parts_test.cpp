// The overlay managers and the selection highlight as parts the terrain view starts: a decal laid
// through the view's dynamic manager is drawn over the view's own ground mesh, and marks reach the
// highlight through the view.
#include <gtest/gtest.h>

#include "terrain/view/overlays/lnd_overlay_manager.h"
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
