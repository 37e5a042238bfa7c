// The road tool in the running game, played through SDL's queue and the platform's input as the
// player's mouse and keyboard would: the start switch takes the tool, a left drag over two cells
// previews and builds the road there, and a right press or Escape in the middle of a drag builds
// nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "app/city_life/city_app_fixture.h"
#include "app/platform/platform_input.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_string.h"
#include "view/vx9_cost_indicator.h"
#include "view/vx9_view3d_win.h"
#include "view/vx9_view_input_control_network_tool.h"

namespace cityviewroadtool {

using tCell = std::pair<uint32, uint32>;

class CityViewRoadTool : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:3 -Tool:Road"; }

    void SetUp() override {
        // The road's rules, placement and texts, and the view's keys.
        for (const char* name : {"Networks.dat", "UI.dat"})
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

    cVX9View3DWin* MakeViewedCity() {
        app->GetNewCitySpecification()->citySize = 1024.0f;
        if (MakeCity() == nullptr || QP::spRenderer == nullptr)
            return nullptr;
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
            Run(1);
        Run(2);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        return static_cast<cVX9View3DWin*>(QP::spView3D);
    }
    void Feed(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        for (int i = 0; i < 8; ++i)
            if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
                break;
    }
    void Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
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
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
            KeyEvent(type, scan, 0);
    }
    void KeyEvent(Uint32 type, SDL_Scancode scan, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scan;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scan);
        e.key.keysym.mod = mod;
        Feed(e);
    }

    static bool CellUnder(cVX9View3DWin* view, int x, int y, tCell& cell) {
        float p[3] = {0, 0, 0};
        if (!view->PickTerrain(x, y, p, false))
            return false;
        cell = {uint32(std::floor(p[0] / 16.0f)), uint32(std::floor(p[2] / 16.0f))};
        return true;
    }
    // Two window points whose cells touch across an edge: the view's middle, and the first point
    // found around it over a neighbouring cell (or, with `across` and `down`, over a cell that far
    // from it along x and z, either way).
    static bool TwoCells(cVX9View3DWin* view, int (&from)[2], int (&to)[2], tCell& a, tCell& b, int across = 0,
                         int down = 0) {
        from[0] = view->GetW() / 2;
        from[1] = view->GetH() / 2;
        if (!CellUnder(view, from[0], from[1], a))
            return false;
        const int steps = across == 0 && down == 0 ? 16 : 64;
        for (int r = 4; r < 600; r += 2)
            for (int step = 0; step < steps; ++step) {
                const double angle = step * 2 * 3.14159265358979 / steps;
                to[0] = from[0] + int(std::lround(r * std::cos(angle)));
                to[1] = from[1] + int(std::lround(r * std::sin(angle)));
                if (!CellUnder(view, to[0], to[1], b))
                    continue;
                const int dx = int(b.first) - int(a.first), dz = int(b.second) - int(a.second);
                if (across == 0 && down == 0 ? std::abs(dx) + std::abs(dz) == 1
                                             : std::abs(dx) == across && std::abs(dz) == down)
                    return true;
            }
        return false;
    }
    // The cells that hold network pieces.
    static std::set<tCell> RoadCells() {
        std::set<tCell> cells;
        cIVX9OccupantManager* occupants = QP::spOccupantManager;
        if (occupants == nullptr)
            return cells;
        tVX9OccupantList list;
        occupants->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list) {
            cJNAutoRefCount<cIVX9NetworkOccupant> face;
            if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
                continue;
            if (auto* piece = dynamic_cast<cVX9NetworkOccupant*>(face.get())) {
                uint32 x = 0, z = 0;
                piece->GetOccupiedCell(x, z);
                cells.insert({x, z});
            }
        }
        occupants->ReleaseOccupantList(list);
        return cells;
    }
    // Takes the network pieces of the cell out of the city.
    static void Remove(const tCell& cell) {
        cIVX9OccupantManager* occupants = QP::spOccupantManager;
        tVX9OccupantList list;
        const int32 at[2] = {int32(cell.first), int32(cell.second)};
        occupants->GetOccupantsByStandardCityCells(list, at, at, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list)
            occupants->RemoveOccupant(o, true, 0);
        occupants->ReleaseOccupantList(list);
    }
    // The viewed city and the road tool its start switch took; null when either is missing.
    cVX9ViewInputControlNetworkTool* StartedTool(cVX9View3DWin*& view) {
        view = MakeViewedCity();
        return view != nullptr ? Tool(view) : nullptr;
    }
    static cVX9ViewInputControlNetworkTool* Tool(cVX9View3DWin* view) {
        cIVX9ViewInputControl* top = view->GetCurrentViewInputControl();
        return top != nullptr && top->GetID() == kVX9NetworkToolControlID
                   ? static_cast<cVX9ViewInputControlNetworkTool*>(top)
                   : nullptr;
    }

    cVX9PlatformInput input{[] { return false; }};
};

