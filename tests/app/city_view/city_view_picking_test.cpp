// The city view in the running game answers what lies under the pointer: the ground's cell and
// height on a terrain of known shape, and the occupant whose model is there; and it shows the
// tools' cursor texts and cost figure over the city, the figure red beyond the city's funds and
// rising as it fades on the view's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/city_life/city_app_fixture.h"
#include "app/city_view/city_camera.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "props/vx_property.h"
#include "render/context/vx9_draw_context.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/renderer/vx9_3d_render.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "view/vx9_cursor_text_win.h"
#include "view/vx9_view3d_win.h"
#include "occupants/vx9_placeable_object.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_bounding_box.h"

namespace cityviewpicking {

class Funds final : public cIVX9BudgetSimulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    int64 GetTotalFunds() const override { return funds; }
    void SetTotalFunds(int64 f) override { funds = f; }
    bool WithdrawFunds(int64) override { return false; }
    int64 funds = 0;
};

class CityViewPicking : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:3"; }

    void SetUp() override {
        for (const char* file : {"Models.dat", "Skin.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + file, folder.DataDirectory() + file);
        CityAppTest::SetUp();
    }
    void TearDown() override {
        if (prop != nullptr) {
            if (QP::spOccupantManager != nullptr)
                QP::spOccupantManager->RemoveOccupant(prop, false, 0);
            prop->Shutdown();
            prop->Release();
            prop = nullptr;
        }
        CityAppTest::TearDown();
    }

    cVX9View3DWin* MakeViewedCity() {
        app->GetNewCitySpecification()->citySize = 1024.0f;
        if (MakeCity() == nullptr || QP::spRenderer == nullptr)
            return nullptr;
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
            Run(1);
        Run(2);
        return static_cast<cVX9View3DWin*>(QP::spView3D);
    }

    // Where a world point shows in the view, as whole pixels; false off the screen.
    static bool OnScreen(float x, float y, float z, const cVX9View3DWin* view, int32& px, int32& py) {
        float p[3] = {x, y, z};
        if (!VX9ProjectToViewport2D(p))
            return false;
        px = int32(std::lround(p[0]));
        py = int32(std::lround(p[1]));
        return px >= 0 && py >= 0 && px < const_cast<cVX9View3DWin*>(view)->GetW() &&
               py < const_cast<cVX9View3DWin*>(view)->GetH();
    }

    // The first model of the occupant's placeable object, with a reference; null while it has none.
    static cIY3DModelInstance* ModelOf(cIVX9Occupant* occupant) {
        cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
        if (placeable == nullptr || placeable->GetModelCount() == 0)
            return nullptr;
        cIKWUnknown* first = nullptr;
        if (placeable->GetModels(&first, 1) != 1 || first == nullptr)
            return nullptr;
        void* face = nullptr;
        return first->QueryInterface(kIY3DModelInstanceIID, &face) ? static_cast<cIY3DModelInstance*>(face) : nullptr;
    }

    void PlaceHouse(float x, float y, float z) {
        prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(0x5100);
        const float lo[3] = {x, y, z}, hi[3] = {x + 32, y + 16, z + 32};
        prop->SetBoundingBox(lo, hi);
        const uint32 key[3] = {kVX9ModelResourceType, 0x6B0D4A00, 1};
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(kVX9ModelKeySingle));
        p->RefUint32(key, 3);
        prop->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
        ASSERT_TRUE(prop->Init());
        ASSERT_TRUE(QP::spOccupantManager->InsertOccupant(prop, 0));
    }

    cVX9PropOccupant* prop = nullptr;
};

