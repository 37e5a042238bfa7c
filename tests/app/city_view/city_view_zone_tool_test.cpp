// The zone tool in the running game, played through SDL's queue and the platform's input as the
// player's mouse and keyboard would: the start switch takes the tool, a left drag over a rectangle
// marks it with its cost and zones it, paid from the city's funds; Escape in the middle of a drag
// zones nothing; a press held still takes the free cells around it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/city_life/city_app_fixture.h"
#include "app/platform/platform_input.h"
#include "city/city/vx9_city_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "view/tools/vx9_view_input_control_zone.h"
#include "view/vx9_cost_indicator.h"
#include "view/vx9_view3d_win.h"

namespace cityviewzonetool {

class CityViewZoneTool : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override {
        return "-AllowMultipleInstances -CityZoom:3 -Tool:ZoneResidentialLow";
    }

    void SetUp() override {
        // Zoning's tuning, the budget, the tool's texts and the view's keys.
        for (const char* name : {"Development.dat", "Simulation.dat", "Networks.dat", "UI.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
    }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
        citylife::CityAppTest::TearDown();
    }

    // The viewed, established city and the zone tool its start switch took; null when either is
    // missing.
    cVX9ViewInputControlZone* StartedTool(cVX9View3DWin*& view) {
        app->GetNewCitySpecification()->citySize = 1024.0f;
        cIVX9City* city = MakeCity();
        if (city == nullptr || QP::spRenderer == nullptr)
            return nullptr;
        city->SetEstablished(true);
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
            Run(1);
        Run(2);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        view = static_cast<cVX9View3DWin*>(QP::spView3D);
        cIVX9ViewInputControl* top = view != nullptr ? view->GetCurrentViewInputControl() : nullptr;
        return top != nullptr && top->GetID() == kVX9ZoneToolControlID ? static_cast<cVX9ViewInputControlZone*>(top)
                                                                          : nullptr;
    }
    void Feed(SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        for (int i = 0; i < 8; ++i)
            if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
                break;
    }
    void Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Feed(e);
    }
    void Move(int x, int y, Uint32 buttons) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = buttons;
        Feed(e);
    }
    void Key(SDL_Scancode scan) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scan;
            e.key.keysym.sym = SDL_GetKeyFromScancode(scan);
            Feed(e);
        }
    }

    static bool CellUnder(cVX9View3DWin* view, int x, int y, VX9Point<int32>& cell) {
        float p[3] = {0, 0, 0};
        if (!view->PickTerrain(x, y, p, false))
            return false;
        cell = VX9Point<int32>(int32(std::floor(p[0] / 16.0f)), int32(std::floor(p[2] / 16.0f)));
        return true;
    }
    // The view's middle, and a window point around it over a cell `across` x `down` cells away.
    static bool Corners(cVX9View3DWin* view, int (&from)[2], int (&to)[2], VX9Point<int32>& a, VX9Point<int32>& b,
                        int across, int down) {
        from[0] = view->GetW() / 2;
        from[1] = view->GetH() / 2;
        if (!CellUnder(view, from[0], from[1], a))
            return false;
        for (int r = 4; r < 600; r += 2)
            for (int step = 0; step < 64; ++step) {
                const double angle = step * 2 * 3.14159265358979 / 64;
                to[0] = from[0] + int(std::lround(r * std::cos(angle)));
                to[1] = from[1] + int(std::lround(r * std::sin(angle)));
                if (CellUnder(view, to[0], to[1], b) && std::abs(b.x - a.x) == across && std::abs(b.y - a.y) == down)
                    return true;
            }
        return false;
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

    cVX9PlatformInput input{[] { return false; }};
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