TEST_F(CityViewRoadTool, ALeftDragOverTwoCellsPreviewsAndBuildsTheRoad) {
    cVX9View3DWin* view = MakeViewedCity();
    ASSERT_NE(view, nullptr) << "the city view did not start over the terrain";
    cVX9ViewInputControlNetworkTool* tool = Tool(view);
    ASSERT_NE(tool, nullptr) << "-Tool:Road took the road tool";
    EXPECT_EQ(tool->NetworkType(), 0u);
    int from[2], to[2];
    tCell a, b;
    ASSERT_TRUE(TwoCells(view, from, to, a, b));
    ASSERT_TRUE(RoadCells().empty());

    const uint32 locks = QP::spCity->UIGetLockCount();
    Move(from[0], from[1], 0);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, from[0], from[1]);
    ASSERT_TRUE(tool->IsDragging());
    EXPECT_EQ(QP::spCity->UIGetLockCount(), locks + 1) << "a drag holds the city's input lock";
    Move(to[0], to[1], SDL_BUTTON_LMASK);
    // Mid-drag: the cost figure and the text beside the pointer show, nothing is built yet.
    EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kShown);
    EXPECT_GT(view->CostIndicator().GetCost(), 0);
    if (QP::spBudgetSim == nullptr)
        EXPECT_EQ(view->CostIndicator().GetColour(), cVX9CostIndicator::kAffordable) << "a city without a budget builds free";
    ASSERT_NE(view->CursorTexts().Shown(), nullptr);
    const std::string shown = view->CursorTexts().Shown()->text.str();
    EXPECT_EQ(shown.rfind("\xC2\xA7", 0), 0u) << "the cost beside the pointer: " << shown;
    cJNString figure;
    VX9ViewMoneyText(view->CostIndicator().GetCost(), figure);
    EXPECT_EQ(shown, figure.str()) << "written as the cost figure writes it";
    EXPECT_TRUE(RoadCells().empty()) << "a preview builds nothing";
    EXPECT_EQ(tool->DrawnPreviewCells(), 2u) << "the preview's two cells over the ground";
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, to[0], to[1]);

    EXPECT_FALSE(tool->IsDragging());
    EXPECT_EQ(tool->LastOutcome(), "built");
    EXPECT_EQ(QP::spCity->UIGetLockCount(), locks);
    const std::set<tCell> built = RoadCells();
    EXPECT_EQ(built, (std::set<tCell>{a, b})) << "pieces at (" << a.first << "," << a.second << ") and (" << b.first
                                               << "," << b.second << ")";
    EXPECT_EQ(view->CursorTexts().Shown(), nullptr) << "the text goes with the drag";
    EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kFading) << "the paid figure rises";
    EXPECT_EQ(tool->DrawnPreviewCells(), 0u);
    EXPECT_EQ(Tool(view), tool) << "the tool stays for the next drag";
}