TEST_F(CityViewPicking, TheGroundUnderThePointerIsTheCellAndHeightOfAKnownTerrain) {
    cVX9View3DWin* view = MakeViewedCity();
    ASSERT_NE(view, nullptr) << "the city view did not start over the terrain";
    cILNDTerrain* terrain = QP::spTerrain;
    ASSERT_NE(terrain, nullptr);
    // A plateau 100 units above the flat city, its vertices 28 to 36 on both axes.
    const float base = terrain->GetAltitude(200.0f, 200.0f);
    terrain->SetAltitude(LNDRect(28, 28, 36, 36), base + 100.0f, true, 0);
    ASSERT_FLOAT_EQ(terrain->GetAltitude(32 * 16 + 8, 32 * 16 + 8), base + 100.0f);
    Run(3);

    struct Case {
        const char* name;
        int32 cellX, cellZ;
        float height;
    };
    const Case cases[] = {
        {"on the plateau", 32, 32, base + 100.0f},
        {"at the plateau's corner cell", 29, 35, base + 100.0f},
        {"on the flat beside it", 22, 32, base},
        {"on the flat before it", 32, 40, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = float(c.cellX) * 16.0f + 8.0f, z = float(c.cellZ) * 16.0f + 8.0f;
        int32 px = 0, py = 0;
        ASSERT_TRUE(OnScreen(x, c.height, z, view, px, py)) << px << "," << py;
        float ground[3] = {-1, -1, -1};
        ASSERT_TRUE(view->PickTerrain(px, py, ground, false));
        EXPECT_EQ(int32(std::floor(ground[0] / 16.0f)), c.cellX);
        EXPECT_EQ(int32(std::floor(ground[2] / 16.0f)), c.cellZ);
        EXPECT_NEAR(ground[1], c.height, 0.5f);
        EXPECT_NEAR(ground[1], terrain->GetAltitude(ground[0], ground[2]), 0.5f);
    }
}

TEST_F(CityViewPicking, TheOccupantUnderThePointerIsTheOneWhoseModelIsThere) {
    cVX9View3DWin* view = MakeViewedCity();
    ASSERT_NE(view, nullptr);
    const float base = QP::spTerrain->GetAltitude(200.0f, 200.0f);
    PlaceHouse(496.0f, base, 496.0f);
    // The house's model, once the maker has made it, and the middle of its bounds on the screen.
    cIY3DModelInstance* model = nullptr;
    for (int i = 0; i < 100 && model == nullptr; ++i) {
        Run(1);
        model = ModelOf(prop);
    }
    ASSERT_NE(model, nullptr) << "the house got no model";
    Run(2);
    cY3DBoundingBox box;
    model->GetWorldBounds(box);
    model->Release();
    const cY3DVector3 middle = (box.min + box.max) * 0.5f;
    int32 px = 0, py = 0;
    ASSERT_TRUE(OnScreen(middle.x, middle.y, middle.z, view, px, py));
    cIVX9Occupant* picked = nullptr;
    ASSERT_TRUE(view->PickOccupant(px, py, picked));
    ASSERT_NE(picked, nullptr);
    void* face = nullptr;
    ASSERT_TRUE(prop->QueryInterface(kIVX9OccupantIID, &face));
    EXPECT_EQ(picked, static_cast<cIVX9Occupant*>(face));
    static_cast<cIVX9Occupant*>(face)->Release();
    picked->Release();

    // Beside it, on bare ground, there is none.
    int32 qx = 0, qy = 0;
    ASSERT_TRUE(OnScreen(360.0f, base, 520.0f, view, qx, qy));
    EXPECT_FALSE(view->PickOccupant(qx, qy, picked));
    EXPECT_EQ(picked, nullptr);
}

TEST_F(CityViewPicking, CursorTextsAndTheCostFigureShowOverTheCity) {
    cVX9View3DWin* view = MakeViewedCity();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CursorTextWindow(), nullptr) << "made when a tool first shows a text";
    // The city's funds as the budget simulator gives them.
    Funds budget;
    cIVX9BudgetSimulator* before = QP::spBudgetSim;
    QP::spBudgetSim = &budget;
    budget.SetTotalFunds(20000);

    const cJNString road("Road"), length("12 cells");
    view->SetCursorText(7, 5, &road, &length, cIVX9View3DWin::kCursorTextNoIcon);
    ASSERT_NE(view->CursorTextWindow(), nullptr) << "the view has its cursor-text box";
    EXPECT_TRUE(view->CursorTextWindow()->IsVisible());
    auto* box = static_cast<cVX9CursorTextWin*>(view->CursorTextWindow());
    EXPECT_FALSE(box->IconShown());
    // A text of higher priority with the icon shows over it, the icon before its lines.
    const cJNString warning("Not enough money");
    view->SetCursorText(8, 9, &warning, nullptr, cIVX9View3DWin::kCursorTextIcon);
    EXPECT_STREQ(box->Title().ToChar(), "Not enough money");
    EXPECT_TRUE(box->IconShown()) << "the packed cursor-text icon";
    view->ClearCursorText(8);
    EXPECT_STREQ(box->Title().ToChar(), "Road");
    EXPECT_FALSE(box->IconShown());
    // Put beside where a world point shows: the box's corner a little below and right of it.
    const float base = QP::spTerrain->GetAltitude(512.0f, 512.0f);
    int32 px = 0, py = 0;
    ASSERT_TRUE(OnScreen(512.0f, base, 512.0f, view, px, py));
    view->SetCursorTextPosition3D(cY3DVector3(512.0f, base, 512.0f));
    cJNRect placed;
    view->CursorTextWindow()->GetArea(placed);
    EXPECT_NEAR(placed.left, px + cVX9CursorTextWin::kOffsetX, 1);
    EXPECT_NEAR(placed.top, py + cVX9CursorTextWin::kOffsetY, 1);
    view->ClearCursorText(7);
    EXPECT_FALSE(view->CursorTextWindow()->IsVisible());

    const cVX9CostIndicator& cost = view->CostIndicator();
    view->SetCostIndicator(20001);
    ASSERT_TRUE(cost.IsAttached()) << "the view has its cost figure";
    EXPECT_EQ(cost.GetColour(), cVX9CostIndicator::kNotAffordable);
    view->SetCostIndicator(20000);
    EXPECT_EQ(cost.GetColour(), cVX9CostIndicator::kAffordable);
    // A refund: the game's money text of a negative amount, never a wrapped 32-bit figure.
    view->SetCostIndicator(-1500);
    EXPECT_EQ(cost.GetColour(), cVX9CostIndicator::kAffordable);
    const std::string text = cost.Text().str();
    EXPECT_NE(text.find('-'), std::string::npos) << text;
    EXPECT_NE(text.find("1"), std::string::npos) << text;
    EXPECT_EQ(text.find("4294"), std::string::npos) << text;

    // The fade runs on the view's clock (a tenth of a second a frame here): 1.5 s.
    view->ClearCostIndicator(true);
    Run(10);
    EXPECT_EQ(cost.GetState(), cVX9CostIndicator::kFading);
    Run(6);
    EXPECT_EQ(cost.GetState(), cVX9CostIndicator::kHidden);
    QP::spBudgetSim = before;
}

} // namespace cityviewpicking
