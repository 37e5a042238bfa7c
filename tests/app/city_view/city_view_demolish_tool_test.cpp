// The bulldozer in the running game over a demolition service of the test's own (the city makes
// none yet), played through SDL's queue: a drag demolishes what the funds cover and then pays the
// real cost; a refused selection, or one the funds do not cover, is left alone and costs nothing;
// Escape mid-drag demolishes nothing.
#include <gtest/gtest.h>

#include "app/city_view/city_view_tool_drag.h"
#include "develop/interfaces/vx9_demolition_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "view/tools/vx9_view_input_control_demolish.h"
#include "view/vx9_cost_indicator.h"

namespace cityviewdemolishtool {

// Answers a test with `tested` (or a refusal) and an applied demolition with `real`.
class FakeDemolition final : public cIVX9DemolitionUtility {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DemolishRegion(bool apply, const VX9CellRegion<int32>& region, int64* cost) override {
        if (cost != nullptr)
            *cost = apply ? real : tested;
        if (apply) {
            ++applied;
            lastApplied = region.rect;
        }
        return accepts;
    }
    bool accepts = true;
    int64 tested = 0, real = 0;
    int applied = 0;
    VX9Rect<int32> lastApplied;
};

class CityViewDemolishTool : public cityviewtools::CityViewToolDrag {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:3 -Tool:Demolish"; }
    void TearDown() override {
        if (QP::spDemolition == &demolition)
            QP::spDemolition = saved;
        CityViewToolDrag::TearDown();
    }
    cVX9ViewInputControlDemolish* StartedTool(cVX9View3DWin*& view) {
        auto* tool = CityViewToolDrag::StartedTool<cVX9ViewInputControlDemolish>(view, kVX9DemolishToolControlID);
        saved = QP::spDemolition;
        QP::spDemolition = &demolition;
        return tool;
    }
    void Drag(const int (&from)[2], const int (&to)[2]) {
        Move(from[0], from[1], 0);
        Button(SDL_MOUSEBUTTONDOWN, from[0], from[1]);
        Move(to[0], to[1], SDL_BUTTON_LMASK);
    }

    FakeDemolition demolition;
    cIVX9DemolitionUtility* saved = nullptr;
};

TEST_F(CityViewDemolishTool, FundsChangeByWhatWasDemolishedAndARefusalCostsNothing) {
    cVX9View3DWin* view = nullptr;
    cVX9ViewInputControlDemolish* tool = StartedTool(view);
    ASSERT_NE(tool, nullptr) << "-Tool:Demolish took the bulldozer";
    ASSERT_NE(QP::spBudgetSim, nullptr);
    int from[2], to[2];
    VX9Point<int32> a, b;
    ASSERT_TRUE(Corners(view, from, to, a, b, 2, 1));
    const VX9Rect<int32> rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    const int64 funds = QP::spBudgetSim->GetTotalFunds();
    ASSERT_GT(funds, 1000);

    struct tCase {
        const char* name;
        bool accepts;
        int64 tested, real;
        bool demolished;
    };
    const tCase cases[] = {
        {"paid by the real cost", true, 400, 350, true},
        {"free", true, 0, 0, true},
        {"the funds do not cover the tested cost", true, funds + 1, 10, false},
        {"the service refuses", false, 200, 200, false},
    };
    int64 expected = funds;
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        demolition.accepts = c.accepts;
        demolition.tested = c.tested;
        demolition.real = c.real;
        const int applied = demolition.applied;
        Drag(from, to);
        ASSERT_TRUE(tool->IsDragging());
        EXPECT_EQ(tool->Selection().rect, rect) << "no lots: the rectangle alone";
        EXPECT_EQ(tool->IsValid(), c.demolished);
        EXPECT_EQ(view->CostIndicator().GetCost(), c.tested) << "the tested cost shows";
        Button(SDL_MOUSEBUTTONUP, to[0], to[1]);
        EXPECT_FALSE(tool->IsDragging());
        EXPECT_EQ(tool->LastOutcome(), c.demolished ? "demolished" : "refused");
        EXPECT_EQ(demolition.applied, applied + (c.demolished ? 1 : 0));
        if (c.demolished) {
            EXPECT_EQ(demolition.lastApplied, rect);
            expected -= c.real;
        }
        EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), expected);
    }

    // Escape mid-drag: nothing demolished, nothing paid, the tool stays.
    demolition.accepts = true;
    demolition.tested = demolition.real = 100;
    const int applied = demolition.applied;
    Drag(from, to);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(tool->IsDragging());
    EXPECT_EQ(tool->LastOutcome(), "cancelled");
    Button(SDL_MOUSEBUTTONUP, to[0], to[1]);
    EXPECT_EQ(demolition.applied, applied);
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), expected);
    EXPECT_EQ(view->GetCurrentViewInputControl(), tool);

    // Without a demolition service every selection is refused.
    QP::spDemolition = nullptr;
    Drag(from, to);
    EXPECT_FALSE(tool->IsValid());
    Button(SDL_MOUSEBUTTONUP, to[0], to[1]);
    EXPECT_EQ(tool->LastOutcome(), "refused");
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), expected);
    QP::spDemolition = &demolition;
}

} // namespace cityviewdemolishtool