TEST_F(CityViewRoadTool, ARightPressOrEscapeMidDragBuildsNothing) {
    cVX9View3DWin* view = nullptr;
    cVX9ViewInputControlNetworkTool* tool = StartedTool(view);
    ASSERT_NE(tool, nullptr);
    int from[2], to[2];
    tCell a, b;
    ASSERT_TRUE(TwoCells(view, from, to, a, b));

    const uint32 locks = QP::spCity->UIGetLockCount();
    // The right button cancels and the release that follows is no drag's; then Escape does the same.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "right press");
        Move(from[0], from[1], 0);
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, from[0], from[1]);
        Move(to[0], to[1], SDL_BUTTON_LMASK);
        ASSERT_TRUE(tool->IsDragging());
        EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kShown);
        if (escape) {
            Key(SDL_SCANCODE_ESCAPE);
        } else {
            Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, to[0], to[1]);
            Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, to[0], to[1]);
        }
        EXPECT_FALSE(tool->IsDragging());
        EXPECT_EQ(tool->LastOutcome(), "cancelled");
        EXPECT_EQ(view->CostIndicator().GetState(), cVX9CostIndicator::kHidden);
        EXPECT_EQ(view->CursorTexts().Shown(), nullptr);
        EXPECT_EQ(tool->DrawnPreviewCells(), 0u);
        EXPECT_EQ(QP::spCity->UIGetLockCount(), locks) << "the cancelled drag let go of the lock";
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, to[0], to[1]);
        EXPECT_TRUE(RoadCells().empty());
        ASSERT_EQ(Tool(view), tool) << "cancelling a drag keeps the tool";
    }

    // Escape without a drag puts the tool away; the view's road key takes it again.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Tool(view), nullptr);
    Key(SDL_SCANCODE_R);
    ASSERT_NE(Tool(view), nullptr) << "the road key";
    EXPECT_EQ(Tool(view)->NetworkType(), 0u);
}

TEST_F(CityViewRoadTool, APressWithShiftHeldDragsAtAnyAngle) {
    cVX9View3DWin* view = nullptr;
    cVX9ViewInputControlNetworkTool* tool = StartedTool(view);
    ASSERT_NE(tool, nullptr);
    // Five cells across and two down: snapped, the drag runs straight along the row it started in;
    // with Shift held at the press it ends in the cell it was released over.
    int from[2], to[2];
    tCell a, b;
    ASSERT_TRUE(TwoCells(view, from, to, a, b, 5, 2));
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift held" : "no Shift");
        if (shift)
            KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
        Move(from[0], from[1], 0);
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, from[0], from[1]);
        if (shift)
            KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_NONE); // what counts is the press
        Move(to[0], to[1], SDL_BUTTON_LMASK);
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, to[0], to[1]);
        ASSERT_EQ(tool->LastOutcome(), "built");
        const std::set<tCell> built = RoadCells();
        EXPECT_EQ(built.count(b), shift ? 1u : 0u);
        for (const tCell& c : built)
            if (!shift)
                EXPECT_EQ(c.second, a.second) << "along the row";
        for (const tCell& c : built)
            cityviewroadtool::CityViewRoadTool::Remove(c);
        ASSERT_TRUE(RoadCells().empty());
    }
}

} // namespace cityviewroadtool

namespace cityviewroadtool {

class CityViewUnknownTool : public CityViewRoadTool {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -Tool:Canal"; }
};

TEST_F(CityViewUnknownTool, ASwitchNamingNoToolTakesNone) {
    cVX9View3DWin* view = MakeViewedCity();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentViewInputControl(), nullptr);
    uint32 type = 99;
    EXPECT_FALSE(VX9NetworkTypeOfName("Canal", type));
    EXPECT_TRUE(VX9NetworkTypeOfName("monorail", type)) << "names are taken in any case";
    EXPECT_EQ(type, 9u);
}

} // namespace cityviewroadtool
