// The zone tool in the running game, played through SDL's queue and the platform's input as the
// player's mouse and keyboard would: the start switch takes the tool, a left drag over a rectangle
// marks it with its cost and zones it, paid from the city's funds; Escape in the middle of a drag
// zones nothing; a press held still takes the free cells around it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/city_view/city_view_tool_drag.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "view/tools/vx9_view_input_control_zone.h"
#include "view/vx9_cost_indicator.h"

namespace cityviewzonetool {

class CityViewZoneTool : public cityviewtools::CityViewToolDrag {
protected:
    const char* CommandLine() const override {
        return "-AllowMultipleInstances -CityZoom:3 -Tool:ZoneResidentialLow";
    }
    cVX9ViewInputControlZone* StartedTool(cVX9View3DWin*& view) {
        return CityViewToolDrag::StartedTool<cVX9ViewInputControlZone>(view, kVX9ZoneToolControlID);
    }

    // How many cells of the city hold the zone type.
    static int CellsZoned(uint32 type) {
        int n = 0;
        for (int32 z = 0; z < QP::spTerrain->CellCountZ(); ++z)
            for (int32 x = 0; x < QP::spTerrain->CellCountX(); ++x)
                n += QP::spZoneManager->GetZoneType(x, z) == type ? 1 : 0;
        return n;
    }

    // Frames while the pointer rests, until the drag floods (at most 10 s).
    bool HoldUntilFlooded(cVX9ViewInputControlZone* tool) {
        const auto start = std::chrono::steady_clock::now();
        while (!tool->IsFloodFilled() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return tool->IsFloodFilled();
    }
};

TEST_F(CityViewZoneTool, ADragMarksItsCellsWithTheirCostAndZonesThemPaidFromTheFunds) {
    cVX9View3DWin* view = nullptr;
    cVX9ViewInputControlZone* tool = StartedTool(view);
    ASSERT_NE(tool, nullptr) << "-Tool:ZoneResidentialLow took the zone tool";
    EXPECT_EQ(tool->ZoneType(), 1);
    ASSERT_NE(QP::spBudgetSim, nullptr);
    int from[2], to[2];
    VX9Point<int32> a, b;
    ASSERT_TRUE(Corners(view, from, to, a, b, 3, 2));
    const int64 funds = QP::spBudgetSim->GetTotalFunds();
    ASSERT_EQ(CellsZoned(1), 0);

    Move(from[0], from[1], 0);
    Button(SDL_MOUSEBUTTONDOWN, from[0], from[1]);
    ASSERT_TRUE(tool->IsDragging());
    EXPECT_EQ(tool->MarkedCells(), 1u) << "a press alone is the one cell under it";
    Move(to[0], to[1], SDL_BUTTON_LMASK);
    // Mid-drag: the rectangle's twelve cells marked, its cost shown, nothing zoned yet.
    const VX9Rect<int32> rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    EXPECT_EQ(tool->SelectedRect(), rect);
    EXPECT_TRUE(tool->LastTestPassed()) << "failure " << tool->LastTestFailure();
    EXPECT_EQ(tool->MarkedCells(), 12u);
    EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kShown);
    const int64 shown = view->CostIndicator().GetCost();
    EXPECT_GT(shown, 0);
    EXPECT_EQ(shown, tool->LastTestCost());
    EXPECT_EQ(CellsZoned(1), 0) << "a test zones nothing";
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), funds);
    Button(SDL_MOUSEBUTTONUP, to[0], to[1]);

    EXPECT_FALSE(tool->IsDragging());
    EXPECT_EQ(tool->LastOutcome(), "zoned");
    EXPECT_EQ(CellsZoned(1), 12);
    for (int32 z = rect.top; z <= rect.bottom; ++z)
        for (int32 x = rect.left; x <= rect.right; ++x)
            EXPECT_EQ(QP::spZoneManager->GetZoneType(x, z), 1u) << x << "," << z;
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), funds - shown) << "paid what the drag showed";
    EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kFading) << "the paid figure rises";
    EXPECT_EQ(tool->MarkedCells(), 0u);
    EXPECT_EQ(view->GetCurrentViewInputControl(), tool) << "the tool stays for the next drag";
    Run(2);
    EXPECT_EQ(view->ZoneCellsDrawn(), 12u) << "the zoned cells show over the ground";

    // The same rectangle again is zoned already: nothing more to pay.
    Move(from[0], from[1], 0);
    Button(SDL_MOUSEBUTTONDOWN, from[0], from[1]);
    Move(to[0], to[1], SDL_BUTTON_LMASK);
    Button(SDL_MOUSEBUTTONUP, to[0], to[1]);
    EXPECT_EQ(CellsZoned(1), 12);
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), funds - shown);
}

TEST_F(CityViewZoneTool, EscapeMidDragZonesNothingAndKeepsTheTool) {
    cVX9View3DWin* view = nullptr;
    cVX9ViewInputControlZone* tool = StartedTool(view);
    ASSERT_NE(tool, nullptr);
    int from[2], to[2];
    VX9Point<int32> a, b;
    ASSERT_TRUE(Corners(view, from, to, a, b, 2, 2));
    const int64 funds = QP::spBudgetSim->GetTotalFunds();

    Move(from[0], from[1], 0);
    Button(SDL_MOUSEBUTTONDOWN, from[0], from[1]);
    Move(to[0], to[1], SDL_BUTTON_LMASK);
    ASSERT_TRUE(tool->IsDragging());
    EXPECT_EQ(tool->MarkedCells(), 9u);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(tool->IsDragging());
    EXPECT_EQ(tool->LastOutcome(), "cancelled");
    EXPECT_EQ(tool->MarkedCells(), 0u);
    EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kHidden);
    // The release that follows is no drag's.
    Button(SDL_MOUSEBUTTONUP, to[0], to[1]);
    EXPECT_EQ(CellsZoned(1), 0);
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), funds);
    EXPECT_EQ(view->GetCurrentViewInputControl(), tool) << "Escape cancels the drag, not the tool";
}

TEST_F(CityViewZoneTool, APressHeldStillTakesTheFreeCellsAroundItWithinReach) {
    cVX9View3DWin* view = nullptr;
    cVX9ViewInputControlZone* tool = StartedTool(view);
    ASSERT_NE(tool, nullptr);
    int from[2], to[2];
    VX9Point<int32> a, b;
    ASSERT_TRUE(Corners(view, from, to, a, b, 1, 0));
    const int64 funds = QP::spBudgetSim->GetTotalFunds();

    Move(from[0], from[1], 0);
    Button(SDL_MOUSEBUTTONDOWN, from[0], from[1]);
    ASSERT_TRUE(tool->IsDragging());
    // The view's animation ticks count the time as it passes: not before three quarters of a
    // second of it.
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(HoldUntilFlooded(tool));
    const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    ASSERT_TRUE(tool->IsFloodFilled()) << "held still, the drag takes the free cells around the press";
    EXPECT_GE(held, 0.7) << "held " << held << " s";
    const VX9CellRegion<int32>& flood = *tool->FloodRegion();
    // An empty city: every cell within reach, 15 x 15 around the press (less at the city's edge).
    EXPECT_LE(flood.rect.right - flood.rect.left + 1, 15);
    EXPECT_LE(flood.rect.bottom - flood.rect.top + 1, 15);
    EXPECT_EQ(flood.rect, VX9Rect<int32>(a.x - 7, a.y - 7, a.x + 7, a.y + 7));
    EXPECT_TRUE(tool->LastTestPassed()) << "failure " << tool->LastTestFailure();
    EXPECT_EQ(tool->MarkedCells(), 225u);
    const int64 shown = view->CostIndicator().GetCost();
    // Moving off the press's cell gives the rectangle back.
    Move(to[0], to[1], SDL_BUTTON_LMASK);
    EXPECT_FALSE(tool->IsFloodFilled());
    EXPECT_EQ(tool->MarkedCells(), 2u);
    Move(from[0], from[1], SDL_BUTTON_LMASK);
    ASSERT_TRUE(HoldUntilFlooded(tool));
    Button(SDL_MOUSEBUTTONUP, from[0], from[1]);
    EXPECT_EQ(tool->LastOutcome(), "zoned");
    EXPECT_EQ(CellsZoned(1), 225);
    EXPECT_EQ(QP::spBudgetSim->GetTotalFunds(), funds - shown);
}

} // namespace cityviewzonetool
